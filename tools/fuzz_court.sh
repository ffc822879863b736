#!/usr/bin/env bash
# Builds the collaboration server's libFuzzer harnesses with clang (AddressSanitizer and
# UBSan on the harness and on the code under test) and runs each one briefly. Exits
# non-zero when a harness crashes, leaks or times out; the crashing input is kept in
# build/fuzz/crashes/. The caller holds the heavy-work lock (make test does).
#
# Before fuzzing, each harness runs once over its seeds, with source coverage (the harnesses and
# the code under test are also built with -fprofile-instr-generate), and the run fails when a
# function that host/collaboration/couverture_fuzz.txt names is not reached.
#
# With --construire: builds the harnesses only (make test builds them while the other suites
# run, then calls this script again to run them).
# With --long: 30 minutes per harness (FUZZ_SECONDES), one at a time at the lowest priority,
# each on its own corpus kept in build/fuzz/corpus-long/; prints executions, coverage (cov/ft)
# and findings per harness (make fuzz-long).
#
#   FUZZ_SECONDES=10  seconds per harness (four harnesses, two at a time: about 20 s in all)
#   FUZZ_BUILD=build/fuzz
#   FUZZ_JOBS=2       compilations at a time
set -euo pipefail
# One block, read whole before it runs: editing this file during a run cannot change the run.
{

racine=$(cd "$(dirname "$0")/.." && pwd)
cd "$racine"
mode=${1:-}
if [ "$mode" = --long ]; then secondes=${FUZZ_SECONDES:-1800}; else secondes=${FUZZ_SECONDES:-10}; fi
build=${FUZZ_BUILD:-build/fuzz}
harnais=(request_reader_fuzz query_fuzz api_fuzz api_corps_fuzz)
# The long run begins with the harnesses of the newest code.
[ "$mode" = --long ] && harnais=(api_fuzz api_corps_fuzz request_reader_fuzz query_fuzz)
# the logs sit beside the build folder: its parent must exist on a fresh clone
mkdir -p "$(dirname "$build")"

# Line tables only (-g1): the sanitizers' reports still give files and lines, for a much
# shorter build than with full debugging information.
# Source coverage on everything (the profile runtime writes only where LLVM_PROFILE_FILE says).
CXX=${FUZZ_CXX:-clang++} cmake -S host -B "$build" -DTALMEO_WINDOW=OFF -DTALMEO_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" \
  "-DCMAKE_CXX_FLAGS=-fprofile-instr-generate -fcoverage-mapping" \
  "-DCMAKE_EXE_LINKER_FLAGS=-fprofile-instr-generate" >"$build.cmake.log" 2>&1 || { cat "$build.cmake.log"; exit 1; }
cmake --build "$build" -j"${FUZZ_JOBS:-2}" --target "${harnais[@]}" >"$build.build.log" 2>&1 || { tail -40 "$build.build.log"; exit 1; }
[ "$mode" = --construire ] && exit 0
mkdir -p "$build/couverture"
# Where any run not given its own profile file writes it (default.profraw in the working
# directory otherwise).
export LLVM_PROFILE_FILE="$build/couverture/autres.profraw"

# Seed inputs: a few well-formed requests, queries and bodies, so each run starts from the
# interesting shapes instead of rediscovering them.
graines() {
  local dossier=$1
  shift
  mkdir -p "$dossier"
  local i=0
  for g in "$@"; do
    printf '%b' "$g" >"$dossier/graine-$i"
    i=$((i + 1))
  done
}
graines "$build/graines/request_reader_fuzz" \
  '\x80GET /api/wifi/info?x=1 HTTP/1.1\r\nHost: a\r\n\r\n' \
  '\x05POST /api/wifi/mutate HTTP/1.1\r\nAuthorization: bearer  abc \r\nContent-Length: +5\r\n\r\n{"a":1}' \
  '\x83get / HTTP/1.1\nauthorization: Bearer x\ncontent-length: 99999999999999999999999\n\nbody' \
  '\x80GET /api/wifi/snapshot HTTP/1.1\r\nAccept-Encoding: gzip;q=0.5, *;q=0\r\nIf-None-Match: W/"a.b", "c"\r\naccept-encoding: br\r\n\r\n'
graines "$build/graines/query_fuzz" \
  'identifiant=ana' 'a=1&identifiant=b%C3%A9a+x' 'identifiant=%zz%4%FF%c3' '\xc4\xb0\xc3\x89LISE</head>'
# The API harnesses write their own seeds, from their table of routes (graines_fuzz.h).
for h in api_fuzz api_corps_fuzz; do
  rm -rf "$build/graines/$h"
  TALMEO_FUZZ_GRAINES="$build/graines/$h" "$build/$h" >/dev/null 2>&1 || { echo "graines de $h : échec"; exit 1; }
done

# Coverage of the seeds: one pass over them, then every function the list names must be reached.
fonctions_couvertes() { # $1 harness: "<name>\t<reached 0/1>\t<% branches>" per function of the server
  local h=$1 d="$build/couverture" sources
  mapfile -t sources < <(ls "$racine"/host/collaboration/*.cpp "$racine"/host/collaboration/*.h "$racine"/host/commands.cpp |
    grep -Ev '_(fuzz|test)\.(cpp|h)$|test_support\.h$')
  rm -f "$d/$h.profraw"
  LLVM_PROFILE_FILE="$d/$h.profraw" "$build/$h" -runs=0 "$build/graines/$h" >"$d/$h.log" 2>&1 || {
    echo "couverture $h : ÉCHEC sur les graines (voir $d/$h.log)" >&2
    tail -30 "$d/$h.log" >&2
    return 1
  }
  llvm-profdata-14 merge -sparse -o "$d/$h.profdata" "$d/$h.profraw"
  llvm-cov-14 report -show-functions -Xdemangler=llvm-cxxfilt-14 -instr-profile="$d/$h.profdata" \
    "$build/$h" "${sources[@]}" | awk '
    NF >= 10 && $(NF-8) ~ /^[0-9]+$/ && $(NF-6) ~ /%$/ && $1 != "TOTAL" {
      nom = $1; for (i = 2; i <= NF - 9; i++) nom = nom " " $i
      sub(/^[A-Za-z0-9_.-]+\.(cpp|h):/, "", nom)
      gsub(/\(anonymous namespace\)::/, "", nom)
      gsub(/\[abi:[a-z0-9]+\]/, "", nom)
      if (index(nom, ")::")) next  # lambdas and local classes count with their function
      sub(/\(.*/, "", nom)
      branches = $NF; sub(/%$/, "", branches); if ($(NF-2) == 0) branches = 100  # none to take
      printf "%s\t%d\t%s\n", nom, ($(NF-8) > $(NF-7)), branches
    }'
}
verifier_couverture() { # $1 harness
  local h=$1 table manques=() exigees=0 nom seuil ligne
  table=$(fonctions_couvertes "$h") || return 1
  while read -r harnais_liste nom seuil; do
    [ "$harnais_liste" = "$h" ] || continue
    seuil=${seuil:-0}
    exigees=$((exigees + 1))
    # "api_*": every matching function; otherwise any function of that name suffices.
    local trouvees=0 bonnes=0
    while IFS=$'\t' read -r f atteinte pourcent; do
      # shellcheck disable=SC2053  # the list's "*" is a pattern
      [[ $f == $nom || $f == *::$nom ]] || continue
      trouvees=$((trouvees + 1))
      if [ "$atteinte" = 1 ] && awk -v p="$pourcent" -v s="$seuil" 'BEGIN { exit !(p + 0 >= s + 0) }'; then
        bonnes=$((bonnes + 1))
      else
        ligne="$f (branches : $pourcent %)"
        [[ $nom == *'*'* ]] && manques+=("$ligne")
      fi
    done <<<"$table"
    if [ "$trouvees" -eq 0 ]; then
      manques+=("$nom (fonction introuvable)")
    elif [[ $nom != *'*'* ]] && [ "$bonnes" -eq 0 ]; then
      manques+=("$nom (non atteinte, ou moins de $seuil % des branches)")
    fi
  done < <(grep -Ev '^[[:space:]]*(#|$)' "$racine/host/collaboration/couverture_fuzz.txt")
  if [ "${#manques[@]}" -gt 0 ]; then
    echo "couverture $h : ÉCHEC, non atteint par les graines :"
    printf '  %s\n' "${manques[@]}"
    return 1
  fi
  echo "couverture $h : $exigees fonctions exigées, toutes atteintes par les graines"
}
echec=0
for h in "${harnais[@]}"; do
  verifier_couverture "$h" || echec=1
