#!/usr/bin/env bash
# Sets everything up and runs every test (unit tests and scenarios) on the offscreen platform.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
