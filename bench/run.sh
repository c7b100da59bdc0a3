#!/usr/bin/env bash
# The benchmark of the screen's work on large registers, on each engine and size asked for:
# one table of the work item, the size, the engine, this client's time, the bare engine's
# time for the same work in the same run (Qt's driver on the same connection, no layer of
# ours), their ratio and this client's peak memory. Medians of RUNS runs after one warm-up.
#
#   bench/run.sh [--engines sqlite,postgresql,firebird] [--sizes 1e4,1e5,1e6] [--runs N]
#                [--items check-number,...,csv] [--servers DIR]
#
# Registers are built once per size in build-db/ (bench/make-large-register.sh; the servers
# get the same rows, and the csv item's documents, through bench/load-large-register.sh, the
# loader bench/load.sh uses too) and reused while the file is newer than the generator. The servers are started as CI starts them
# (scripts/test-servers.sh, under /tmp/kwz-servers.lock, which the test suite also takes)
# and stopped at the end; --servers DIR uses servers already started with
# `scripts/test-servers.sh start DIR` instead (its env), and leaves them running. Build first:
# scripts/build.sh.
#
# The checks, the first page and the page painted (page-paint) run at least 201 times;
# stmt-check, whose figure is already a thousand checks (ms per 1,000), RUNS times. The
# start-up items run once per engine, at the first size, with at least 21 starts each:
# offscreen (against an empty window, and against one with a line of text: startup-text),
# and on the xcb platform on an Xvfb of the run's own when Xvfb is installed.
# The csv item (and csv-fetch, the same against Qt's driver fetching alone, not run unless
# named) exports SIZE CT-e documents (the demo's and SIZE more, bench/make-large-ctes.sh
# into build-db/ctes-N.sqlite), and first-page opens the KWZ360 report's preview on its first
# page over the same documents (first-page-rows: its rows without the window; page-paint: the
# page alone painted on a widget, against a bare QWidget drawing the same strings); the other items
# work on registers of SIZE customers. tab-check, dialog-end and preview-first-page time the
# real client (kwz-client with a scenario of their own, its --step-times marks; bench/ClientItems.h):
# Tab out of a customer field with its check against Tab out of a date field, End in the lookup
# dialog against Qt's driver reading the list to its end, and Visualizar to the preview's first
# page painted against first-page's bare side. The lookup dialog's items (sort-first, sort-pause,
# sort-scroll-pause, clear-pause, end-pause) and search-reconnect run only when named.
# --items runs only the items named (start-up ones included). list-end-libpq (the list to its
# end against libpq alone streaming the rows) runs on PostgreSQL only. stmt-check and
# stmt-list-end time the data layer's reader alone (no query, model or window) against the
# engine's own prepared statement and read loop (sqlite3, libpq; on Firebird its C API for
# the check, Qt's driver for the list: bench/StatementWorkItem.h).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/.." && pwd)"
bench="$top/build/bin/kwz_bench"
engines=sqlite
sizes=1e4,1e5,1e6
runs=7
items="check-number check-code list-first list-end list-end-values search-far search-same list-end-libpq csv first-page first-page-rows page-paint tab-check dialog-end preview-first-page stmt-check stmt-list-end"
named=""
given_servers=""
while [ "$#" -gt 0 ]; do
  case "$1" in
    --engines) engines=$2; shift 2 ;;
    --sizes) sizes=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    --items) named=" ${2//,/ } "; shift 2 ;;
    --servers) given_servers=$2; shift 2 ;;
    -h|--help) sed -n '2,/^set -euo/{/^#/p}' "$0"; exit 0 ;;
    *) echo "run.sh: unknown option $1" >&2; exit 2 ;;
  esac
done
[ -x "$bench" ] || { echo "run.sh: $bench is missing (scripts/build.sh builds it)" >&2; exit 2; }

