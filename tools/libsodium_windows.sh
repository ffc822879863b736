#!/usr/bin/env bash
# Builds libsodium for 64-bit Windows (mingw-w64, static) from Debian's source package, once,
# and prints the install prefix (include/ and lib/libsodium.a) for the Windows build
# (cmake -DTALMEO_SODIUM_WINDOWS=…). Debian's source of the same version as libsodium-dev is
# fetched with apt-get through a private source list (the machine's apt configuration is left
# as it is); apt-get checks the files against the signed source index.
#   SODIUM_WINDOWS=build/libsodium-windows    working folder
set -euo pipefail

racine=$(cd "$(dirname "$0")/.." && pwd)
dossier=${SODIUM_WINDOWS:-$racine/build/libsodium-windows}
prefixe="$dossier/installe"
if [ -f "$prefixe/lib/libsodium.a" ] && [ -f "$prefixe/include/sodium.h" ]; then
  echo "$prefixe"
  exit 0
fi
mkdir -p "$dossier/apt/listes/partial" "$dossier/apt/cache/archives/partial" "$dossier/apt/sources" "$dossier/source"
# The machine's Debian sources, as source (deb-src) entries.
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  sed 's/^Types: deb$/Types: deb-src/' "$f" >"$dossier/apt/sources/$(basename "$f")"
done
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$dossier/apt/sources/liste.list"
fi
: >"$dossier/apt/vide.list"
options=(-o "Dir::Etc::SourceList=$dossier/apt/vide.list" -o "Dir::Etc::SourceParts=$dossier/apt/sources"
  -o "Dir::State::Lists=$dossier/apt/listes" -o "Dir::Cache=$dossier/apt/cache")
version=$(dpkg-query -W -f='${Version}' libsodium-dev 2>/dev/null || true)
apt-get "${options[@]}" update -qq >"$dossier/apt.log" 2>&1 || { cat "$dossier/apt.log"; exit 1; }
(cd "$dossier/source" && rm -rf libsodium &&
  apt-get "${options[@]}" source --download-only "libsodium${version:+=$version}" >>"$dossier/apt.log" 2>&1 &&
  dpkg-source -x --no-check libsodium_*.dsc libsodium >>"$dossier/apt.log" 2>&1) ||
  { tail -20 "$dossier/apt.log"; echo "Source de libsodium introuvable (apt-get source)."; exit 1; }
cd "$dossier/source/libsodium"
# The source package is the project's tree, without a generated configure script.
[ -x configure ] || ./autogen.sh -s >"$dossier/autogen.log" 2>&1 || { tail -30 "$dossier/autogen.log"; exit 1; }
./configure --host=x86_64-w64-mingw32 --prefix="$prefixe" --disable-shared --enable-static \
  --disable-dependency-tracking CC=x86_64-w64-mingw32-gcc-posix >"$dossier/configure.log" 2>&1 ||
  { tail -30 "$dossier/configure.log"; exit 1; }
make -j2 install >"$dossier/make.log" 2>&1 || { tail -30 "$dossier/make.log"; exit 1; }
echo "$prefixe"
