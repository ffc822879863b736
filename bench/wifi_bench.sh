#!/usr/bin/env bash
# Benchmark of the collaboration server on loopback (run by hand, not in CI):
#   - wrk: requests per second and p99 latency of GET /api/wifi/info and of the page, at
#     1, 16 and 64 connections (every answer closes its connection, as the server does);
#   - nginx serving a static file with "Connection: close" in the same run, as a reference;
#   - with 10 000 and 50 000 records: the host's time for a changed and for an identical
#     publication (maj_snapshot_wifi), and GET /api/wifi/snapshot plain, gzip and 304 (time and
#     bytes on the wire).
# Needs Debian's wrk and nginx (nginx-light is enough) and a built host (`make hote`: build/host,
# or BUILD=...). Every target is 127.0.0.1 on ports the system picks; each run is bounded.
#   DUREE=5 seconds per wrk run.
set -euo pipefail

racine=$(cd "$(dirname "$0")/.." && pwd)
cd "$racine"
build=${BUILD:-build/host}
duree=${DUREE:-5}
for outil in wrk nginx g++ curl python3; do
  command -v "$outil" >/dev/null || { echo "manque : $outil (apt-get install wrk nginx-light)"; exit 1; }
done
[ -f "$build/libtalmeo_core.a" ] || { echo "bibliothèque absente : $build/libtalmeo_core.a (construire l'hôte d'abord : make hote)"; exit 1; }

tmp=$(mktemp -d /tmp/talmeo-wifi-bench.XXXXXX)
serveur_pid=""
nginx_pid=""
nettoyer() {
  [ -n "$serveur_pid" ] && kill "$serveur_pid" 2>/dev/null || true
  [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
  rm -rf "$tmp"
}
trap nettoyer EXIT

g++ -std=c++20 -O2 -I host -I "$build/generated/identite" bench/wifi_bench.cpp "$build/libtalmeo_core.a" "$build/libtalmeo_assets.a" \
  -lz -lsodium -lpthread -o "$tmp/wifi_bench"

# wrk output -> "requests/s  p99"
mesurer() {
  local url=$1 connexions=$2
  local fils=$((connexions < 2 ? 1 : 2))
  wrk -t"$fils" -c"$connexions" -d"${duree}s" --latency -H "Connection: close" "$url" >"$tmp/wrk.txt" 2>&1 || true
  local rps p99 erreurs
  rps=$(awk '/Requests\/sec/ {print $2}' "$tmp/wrk.txt")
  p99=$(awk '$1 == "99%" {print $2}' "$tmp/wrk.txt")
  erreurs=$(awk '/Socket errors|Non-2xx/ {sub(/^ +/, ""); printf "%s; ", $0}' "$tmp/wrk.txt")
  printf '%-34s %4d conn. %10s req/s   p99 %8s   %s\n' "$3" "$connexions" "${rps:-?}" "${p99:-?}" "$erreurs"
}

# --- The collaboration server ---------------------------------------------------------------
coproc SERVEUR { "$tmp/wifi_bench" serveur 100; }
serveur_pid=$SERVEUR_PID
read -r _ port _ jeton <&"${SERVEUR[0]}"
echo "Serveur de collaboration sur 127.0.0.1:$port"

# --- nginx, same static page, one request per connection ---------------------------------------
mkdir -p "$tmp/nginx/www" "$tmp/nginx/logs"
# Serve the very bytes our server answers for the page.
curl -s "http://127.0.0.1:$port/" -o "$tmp/nginx/www/index.html"
chmod -R a+rX "$tmp"
port_nginx=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
cat >"$tmp/nginx/nginx.conf" <<CONF
worker_processes 2;
daemon off;
pid $tmp/nginx/nginx.pid;
error_log $tmp/nginx/logs/error.log;
events { worker_connections 1024; }
http {
  access_log off;
  keepalive_timeout 0;
  server {
    listen 127.0.0.1:$port_nginx;
    root $tmp/nginx/www;
    location / { add_header Cache-Control no-store; }
  }
}
CONF
nginx -p "$tmp/nginx" -c "$tmp/nginx/nginx.conf" &
nginx_pid=$!
sleep 0.5

echo "Page : $(wc -c <"$tmp/nginx/www/index.html") octets ; wrk ${duree} s par mesure"
for c in 1 16 64; do
  mesurer "http://127.0.0.1:$port/api/wifi/info" "$c" "GET /api/wifi/info"
done
for c in 1 16 64; do
  mesurer "http://127.0.0.1:$port/" "$c" "GET / (page marquée)"
done
for c in 1 16 64; do
  mesurer "http://127.0.0.1:$port_nginx/index.html" "$c" "nginx, même page (référence)"
done

kill "$nginx_pid" 2>/dev/null || true
wait "$nginx_pid" 2>/dev/null || true
nginx_pid=""
exec {SERVEUR[1]}>&-
wait "$serveur_pid" 2>/dev/null || true
serveur_pid=""

# --- Publication and reading of the copy -------------------------------------------------------
"$tmp/wifi_bench" mesures 10000 50000
