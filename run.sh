#!/usr/bin/env bash
# Sets everything up and opens the client with the CT-e screen on the embedded demo database.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
exec build/bin/kwz-client --open KWZ36000 "$@"
