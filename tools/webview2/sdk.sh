#!/usr/bin/env bash
# Makes the pinned WebView2 SDK available under build/webview2/ and prints the folder of the
# package (headers in build/native/include, the loader in runtimes/win-x64/native).
#   - already fetched and its .nupkg matches webview2.sha256: nothing to do;
#   - else `dotnet restore` of webview2.csproj, then the hash is checked (a mismatch is an error);
#   - no .NET SDK and nothing fetched: one line on standard error, exit status 3 (the caller
#     skips the Windows window and installer, and says so).
set -euo pipefail

racine=$(cd "$(dirname "$0")/../.." && pwd)
ici="$racine/tools/webview2"
dest=${WEBVIEW2_DEST:-$racine/build/webview2}
version=$(sed -n 's/.*Include="Microsoft.Web.WebView2" Version="\([^"]*\)".*/\1/p' "$ici/webview2.csproj")
paquet="$dest/paquets/microsoft.web.webview2/$version"
nupkg="$paquet/microsoft.web.webview2.$version.nupkg"

verifier() {
  [ -f "$nupkg" ] || return 1
  (cd "$paquet" && sha256sum --check --status "$ici/webview2.sha256")
}

if ! verifier; then
  if ! command -v dotnet >/dev/null 2>&1; then
    echo "SDK WebView2 $version absent et .NET SDK (dotnet) introuvable : la fenêtre Windows et l'installateur ne sont ni construits ni testés." >&2
    exit 3
  fi
  rm -rf "$dest"
  mkdir -p "$dest/projet"
  cp "$ici/webview2.csproj" "$dest/projet/"
  export DOTNET_CLI_TELEMETRY_OPTOUT=1 DOTNET_NOLOGO=1 DOTNET_SKIP_FIRST_TIME_EXPERIENCE=1
  if ! dotnet restore "$dest/projet/webview2.csproj" --packages "$dest/paquets" >"$dest/restore.log" 2>&1; then
    echo "Téléchargement du SDK WebView2 $version impossible (dotnet restore) :" >&2
    tail -20 "$dest/restore.log" >&2
    exit 1
  fi
  if ! verifier; then
    echo "SDK WebView2 $version : l'empreinte SHA-256 du paquet ne correspond pas à tools/webview2/webview2.sha256." >&2
    rm -rf "$dest/paquets"
    exit 1
  fi
fi
echo "$paquet"
