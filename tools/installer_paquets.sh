#!/usr/bin/env bash
# Installs the Debian packages named as arguments that are missing. As root they are
# installed, waiting for another installation that holds the package manager's locks (up to
# 10 minutes) instead of failing; otherwise the exact command to run is printed.
set -euo pipefail

manquants=()
for p in "$@"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || manquants+=("$p")
done
[ ${#manquants[@]} -eq 0 ] && exit 0
if [ "$(id -u)" != 0 ]; then
  echo "Paquets manquants. Lancez : sudo apt-get install -y ${manquants[*]}"
  exit 1
fi
echo "Installation des paquets : ${manquants[*]}"
attente=600
# apt-get install waits for the dpkg lock itself (DPkg::Lock::Timeout); apt-get update does not
# wait for the package lists' lock, so it is tried again only while that lock is held.
fin=$((SECONDS + attente))
while :; do
  if journal=$(apt-get -o DPkg::Lock::Timeout=$attente update -qq 2>&1); then break; fi
  if ! grep -q "Could not get lock" <<<"$journal" || [ $SECONDS -ge $fin ]; then
    echo "$journal" >&2
    exit 1
  fi
  sleep 5
done
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=$attente install -y -qq \
  --no-install-recommends "${manquants[@]}" >/dev/null
