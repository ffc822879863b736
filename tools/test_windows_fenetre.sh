#!/usr/bin/env bash
# The Windows window's own code under Wine, against the test double of the WebView2 runtime
# (host/tests/windows/double_webview2.h, built as <build>/double/WebView2Loader.dll) and a probe
# of the window seen from outside (<build>/sonde_fenetre.exe). In the Wine prefix prepared by
# tools/test_windows.sh. Each case checks the double's log of the calls the program made, the
# program's exit status and standard error, and the window as the probe sees it:
#   1. a whole session (1366 × 768 screen): files, messages, navigations, settings, menu, print,
#      a render-process failure, a browser-process failure, the close;
#   2. an old runtime (no newer interfaces): the fallback for the browser's keys, no menu filter,
#      the page told to print by itself;
#   3. a close while the engine starts: exit 0, nothing on standard error;
#   4. the window on a 1366 × 768 screen, a second start, the place remembered;
#   5. the window on a 1920 × 1080 screen at 100 % and at 150 %;
#   6. with the installer given: a silent install, then a silent uninstall, while the program
#      runs: it is closed first, and its files are replaced (or removed).
# Every wait is on a real event (a log line, the window, the process's end) with a deadline.
# Usage: test_windows_fenetre.sh <build folder> [<installer>]
set -euo pipefail

if [ "${1:-}" = --ecran ]; then
  # Internal: the cases of one screen size, under the Xvfb server xvfb-run started.
  shift
  build=$1 essai=$2 installateur=$3
  shift 3
  # shellcheck source=tools/test_windows_fenetre_cas.sh
  source "$(dirname "$0")/test_windows_fenetre_cas.sh"
  for cas in "$@"; do "cas_$cas"; done
  exit "$echecs"
fi

build=$1
installateur=${2:-}
essai=$(mktemp -d "$WINEPREFIX/../fenetre.XXXXXX")
cp "$build/talmeo-verolan.exe" "$build/double/WebView2Loader.dll" "$essai/"
cp "$build/sonde_fenetre.exe" "$essai/"
echecs=0
# One screen size per X server; Wine's desktop reads the screen once: a new wineserver each time.
ecran() {
  local taille=$1 dpi=$2
  shift 2
  wineserver -k >/dev/null 2>&1 || true
  timeout 60 wineserver -w || true
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  timeout 60 wineserver -w || true
  wineserver -k >/dev/null 2>&1 || true
  timeout 60 wineserver -w || true
  local code=0
  timeout --kill-after=10 600 xvfb-run -a -s "-screen 0 ${taille}x24 -nolisten tcp" \
    bash "$0" --ecran "$build" "$essai" "$installateur" "$@" || code=$?
  echecs=$((echecs + code))
}
debut=$(date +%s)
installation=""
[ -n "$installateur" ] && installation=installation_programme_ouvert
ecran 1366x768 96 session ancien_runtime fermeture_au_demarrage petit_ecran $installation
ecran 1920x1080 96 grand_ecran_100
ecran 1920x1080 144 grand_ecran_150
wineserver -k >/dev/null 2>&1 || true
timeout 60 wineserver -w || true
wine reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1 || true
rm -rf "$essai"
if [ "$echecs" -ne 0 ]; then
  echo "Fenêtre Windows (double de WebView2) : $echecs vérification(s) en échec."
  exit 1
fi
echo "Fenêtre Windows vérifiée sous Wine avec le double de WebView2 ($(($(date +%s) - debut)) s)."
