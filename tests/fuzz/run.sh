#!/usr/bin/env bash
# Builds and runs the libFuzzer targets of tests/fuzz (docs/fuzzing.md).
#
#   tests/fuzz/run.sh build                    configures build-fuzz with clang-14 and builds them
#   tests/fuzz/run.sh run SECONDS [TARGET...]  runs each target (all unless named) for SECONDS,
#                                              all at once, and prints a table of the runs
#   tests/fuzz/run.sh status [TARGET...]       the same table for the runs so far, also while
#                                              they run (from the logs' last lines)
#
# Environment: KWZ_FUZZ_DIR (build-fuzz: the build), KWZ_FUZZ_WORK (KWZ_FUZZ_DIR: where the
# corpora, logs and findings go), KWZ_FUZZ_JOBS (1: processes per target; a number, or a
# number then TARGET=N exceptions, as "1 fuzz_cp1252=3"), KWZ_FUZZ_CC / KWZ_FUZZ_CXX
# (clang-14, clang++-14).
# Each target reads its committed corpus (tests/fuzz/corpus/TARGET: seeds and the reproducers
# of what it found) and the project's own files of its kind; new inputs go to
# KWZ_FUZZ_WORK/corpus/TARGET, kept between runs. A finding is saved as
# KWZ_FUZZ_WORK/findings/TARGET-crash-* and the run ends with status 1.
set -euo pipefail
cd "$(dirname "$0")/../.."
root="$PWD"
out="${KWZ_FUZZ_DIR:-$root/build-fuzz}"
work="${KWZ_FUZZ_WORK:-$out}"
targets_all=(fuzz_form_file fuzz_edit_mask fuzz_report_definition fuzz_scenario fuzz_settings fuzz_sql_script
  fuzz_cp1252 fuzz_report_format fuzz_filter_set fuzz_statement_lexer fuzz_set_name fuzz_mail)

