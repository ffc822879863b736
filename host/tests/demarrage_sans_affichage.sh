#!/bin/sh
# Start-up failures must be clean: the start-up message on standard error and a non-zero exit
# status. Without a display; and without any known user data folder, where the program must refuse
# to start rather than keep its data in a temporary folder.
verifier() {
  attendu="$1"
  shift
  sortie=$("$@" 2>&1 >/dev/null)
  statut=$?
  [ "$statut" -ne 0 ] || { echo "statut 0 inattendu"; exit 1; }
  case "$sortie" in
    "Erreur au démarrage de l'application TALMEO"*"$attendu"*) ;;
    *) echo "message inattendu : $sortie"; exit 1 ;;
  esac
}
verifier "" env -u DISPLAY -u WAYLAND_DISPLAY "$1"
verifier "dossier de données local introuvable" env -u DISPLAY -u WAYLAND_DISPLAY -u HOME -u XDG_DATA_HOME "$1"
