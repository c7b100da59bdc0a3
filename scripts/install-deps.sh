#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need: packages.txt (build
# and tests) and packages-run.txt (what the client needs at run time, also the Debian
# package's Depends). As root it installs them; otherwise it names the one command to run and
# stops when something is missing.
#   scripts/install-deps.sh [--servers] [package...]
# --servers adds the PostgreSQL 15 and Firebird 3 servers and clang (packages-servers.txt) that the
# tests on those engines and the fuzz targets need; the embedded SQLite engine needs none.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
lists=("$here/packages.txt" "$here/packages-run.txt")
if [ "${1:-}" = "--servers" ]; then lists+=("$here/packages-servers.txt"); shift; fi
mapfile -t packages < <(cat "${lists[@]}" | grep -v '^\s*#' | grep -v '^\s*$')
if [ "$#" -gt 0 ]; then packages+=("$@"); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ "${#missing[@]}" -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y "${missing[@]}"
else
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with:  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
