#!/usr/bin/env bash
# Signs Windows programs (Authenticode, SHA-256) with osslsigncode, in place, when a certificate
# is given to the build; does nothing otherwise (a development build stays unsigned).
#   TALMEO_SIGNATURE_PFX           the PKCS#12 file (certificate and private key)
#   TALMEO_SIGNATURE_MOT_DE_PASSE  its password (read from the environment, never a command line)
#   TALMEO_SIGNATURE_HORODATAGE    optional: RFC 3161 timestamp server(s), space-separated; the
#                                  first that answers is used, and the signature then stays valid
#                                  after the certificate expires. None reachable: signed without
#                                  a timestamp, with a warning.
# Usage: signer_windows.sh <fichier.exe>...
set -euo pipefail

if [ -z "${TALMEO_SIGNATURE_PFX:-}" ]; then exit 0; fi
if [ ! -r "$TALMEO_SIGNATURE_PFX" ]; then
  echo "Signature : certificat illisible ($TALMEO_SIGNATURE_PFX)." >&2
  exit 1
fi
: "${TALMEO_SIGNATURE_MOT_DE_PASSE:?Signature : TALMEO_SIGNATURE_MOT_DE_PASSE manquant}"
command -v osslsigncode >/dev/null || { echo "Signature : osslsigncode introuvable (make paquets-windows)." >&2; exit 1; }

temporaire=$(mktemp -d)
trap 'rm -rf "$temporaire"' EXIT
# The password goes through a file readable by this user only.
umask 077
printf '%s' "$TALMEO_SIGNATURE_MOT_DE_PASSE" >"$temporaire/mot-de-passe"

for fichier in "$@"; do
  signe="$temporaire/$(basename "$fichier")"
  rm -f "$signe"
  fait=0
  for serveur in ${TALMEO_SIGNATURE_HORODATAGE:-}; do
    if osslsigncode sign -pkcs12 "$TALMEO_SIGNATURE_PFX" -readpass "$temporaire/mot-de-passe" \
      -h sha256 -n "TALMEO Verolan" -ts "$serveur" -in "$fichier" -out "$signe" >"$temporaire/journal" 2>&1; then
      fait=1
      break
    fi
    rm -f "$signe"
  done
  if [ "$fait" = 0 ]; then
    [ -n "${TALMEO_SIGNATURE_HORODATAGE:-}" ] && echo "Signature : aucun serveur d'horodatage joignable, $(basename "$fichier") signé sans horodatage." >&2
    osslsigncode sign -pkcs12 "$TALMEO_SIGNATURE_PFX" -readpass "$temporaire/mot-de-passe" \
      -h sha256 -n "TALMEO Verolan" -in "$fichier" -out "$signe" >"$temporaire/journal" 2>&1 ||
      { echo "Signature de $fichier impossible :" >&2; cat "$temporaire/journal" >&2; exit 1; }
  fi
  cat "$signe" >"$fichier"
done
