#!/usr/bin/env bash
# Checks of the Windows program and its installer, in the Wine prefix prepared by
# tools/test_windows.sh (WINEPREFIX set, wineserver running). No WebView2 runtime exists under
# Wine, so the window itself is never shown: what is checked is everything around it.
#   1. talmeo-verolan.exe: a graphical program, with its version block, icon and manifest, that
#      does not import WebView2Loader.dll (loaded at run time);
#   2. with the real loader and no runtime: exit status non-zero, the French start-up message,
#      the storage folder made under %LOCALAPPDATA%; without the loader: the loader message;
#      a data folder that cannot be made: the data folder message;
#   3. the installer: silent install and uninstall, the data folder kept;
#   4. signing: the program, the installer and the uninstaller signed with a throwaway
#      certificate made here, each signature checked by osslsigncode;
#   5. the window itself against the test double of the runtime (tools/test_windows_fenetre.sh).
# Usage: test_windows_programme.sh <build folder>
set -euo pipefail

build=$1
version=$(sed -n 's/^ *"version": *"\([^"]*\)".*/\1/p' package.json | head -1)
programme="$build/talmeo-verolan.exe"
installateur="$build/TALMEO-Verolan-$version-installation.exe"
objdump=x86_64-w64-mingw32-objdump
echecs=0
echec() { echo "ÉCHEC (Windows) : $*"; echecs=$((echecs + 1)); }
verifier() { local texte=$1; shift; if "$@"; then :; else echec "$texte"; fi; }
# Runs a copy of the program that must fail to start: its exit status must be a failure (not a
# time-out) and its standard error must match the pattern (grep -E, CR removed).
demarrage_refuse() {
  local cas=$1 exe=$2 motif=$3 code=0
  timeout --kill-after=10 120 wine "$exe" >"$essai/$cas.out" 2>"$essai/$cas.err" || code=$?
  local erreur
  erreur=$(tr -d '\r' <"$essai/$cas.err")
  verifier "$cas : statut non nul (obtenu $code)" test "$code" -ne 0 -a "$code" -ne 124 -a "$code" -ne 137
  verifier "$cas : message sur la sortie d'erreur (obtenu : $erreur)" grep -Eq "$motif" <<<"$erreur"
}

# --- 1. The executable ---------------------------------------------------------------------
entetes=$($objdump -p "$programme")
verifier "programme graphique (sous-système Windows GUI)" grep -q "Subsystem.*(Windows GUI)" <<<"$entetes"
if grep -qi "DLL Name: WebView2Loader.dll" <<<"$entetes"; then echec "WebView2Loader.dll importée au lieu d'être chargée"; fi
ressources=$(x86_64-w64-mingw32-windres -i "$programme" -J coff -O rc 2>&1 || true)
verifier "bloc de version (FileVersion $version.0)" grep -q "VALUE \"FileVersion\", \"$version.0\"" <<<"$ressources"
verifier "bloc de version (ProductName)" grep -q 'VALUE "ProductName", "TALMEO Verolan"' <<<"$ressources"
verifier "icône du programme" grep -q "^1 14 /\* RT_GROUP_ICON \*/" <<<"$ressources"
verifier "manifeste" grep -q "^1 24 /\* RT_MANIFEST \*/" <<<"$ressources"
verifier "manifeste (PerMonitorV2)" grep -q "PerMonitorV2" <<<"$ressources"
verifier "manifeste (asInvoker)" grep -q "asInvoker" <<<"$ressources"

