#!/usr/bin/env bash
# Cross-builds the host for 64-bit Windows (mingw-w64, static): the core's GoogleTest suite and,
# when the WebView2 SDK is at hand (tools/webview2/sdk.sh), talmeo-verolan.exe and its
# installer. Then, in one fresh Wine prefix made in a temporary folder and removed afterwards,
# runs the suite and the checks of the program and the installer (tools/test_windows_programme.sh).
# Exits non-zero when a build fails, a test fails or the run times out. Without the SDK and
# without the .NET SDK to fetch it, says so in one line and checks the core only.
# The caller holds the heavy-work lock (make test does).
#
# With --construire: builds talmeo-verolan.exe and the installer only (the SDK is then required).
# With --preparer: builds everything the test run needs, runs nothing (make test builds it
# while the other suites run, then calls this script again to run the tests).
#
#   WINDOWS_BUILD=build/windows    build folder
#   WINDOWS_DELAI=900              seconds allowed for the test run under Wine
set -euo pipefail

racine=$(cd "$(dirname "$0")/.." && pwd)
cd "$racine"
build=${WINDOWS_BUILD:-build/windows}
delai=${WINDOWS_DELAI:-900}

construire_seulement=0
preparer=0
[ "${1:-}" = --construire ] && construire_seulement=1
[ "${1:-}" = --preparer ] && preparer=1
code_sdk=0
sdk=$(bash tools/webview2/sdk.sh) || code_sdk=$?
[ "$construire_seulement" = 1 ] && [ "$code_sdk" -ne 0 ] && exit "$code_sdk"
case $code_sdk in
  0) cibles=(talmeo_tests talmeo-verolan installateur double_webview2 sonde_fenetre) ;;
  3) sdk=""; cibles=(talmeo_tests); echo "Tests Windows : le programme et l'installateur sont ignorés (SDK WebView2 absent, voir ci-dessus)." ;;
  *) exit "$code_sdk" ;;
esac

# libsodium cross-built once from Debian's source package (the phones' sealed channel).
sodium=$(bash tools/libsodium_windows.sh)
cmake -S host -B "$build" -DCMAKE_TOOLCHAIN_FILE="$racine/host/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DTALMEO_DIST="${TALMEO_DIST:-$racine/dist}" \
  -DTALMEO_WEBVIEW2_SDK="$sdk" -DTALMEO_SODIUM_WINDOWS="$sodium" >"$build.cmake.log" 2>&1 || { cat "$build.cmake.log"; exit 1; }
if [ "$construire_seulement" = 1 ]; then cibles=(talmeo-verolan installateur); fi
cmake --build "$build" -j2 --target "${cibles[@]}" >"$build.build.log" 2>&1 || { tail -40 "$build.build.log"; exit 1; }
if [ "$construire_seulement" = 1 ]; then
  ls -l "$build"/talmeo-verolan.exe "$build"/TALMEO-Verolan-*-installation.exe
  exit 0
fi
[ "$preparer" = 1 ] && exit 0

prefixe=$(mktemp -d "${TMPDIR:-/tmp}/talmeo-wine.XXXXXX")
# A home of its own: Wine links the prefix's Desktop and Documents to the home's, and nothing
# here may write into the real ones.
mkdir -p "$prefixe/maison"
export WINEPREFIX="$prefixe/wine" WINEARCH=win64 WINEDEBUG=-all HOME="$prefixe/maison"
# No Mono or Gecko install prompt for the new prefix (the tests need neither), and no menu
# entries made on the build machine for the installer's shortcuts.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
unset DISPLAY WAYLAND_DISPLAY
finir() {
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w >/dev/null 2>&1 || true
  rm -rf "$prefixe"
}
trap finir EXIT

# A cold prefix is created by the first Wine process, and a test run that races with that
# set-up can hang: create it first and wait until its wineserver has finished.
timeout 300 wineboot --init >"$build.wineboot.log" 2>&1 || { echo "Préfixe Wine impossible à créer :"; tail -20 "$build.wineboot.log"; exit 1; }
timeout 300 wineserver -w

code=0
timeout --kill-after=30 "$delai" wine "$build/talmeo_tests.exe" --gtest_brief=1 >"$build.tests.log" 2>&1 || code=$?
if [ "$code" -ne 0 ]; then
  tail -80 "$build.tests.log"
  [ "$code" -eq 124 ] && echo "Tests Windows : délai de ${delai} s dépassé sous Wine."
  exit "$code"
fi
tail -3 "$build.tests.log"

if [ -n "$sdk" ]; then
  bash tools/test_windows_programme.sh "$build"
fi
