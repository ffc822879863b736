#!/usr/bin/env bash
# The collaboration server's concurrency tests under ThreadSanitizer: the host tests built with
# clang and -fsanitize=thread (their own build folder), then only the tests that drive the
# server from many threads at once. Exits non-zero on a failed test or a data race.
#
#   TSAN_BUILD=build/tsan
#   TSAN_FILTRE  GoogleTest filter of the tests to run
set -euo pipefail

racine=$(cd "$(dirname "$0")/.." && pwd)
cd "$racine"
build=${TSAN_BUILD:-build/tsan}
filtre=${TSAN_FILTRE:-'VerrouServeur.*:Mutations.ChangementsConcurrentsPendantLesTirages'}
mkdir -p "$(dirname "$build")"

CXX=${TSAN_CXX:-clang++} cmake -S host -B "$build" -DTALMEO_WINDOW=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1 -DNDEBUG" "-DCMAKE_CXX_FLAGS=-fsanitize=thread" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread" >"$build.cmake.log" 2>&1 || { cat "$build.cmake.log"; exit 1; }
# One core, at a low priority: the build is long and the machine is shared.
nice -n 10 cmake --build "$build" -j1 --target talmeo_tests >"$build.build.log" 2>&1 || { tail -40 "$build.build.log"; exit 1; }
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "$build/talmeo_tests" --gtest_filter="$filtre" \
  --gtest_brief=1 >"$build.log" 2>&1 || { tail -60 "$build.log"; exit 1; }
tail -3 "$build.log"