# --- 2. Start-up failures -------------------------------------------------------------------
local_app=$(wine cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')
local_unix=$(winepath -u "$local_app" 2>/dev/null | tr -d '\r')
essai=$(mktemp -d "$WINEPREFIX/../essai.XXXXXX")
mkdir -p "$essai/avec" "$essai/sans"
cp "$programme" "$build/WebView2Loader.dll" "$essai/avec/"
cp "$programme" "$essai/sans/"

demarrage_refuse "sans runtime" "$essai/avec/talmeo-verolan.exe" \
  "^Erreur au démarrage de l'application TALMEO : Microsoft Edge WebView2 Runtime introuvable \(0x80070002\)$"
verifier "dossier de stockage $local_unix/com.talmeo.verolan/WebView2" test -d "$local_unix/com.talmeo.verolan/WebView2"
demarrage_refuse "sans chargeur" "$essai/sans/talmeo-verolan.exe" \
  "^Erreur au démarrage de l'application TALMEO : WebView2Loader.dll introuvable ou illisible : .*sans.*WebView2Loader.dll"

# --- 3. The installer -----------------------------------------------------------------------
dossier="$local_unix/Programs/TALMEO Verolan"
bureau=$(winepath -u "$(wine cmd /c echo %USERPROFILE%\\Desktop 2>/dev/null | tr -d '\r')" | tr -d '\r')
menu=$(winepath -u "$(wine cmd /c echo %APPDATA%\\Microsoft\\Windows\\Start Menu\\Programs 2>/dev/null | tr -d '\r')" | tr -d '\r')
cle='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\com.talmeo.verolan'
# Data the pharmacy already has: the uninstaller must leave it.
mkdir -p "$local_unix/com.talmeo.verolan/WebView2/EBWebView" "$local_unix/com.talmeo.verolan/WebView2/donnees"
echo "base" >"$local_unix/com.talmeo.verolan/WebView2/donnees/base.ldb"

timeout --kill-after=10 300 wine "$installateur" /S >"$essai/installation.log" 2>&1 || echec "installation silencieuse (statut $?)"
timeout 120 wineserver -w
for f in talmeo-verolan.exe WebView2Loader.dll WebView2Loader-LICENSE.txt WebView2Loader-NOTICE.txt desinstaller.exe; do
  verifier "installé : $f" test -f "$dossier/$f"
done
verifier "programme installé identique" cmp -s "$programme" "$dossier/talmeo-verolan.exe"
verifier "raccourci du menu Démarrer" test -f "$menu/TALMEO Verolan.lnk"
verifier "raccourci du bureau" test -f "$bureau/TALMEO Verolan.lnk"
registre=$(wine reg query "$cle" 2>/dev/null | tr -d '\r' || true)
verifier "clé de désinstallation HKCU (DisplayName)" grep -q "DisplayName.*REG_SZ.*TALMEO Verolan" <<<"$registre"
verifier "clé de désinstallation HKCU (DisplayVersion $version)" grep -q "DisplayVersion.*REG_SZ.*$version" <<<"$registre"
verifier "clé de désinstallation HKCU (UninstallString)" grep -q "UninstallString.*desinstaller.exe" <<<"$registre"

timeout --kill-after=10 300 wine "$dossier/desinstaller.exe" /S >"$essai/desinstallation.log" 2>&1 || echec "désinstallation silencieuse (statut $?)"
# The uninstaller runs from a copy of itself: wait until it has ended.
timeout 120 wineserver -w
verifier "désinstallé : dossier du programme retiré" test ! -e "$dossier"
verifier "désinstallé : raccourci du menu Démarrer retiré" test ! -e "$menu/TALMEO Verolan.lnk"
verifier "désinstallé : raccourci du bureau retiré" test ! -e "$bureau/TALMEO Verolan.lnk"
if wine reg query "$cle" >/dev/null 2>&1; then echec "désinstallé : clé HKCU encore présente"; fi
verifier "désinstallé : données de la pharmacie conservées" test -f "$local_unix/com.talmeo.verolan/WebView2/donnees/base.ldb"

# A data folder that cannot be made (a file stands where it should be): refused, not moved.
rm -rf "$local_unix/com.talmeo.verolan"
echo x >"$local_unix/com.talmeo.verolan"
demarrage_refuse "dossier de données impossible" "$essai/avec/talmeo-verolan.exe" \
  "^Erreur au démarrage de l'application TALMEO : dossier de données .*com.talmeo.verolan.WebView2 impossible à créer"

# --- 4. Signing -----------------------------------------------------------------------------
# A throwaway self-signed certificate: the pipeline of a release (tools/signer_windows.sh with
# TALMEO_SIGNATURE_PFX and TALMEO_SIGNATURE_MOT_DE_PASSE), checked with osslsigncode verify.
rm -f "$local_unix/com.talmeo.verolan"
signature="$essai/signature"
mkdir -p "$signature/source"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$signature/cle.pem" -out "$signature/certificat.pem" \
  -days 2 -subj "/CN=TALMEO Verolan (essai de signature)" >/dev/null 2>&1
openssl pkcs12 -export -out "$signature/essai.pfx" -inkey "$signature/cle.pem" -in "$signature/certificat.pem" \
  -passout pass:essai-signature >/dev/null 2>&1
cp "$programme" "$build/WebView2Loader.dll" "$build/WebView2Loader-LICENSE.txt" "$build/WebView2Loader-NOTICE.txt" "$signature/source/"
export TALMEO_SIGNATURE_PFX="$signature/essai.pfx" TALMEO_SIGNATURE_MOT_DE_PASSE=essai-signature
signe() { osslsigncode verify -CAfile "$signature/certificat.pem" -in "$1" 2>&1 | grep -q "Signature verification: ok"; }
verifier "signature : programme signé" bash tools/signer_windows.sh "$signature/source/talmeo-verolan.exe"
verifier "signature : programme vérifié" signe "$signature/source/talmeo-verolan.exe"
makensis -V2 -DVERSION="$version" -DSOURCE="$signature/source" -DICONE="$PWD/web/medias/logos/talmeo.ico" \
  -DSORTIE="$signature/installation.exe" -DSIGNER="$PWD/tools/signer_windows.sh" \
  host/windows/installateur.nsi >"$signature/makensis.log" 2>&1 || echec "signature : installateur non construit ($(tail -3 "$signature/makensis.log"))"
unset TALMEO_SIGNATURE_PFX TALMEO_SIGNATURE_MOT_DE_PASSE
verifier "signature : installateur vérifié" signe "$signature/installation.exe"
# An unsigned program is not taken for a signed one.
if signe "$programme"; then echec "signature : programme non signé vu comme signé"; fi
timeout --kill-after=10 300 wine "$signature/installation.exe" /S >"$essai/installation-signee.log" 2>&1 || echec "signature : installation (statut $?)"
timeout 120 wineserver -w
verifier "signature : programme installé vérifié" signe "$dossier/talmeo-verolan.exe"
verifier "signature : désinstallateur vérifié" signe "$dossier/desinstaller.exe"
timeout --kill-after=10 300 wine "$dossier/desinstaller.exe" /S >"$essai/desinstallation-signee.log" 2>&1 || echec "signature : désinstallation (statut $?)"
timeout 120 wineserver -w

# --- 5. The window, against the test double of the runtime ----------------------------------
bash tools/test_windows_fenetre.sh "$build" "$installateur" || echecs=$((echecs + 1))

rm -rf "$essai"
if [ "$echecs" -ne 0 ]; then
  echo "Programme et installateur Windows : $echecs vérification(s) en échec."
  exit 1
fi
printf 'Programme et installateur Windows vérifiés sous Wine (talmeo-verolan.exe %s octets, installateur %s octets).\n' \
  "$(stat -c %s "$programme")" "$(stat -c %s "$installateur")"