number() { awk -v s="$1" 'BEGIN { split(tolower(s), p, "e"); n = p[1]; if (p[2] != "") n *= 10 ^ p[2]; printf "%d", n }'; }
start_items="startup startup-text"
# Only the items named, when --items names some.
only_named() { local i out=""; for i in $1; do [[ -z "$named" || "$named" == *" $i "* ]] && out+="${out:+ }$i"; done; echo "$out"; }
items=$(only_named "$items")
# csv-fetch only tells the driver's share from the writer's: run when named; so are the lookup
# dialog's pauses of the window (sort-pause, sort-scroll-pause, clear-pause, end-pause;
# bench/ListViewWorkItem.h)
# and search-reconnect, the list's reading connection opened again (servers only).
for extra in csv-fetch sort-first sort-pause sort-scroll-pause clear-pause end-pause search-reconnect; do
  [[ "$named" != *" $extra "* ]] || items+=" $extra"
done
start_runs=$(( runs < 21 ? 21 : runs ))
# A check or a first page takes tens of microseconds to a millisecond, where a median of a few
# runs is one scheduling hiccup of the shared machine: those items run at least 201 times.
quick_runs=$(( runs < 201 ? 201 : runs ))

register() {  # size -> SQLite file with the demo's rows and N more of each register
  local n=$1 file="$top/build-db/register-$1.sqlite"
  if [ ! -s "$file" ] || [ "$here/make-large-register.sh" -nt "$file" ]; then
    "$here/make-large-register.sh" "$n" "$file" >&2
  fi
  echo "$file"
}

documents() {  # size -> SQLite file with the demo's rows and N more CT-e documents
  local n=$1 file="$top/build-db/ctes-$1.sqlite"
  if [ ! -s "$file" ] || [ "$here/make-large-ctes.sh" -nt "$file" ]; then
    "$here/make-large-ctes.sh" "$n" "$file" >&2
  fi
  echo "$file"
}

row() {  # item size engine url [runs]
  local c b
  c=$("$bench" "$1" client "$4" "${5:-$runs}")
  b=$("$bench" "$1" bare "$4" "${5:-$runs}")
  awk -v item="$1" -v size="$2" -v engine="$3" -v c="$c" -v b="$b" 'BEGIN {
    split(c, cc, " "); split(b, bb, " ");
    ratio = bb[1] > 0 ? cc[1] / bb[1] : 0;
    printf "| %-18s | %9s | %-10s | %12.3f | %12.3f | %6.2f | %10.1f | %8.1f |\n", item, size, engine, cc[1], bb[1], ratio, cc[2], bb[2] }'
}

header() {
  echo "| work item          |      size | engine     |    client ms |      bare ms |  ratio | client MiB | bare MiB |"
  echo "|--------------------|----------:|------------|-------------:|-------------:|-------:|-----------:|---------:|"
}

servers=""
xvfb=""
cleanup() {
  if [ -n "$servers" ]; then "$top/scripts/test-servers.sh" stop "$servers" >/dev/null 2>&1 || true; rm -rf "$servers"; fi
  if [ -n "$xvfb" ]; then kill "$xvfb" 2>/dev/null || true; fi
}
trap cleanup EXIT

