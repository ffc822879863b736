#!/usr/bin/env bash
# Cross-builds the host core and its GoogleTest suite for 64-bit Windows (mingw-w64, static)
# and runs the whole suite under Wine, in a fresh Wine prefix made in a temporary folder and
# removed afterwards. Exits non-zero when the build fails, a test fails or the run times out.
# The caller holds the heavy-work lock (make test does).
#
#   WINDOWS_BUILD=build/windows    build folder
#   WINDOWS_DELAI=900              seconds allowed for the test run under Wine
set -euo pipefail

racine=$(cd "$(dirname "$0")/.." && pwd)
cd "$racine"
build=${WINDOWS_BUILD:-build/windows}
delai=${WINDOWS_DELAI:-900}

cmake -S host -B "$build" -DCMAKE_TOOLCHAIN_FILE="$racine/host/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DTALMEO_DIST="${TALMEO_DIST:-$racine/dist}" >"$build.cmake.log" 2>&1 || { cat "$build.cmake.log"; exit 1; }
cmake --build "$build" -j2 --target talmeo_tests >"$build.build.log" 2>&1 || { tail -40 "$build.build.log"; exit 1; }

prefixe=$(mktemp -d "${TMPDIR:-/tmp}/talmeo-wine.XXXXXX")
export WINEPREFIX="$prefixe" WINEARCH=win64 WINEDEBUG=-all
# No Mono or Gecko install prompt for the new prefix: the tests need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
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
