#!/usr/bin/env bash
# Sets everything up and runs every test (unit tests and scenarios) on the offscreen platform,
# on the embedded SQLite engine: the quick path, with no server. The same suite on the
# PostgreSQL and Firebird servers is .ci/run's (docs/servers.md).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
export KWZ_TEST_ENGINE="${KWZ_TEST_ENGINE:-sqlite}"
ctest --test-dir build --output-on-failure -j"$(nproc)" "$@"
