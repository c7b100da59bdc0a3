#!/usr/bin/env bash
# Sets everything up and opens the client with the CT-e screen on the embedded demo database.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
# The demo database on purpose, unless the arguments name a database.
demo=(--demo)
for arg in "$@"; do
  case "$arg" in -database* | --database*) demo=() ;; esac
done
exec build/bin/kwz-client "${demo[@]}" --open KWZ36000 "$@"
