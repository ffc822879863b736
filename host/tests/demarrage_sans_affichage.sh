#!/bin/sh
# Without a display the program must fail cleanly: the start-up message on standard error and a
# non-zero exit status.
sortie=$(env -u DISPLAY -u WAYLAND_DISPLAY "$1" 2>&1 >/dev/null)
statut=$?
[ "$statut" -ne 0 ] || { echo "statut 0 inattendu"; exit 1; }
case "$sortie" in
  "Erreur au démarrage de l'application TALMEO"*) exit 0 ;;
  *) echo "message inattendu : $sortie"; exit 1 ;;
esac