done
[ "$echec" -eq 0 ] || exit 1

mkdir -p "$build/crashes"
# The long run keeps its own corpus and logs; its harnesses run one at a time, at the lowest
# priority, so that the machine stays usable meanwhile.
suffixe=${mode:+-long}
priorite=()
[ "$mode" = --long ] && priorite=(nice -n 19)
fuzzer() {
  local h=$1 corpus="$build/corpus${suffixe}/$1" journal="$build/$1${suffixe}.log"
  mkdir -p "$corpus"
  LLVM_PROFILE_FILE="$build/couverture/$h-fuzz.profraw" "${priorite[@]}" "$build/$h" "$corpus" \
    "$build/graines/$h" -max_total_time="$secondes" -timeout=10 -rss_limit_mb=2048 -max_len=70000 -artifact_prefix="$build/crashes/$h-" -print_final_stats=1 >"$journal" 2>&1
}
rapport() {
  local h=$1 code=$2 journal="$build/$1${suffixe}.log"
  if [ "$code" -eq 0 ]; then
    execs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$journal" | grep -Eo '[0-9]+$' || echo '?')
    couv=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$journal" | tail -1 || true)
    echo "fuzz $h: ${secondes} s, $execs exécutions, ${couv:-cov ?}, aucun plantage"
  else
    echo "fuzz $h: ÉCHEC, $(grep -o 'Test unit written to .*' "$journal" | tail -1 || echo 'pas de trouvaille enregistrée') (voir $journal)"
    tail -40 "$journal"
    echec=1
  fi
}
if [ "$mode" = --long ]; then
  for h in "${harnais[@]}"; do
    code=0
    fuzzer "$h" || code=$?
    rapport "$h" "$code"
  done
  exit $echec
fi
# Each harness runs on one core: two at a time, so the four take twice FUZZ_SECONDES.
for ((i = 0; i < ${#harnais[@]}; i += 2)); do
  paire=("${harnais[@]:i:2}")
  pids=()
  for h in "${paire[@]}"; do
    fuzzer "$h" &
    pids+=($!)
  done
  for j in "${!paire[@]}"; do
    code=0
    wait "${pids[$j]}" || code=$?
    rapport "${paire[$j]}" "$code"
  done
done
exit $echec
}
