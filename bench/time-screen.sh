#!/usr/bin/env bash
# Times the screen's party check and customer lookup list on a large register, through the
# real client on the offscreen platform: each scenario minus the baseline of opening the
# screen alone. Usage: bench/time-screen.sh [DB] (default build-db/large-register.sqlite,
# made by bench/make-large-register.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
db="${1:-build-db/large-register.sqlite}"
client=build/bin/kwz-client
export XDG_RUNTIME_DIR="${XDG_RUNTIME_DIR:-$(mktemp -d)}"
best() {  # best wall time of 5 runs, in ms
  local file=$1 best=999999
  for _ in 1 2 3 4 5; do
    local start end
    start=$(date +%s%N)
    "$client" -platform offscreen --scenario "$file" --database "$db" >/dev/null 2>&1
    end=$(date +%s%N)
    local ms=$(( (end - start) / 1000000 ))
    (( ms < best )) && best=$ms
  done
  echo "$best"
}
base=$(best bench/scenarios/open-only.scn)
check=$(best bench/scenarios/party-check.scn)
list=$(best bench/scenarios/customer-list.scn)
echo "customers: $(sqlite3 "$db" 'SELECT COUNT(*) FROM CLIENTE')"
echo "open screen only:            ${base} ms"
echo "leave a customer field:      $((check - base)) ms beyond that"
echo "open customer list, 1st row: $((list - base)) ms beyond that"