run_all() {
  header
  local size n file docs url others first=1
  for size in ${sizes//,/ }; do
    n=$(number "$size")
    # A run of the documents' items alone on SQLite needs no register.
    file=""
    others=${items//csv-fetch/}
    others=${others//csv/}
    others=${others//preview-first-page/}
    others=${others//first-page-rows/}
    others=${others//page-paint/}
    others=${others//first-page/}
    if [ -n "${others// /}" ] || [ -n "$start_items" ] || [ "$engines" != sqlite ]; then file=$(register "$n"); fi
    # The servers get the documents beside the registers, when an item of the documents runs.
    docs=$file
    if [[ " $items " == *" csv "* || " $items " == *" csv-fetch "* || " $items " == *" first-page "* || " $items " == *" first-page-rows "* || " $items " == *" page-paint "* ||
          " $items " == *" preview-first-page "* ]]; then
      docs=$(documents "$n")
    fi
    for engine in ${engines//,/ }; do
      case "$engine" in
        sqlite) url=$file ;;
        postgresql)
          PGHOST=$KWZ_TEST_PG_HOST PGPORT=$KWZ_TEST_PG_PORT PGUSER=$KWZ_TEST_PG_ADMIN_USER \
            PGPASSWORD=$KWZ_TEST_PG_ADMIN_PASSWORD PGDATABASE=postgres \
            "$here/load-large-register.sh" postgresql "kwz_bench_$n" "$file" "$docs" >&2
          url="postgresql://kwz_leitor@$KWZ_TEST_PG_HOST:$KWZ_TEST_PG_PORT/kwz_bench_$n"
          ;;
        firebird)
          KWZ_FB_HOST=$KWZ_TEST_FB_HOST KWZ_FB_PORT=$KWZ_TEST_FB_PORT ISC_USER=$KWZ_TEST_FB_ADMIN_USER \
            ISC_PASSWORD=$KWZ_TEST_FB_ADMIN_PASSWORD \
            "$here/load-large-register.sh" firebird "$KWZ_TEST_FB_DATA_DIR/kwz_bench_$n.fdb" "$file" "$docs" >&2
          url="firebird://KWZ_LEITOR@$KWZ_TEST_FB_HOST:$KWZ_TEST_FB_PORT$KWZ_TEST_FB_DATA_DIR/kwz_bench_$n.fdb"
          ;;
        *) echo "run.sh: unknown engine $engine" >&2; exit 2 ;;
      esac
      for item in $items; do
        case "$item" in
          page-paint)
            if [ "$engine" = sqlite ]; then row "$item" "$size" "$engine" "$docs" "$quick_runs"; else row "$item" "$size" "$engine" "$url" "$quick_runs"; fi
            ;;
          csv|csv-fetch|first-page|first-page-rows)
            if [ "$engine" = sqlite ]; then row "$item" "$size" "$engine" "$docs"; else row "$item" "$size" "$engine" "$url"; fi
            ;;
          preview-first-page)
            if [ "$engine" = sqlite ]; then row "$item" "$size" "$engine" "$docs" "$quick_runs"; else row "$item" "$size" "$engine" "$url" "$quick_runs"; fi
            ;;
          tab-check) row "$item" "$size" "$engine" "$url" "$quick_runs" ;;
          list-end-libpq)
            if [ "$engine" = postgresql ]; then row "$item" "$size" "$engine" "$url"
            else echo "run.sh: $item runs on PostgreSQL only, not on $engine" >&2; fi
            ;;
          search-reconnect)
            if [ "$engine" != sqlite ]; then row "$item" "$size" "$engine" "$url" "$start_runs"
            else echo "run.sh: $item runs on the servers only, not on $engine" >&2; fi
            ;;
          check-number|check-code|list-first) row "$item" "$size" "$engine" "$url" "$quick_runs" ;;
          *) row "$item" "$size" "$engine" "$url" ;;
        esac
      done
      if [ "$first" = 1 ]; then
        for item in $start_items; do
          row "$item" "$size" "$engine" "$url" "$start_runs"
        done
      fi
    done
    first=0
  done
}

# An X server of the run's own for the xcb start-up: the display it chose comes back on a pipe.
if command -v Xvfb >/dev/null; then
  fifo=$(mktemp -u /tmp/kwz-bench-xvfb-XXXXXX)
  mkfifo "$fifo"
  Xvfb -displayfd 7 -nolisten tcp -screen 0 1280x1024x24 7>"$fifo" 2>/dev/null &
  xvfb=$!
  read -r -t 20 display <"$fifo" || display=""
  rm -f "$fifo"
  if [ -n "$display" ]; then
    export DISPLAY=":$display"
    start_items="startup startup-text startup-xcb"
  fi
fi
start_items=$(only_named "$start_items")

if [ -n "$given_servers" ]; then
  [ -r "$given_servers/env" ] || { echo "run.sh: $given_servers/env is missing (scripts/test-servers.sh start $given_servers)" >&2; exit 2; }
  # shellcheck disable=SC1091
  . "$given_servers/env"
  export KWZ_DB_PASSWORD=$KWZ_TEST_READER_PASSWORD
elif [[ ",$engines," == *,postgresql,* || ",$engines," == *,firebird,* ]]; then
  exec 9>/tmp/kwz-servers.lock
  flock 9
  servers=$(mktemp -d /tmp/kwz-bench-servers-XXXXXX)
  "$top/scripts/test-servers.sh" start "$servers" >&2
  # shellcheck disable=SC1091
  . "$servers/env"
  export KWZ_DB_PASSWORD=$KWZ_TEST_READER_PASSWORD
fi
run_all