# The project's own files that seed each target.
seeds() {
  case "$1" in
    fuzz_form_file) ls "$root"/screen/*.dfm "$root"/host/reportscreen/*.dfm "$root"/tests/unit/client/probe/*.dfm ;;
    fuzz_report_definition) ls "$root"/reports/*.kwzrpt ;;
    fuzz_scenario) find "$root/tests/scenarios" -name '*.scn' ;;
    fuzz_sql_script) ls "$root"/db/schema-*.sql; find "$root/tests" -name '*.sql' -size -64k ;;
    fuzz_cp1252) ls "$root"/tests/unit/data/fixtures/*.sql ;;
    fuzz_filter_set) ls "$root"/tests/scenarios/fixtures/filtros/*.ini ;;
    fuzz_statement_lexer) ls "$root"/tests/unit/data/fixtures/*.sql ;;
    *) ;;
  esac
}

# Processes for a target: KWZ_FUZZ_JOBS is "N" or "N TARGET=M ...".
jobs_of() {
  local n=1 word
  for word in ${KWZ_FUZZ_JOBS:-1}; do
    case "$word" in
      "$1"=*) n="${word#*=}"; break ;;
      *=*) ;;
      *) n="$word" ;;
    esac
  done
  echo "$n"
}

# Executions of one process's log: its final count, or while it runs the count of its last
# status line ("#123456 pulse ...").
executions_of_log() {
  local final
  final=$({ grep -o 'stat::number_of_executed_units: [0-9]*' "$1" || true; } | awk '{s += $2} END {print s + 0}')
  if [ "$final" -gt 0 ]; then echo "$final"; return; fi
  { grep -o '^#[0-9]*' "$1" || true; } | tail -1 | tr -d '#' | awk '{print $1 + 0} END {if (NR == 0) print 0}'
}

# The table: executions summed over a target's processes, its corpus, and its findings newer
# than the file `since` (every finding without one). With -jobs each process logs to a
# fuzz-N.log and run.log repeats each of them once it ends: then only the fuzz-N.log count.
table() {
  local since=$1 t log logs execs corpus found total=0
  shift
  printf '%-24s %14s %8s %s\n' target executions corpus findings
  for t in "$@"; do
    execs=0
    logs=("$work/logs/$t"/fuzz-*.log)
    [ -f "${logs[0]}" ] || logs=("$work/logs/$t/run.log")
    for log in "${logs[@]}"; do
      [ -f "$log" ] || continue
      execs=$((execs + $(executions_of_log "$log")))
    done
    total=$((total + execs))
    corpus=$(find "$work/corpus/$t" -type f 2>/dev/null | wc -l)
    if [ -n "$since" ]; then
      found=$(find "$work/findings" -name "$t-*" -type f -newer "$since" | wc -l)
    else
      found=$(find "$work/findings" -name "$t-*" -type f 2>/dev/null | wc -l)
    fi
    printf '%-24s %14s %8s %s\n' "$t" "$execs" "$corpus" "$found"
  done
  printf '%-24s %14s\n' all "$total"
}

build() {
  local cc="${KWZ_FUZZ_CC:-clang-14}" cxx="${KWZ_FUZZ_CXX:-clang++-14}"
  command -v "$cxx" >/dev/null || { echo "fuzz: $cxx is not installed" >&2; exit 2; }
  CC="$cc" CXX="$cxx" cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKWZ_FUZZ=ON >/dev/null
  ninja -C "$out" -j"${KWZ_BUILD_JOBS:-$(nproc)}" fuzz_targets
}

run() {
  local seconds=$1; shift
  local targets=("$@")
  [ "${#targets[@]}" -gt 0 ] || targets=("${targets_all[@]}")
  local t pids=() status=0
  mkdir -p "$work/findings" "$work/logs"
  local started="$work/logs/.started-$$"
  touch "$started"
  export QT_QPA_PLATFORM=offscreen
  [ -n "${XDG_RUNTIME_DIR:-}" ] || { XDG_RUNTIME_DIR="$(mktemp -d)"; chmod 700 "$XDG_RUNTIME_DIR"; export XDG_RUNTIME_DIR; }
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:halt_on_error=1}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}"
  for t in "${targets[@]}"; do
    local seed="$work/seeds/$t" jobs parallel=()
    jobs=$(jobs_of "$t")
    [ "$jobs" -le 1 ] || parallel=(-jobs="$jobs" -workers="$jobs")
    rm -rf "$seed"; mkdir -p "$seed" "$work/corpus/$t"
    seeds "$t" | while read -r f; do cp "$f" "$seed/"; done
    rm -rf "$work/logs/$t"; mkdir -p "$work/logs/$t"
    # A target whose committed corpus holds nothing has no folder in a clone (git keeps no
    # empty folders), and libFuzzer stops on a corpus folder that does not exist.
    local committed=() dict=()
    [ ! -d "$root/tests/fuzz/corpus/$t" ] || committed=("$root/tests/fuzz/corpus/$t")
    # The words of a target's format, where it has a list of them (tests/fuzz/TARGET.dict).
    [ ! -f "$root/tests/fuzz/$t.dict" ] || dict=(-dict="$root/tests/fuzz/$t.dict")
    # Each target in a folder of its own: with -jobs libFuzzer writes fuzz-N.log files there.
    (cd "$work/logs/$t" && exec "$out/bin/$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=4096 -max_len=65536 \
      -print_final_stats=1 "${parallel[@]}" "${dict[@]}" -artifact_prefix="$work/findings/$t-" \
      "$work/corpus/$t" "${committed[@]}" "$seed" >"$work/logs/$t/run.log" 2>&1) &
    pids+=($!)
  done
  for i in "${!pids[@]}"; do wait "${pids[$i]}" || status=1; done
  table "$started" "${targets[@]}"
  rm -f "$started"
  return "$status"
}

case "${1:-}" in
  build) build ;;
  run) [ "$#" -ge 2 ] || { echo "usage: $0 run SECONDS [TARGET...]" >&2; exit 2; }; shift; run "$@" ;;
  status) shift; [ "$#" -gt 0 ] || set -- "${targets_all[@]}"; table "" "$@" ;;
  *) echo "usage: $0 build | run SECONDS [TARGET...] | status [TARGET...]" >&2; exit 2 ;;
esac
