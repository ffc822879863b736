#!/usr/bin/env bash
# Runs the commands given as arguments (each one a shell command line) side by side, then
# prints each one's output in the order given, with how long it took. Exits non-zero when any
# of them failed. For independent checks that each use one core (type checking, linting).
set -uo pipefail

dossier=$(mktemp -d "${TMPDIR:-/tmp}/talmeo-parallele.XXXXXX")
trap 'rm -rf "$dossier"' EXIT
pids=()
i=0
for commande in "$@"; do
  (
    debut=$SECONDS
    bash -euo pipefail -c "$commande" >"$dossier/$i.sortie" 2>&1
    code=$?
    echo "$((SECONDS - debut))" >"$dossier/$i.duree"
    exit $code
  ) &
  pids+=($!)
  i=$((i + 1))
done
echec=0
i=0
for commande in "$@"; do
  code=0
  wait "${pids[$i]}" || code=$?
  echo "$commande"
  cat "$dossier/$i.sortie"
  echo "  ($(cat "$dossier/$i.duree" 2>/dev/null || echo '?') s$([ $code -ne 0 ] && echo ", échec $code"))"
  [ $code -ne 0 ] && echec=1
  i=$((i + 1))
done
exit $echec
