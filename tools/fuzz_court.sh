#!/usr/bin/env bash
# Builds the collaboration server's libFuzzer harnesses with clang (AddressSanitizer and
# UBSan on the harness and on the code under test) and runs each one briefly. Exits
# non-zero when a harness crashes, leaks or times out; the crashing input is kept in
# build/fuzz/crashes/. The caller holds the heavy-work lock (make test does).
#
# With --construire: builds the harnesses only (make test builds them while the other suites
# run, then calls this script again to run them).
#
#   FUZZ_SECONDES=10  seconds per harness (four harnesses, two at a time: about 20 s in all)
#   FUZZ_BUILD=build/fuzz
set -euo pipefail

racine=$(cd "$(dirname "$0")/.." && pwd)
cd "$racine"
secondes=${FUZZ_SECONDES:-10}
build=${FUZZ_BUILD:-build/fuzz}
harnais=(request_reader_fuzz query_fuzz api_fuzz api_corps_fuzz)
# the logs sit beside the build folder: its parent must exist on a fresh clone
mkdir -p "$(dirname "$build")"

# Line tables only (-g1): the sanitizers' reports still give files and lines, for a much
# shorter build than with full debugging information.
CXX=${FUZZ_CXX:-clang++} cmake -S host -B "$build" -DTALMEO_WINDOW=OFF -DTALMEO_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -g1 -DNDEBUG" >"$build.cmake.log" 2>&1 || { cat "$build.cmake.log"; exit 1; }
cmake --build "$build" -j2 --target "${harnais[@]}" >"$build.build.log" 2>&1 || { tail -40 "$build.build.log"; exit 1; }
[ "${1:-}" = --construire ] && exit 0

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
graines "$build/graines/api_fuzz" \
  '\x02{"identifiant":"g","pin_hash_hex":"p","nouveau_sel_hex":"s","nouveau_pin_hash_hex":"n","nouveau_mdp_hash_hex":"m","code_invite":"1"}' \
  '\x04{"type":"upsert","table":"t","op_uuid":"o","record":{"id":"a"},"base_version":1}' \
  '\x14{"type":"delete","table":"t","op_uuid":"o","id":"a"}' \
  '\x01{"code":"2"}' '\x00identifiant=G' '\x0bgzip, br;q=1.0W/"x", *' '\x1b*;q=0.2, gzip;q=0"y"' \
  '\x06{"comptes":[{"id":"c2","actif":true}],"tables":{"t":[]},"invitations":[]}' \
  '\x07{"sessions":[{"token":"x","expire_le_ms":99999999999999}],"mutations_en_attente":[{"type":"upsert","table":"t","record":{"id":"q"}}],"revision":9}'

# API bodies: well-formed ones, and arrays and objects nested far past the parser's bound
# (a phone could send a hundred thousand levels; -max_len keeps these below 70 000 bytes).
graines "$build/graines/api_corps_fuzz" \
  '\x00{"code":"1"}' '\x01{"identifiant":"g","pin_hash_hex":"p","device_label":"Tél"}' \
  '\x02{"type":"upsert","table":"ventes_comptoir","op_uuid":"o","record":{"id":"b","l":[[1,{"x":[2]}]]}}' \
  '\x02{"type":"delete","table":"comptes","op_uuid":"o2","id":"c1"}'
profond() { # $1 route byte, $2 opening, $3 closing, $4 levels, $5 file
  { printf '%b' "$1"; head -c "$4" </dev/zero | tr '\0' "$2"; head -c "$4" </dev/zero | tr '\0' "$3"; } >"$5"
}
profond '\x00' '[' ']' 34000 "$build/graines/api_corps_fuzz/profond-tableaux"
profond '\x02' '[' ']' 64 "$build/graines/api_corps_fuzz/profond-limite"
profond '\x01' '[' ']' 65 "$build/graines/api_corps_fuzz/profond-limite-plus-un"
{ printf '\x02{"type":"upsert","table":"ventes_comptoir","op_uuid":"p","record":{"id":"a","x":'
  for _ in $(seq 6000); do printf '{"a":'; done; printf '1'; for _ in $(seq 6000); do printf '}'; done; printf '}}'
} >"$build/graines/api_corps_fuzz/profond-objets"

mkdir -p "$build/crashes"
# Each harness runs on one core: two at a time, so the four take twice FUZZ_SECONDES.
fuzzer() {
  local h=$1 corpus="$build/corpus/$1" journal="$build/$1.log"
  mkdir -p "$corpus"
  "$build/$h" "$corpus" "$build/graines/$h" -max_total_time="$secondes" -timeout=10 -rss_limit_mb=2048 \
    -max_len=70000 -artifact_prefix="$build/crashes/$h-" -print_final_stats=1 >"$journal" 2>&1
}
rapport() {
  local h=$1 code=$2 journal="$build/$1.log"
  if [ "$code" -eq 0 ]; then
    execs=$(grep -Eo 'stat::number_of_executed_units: *[0-9]+' "$journal" | grep -Eo '[0-9]+$' || echo '?')
    echo "fuzz $h: ${secondes} s, $execs exécutions, aucun plantage"
  else
    echo "fuzz $h: ÉCHEC (voir $journal)"
    tail -40 "$journal"
    echec=1
  fi
}
echec=0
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
