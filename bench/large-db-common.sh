# Shared start of the scripts that build large SQLite databases (make-large-*.sh); sourced,
# not run. large_db_start DEFAULT_FILE ARGS... reads [N] [OUT.sqlite] [--append] (and -h),
# sets N, OUT, top and start_time, and makes OUT anew from the schema and the demo data, or
# with --append checks that it exists.
large_db_start() {
  local default_file=$1
  shift
  append=0
  local args=()
  for a in "$@"; do
    case "$a" in
      --append) append=1 ;;
      -h|--help) sed -n '2,/^set -euo/{/^#/p}' "$0"; exit 0 ;;
      *) args+=("$a") ;;
    esac
  done
  N=${args[0]:-1000000}
  top=$(cd "$(dirname "$0")/.." && pwd)
  OUT=${args[1]:-$top/build-db/$default_file}

  case "$N" in (*[!0-9]*|'') echo "N must be a whole number: $N" >&2; exit 2 ;; esac
  command -v sqlite3 >/dev/null || { echo "sqlite3 is not installed" >&2; exit 2; }

  start_time=$(date +%s.%N)
  mkdir -p "$(dirname "$OUT")"
  if [ "$append" = 0 ]; then
    rm -f "$OUT" "$OUT-journal" "$OUT-wal" "$OUT-shm"
    sqlite3 "$OUT" < "$top/db/schema-sqlite.sql"
    sqlite3 "$OUT" < "$top/db/demo-sqlite.sql"
  elif [ ! -f "$OUT" ]; then
    echo "--append: $OUT does not exist" >&2; exit 2
  fi
}
