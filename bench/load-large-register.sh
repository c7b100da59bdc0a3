#!/usr/bin/env bash
# Copies the large registers and CT-e documents of SQLite databases made by
# bench/make-large-register.sh and bench/make-large-ctes.sh into a fresh PostgreSQL or
# Firebird database, so that the three engines are measured on the same rows. bench/run.sh
# and bench/load.sh load their servers through it.
#
#   bench/load-large-register.sh postgresql DBNAME [LARGE.sqlite [DOCUMENTS.sqlite]]
#   bench/load-large-register.sh firebird PATH [LARGE.sqlite [DOCUMENTS.sqlite]]
#
# LARGE defaults to build-db/large-register.sqlite; DOCUMENTS to LARGE itself (a file that
# make-large-ctes.sh --append filled). The database is made by db/load.sh with the demo data
# (so it takes the same server settings and makes the same read-only user; KWZ_READER_PASSWORD
# passes through), then what the files hold beyond the demo's rows is added: the customers
# and suppliers of LARGE and the documents of DOCUMENTS (none when it has only the demo's).
# PostgreSQL through COPY; Firebird through isql in blocks of 200 rows (one EXECUTE BLOCK
# each, a commit every 20,000), the tables side by side, as both take many rows at once far
# faster than one statement each. The indexes then get fresh statistics.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/.." && pwd)"
die() { echo "load-large-register.sh: $*" >&2; exit 1; }

[ "$#" -ge 2 ] || die "usage: $0 postgresql DBNAME | firebird PATH  [LARGE.sqlite [DOCUMENTS.sqlite]]"
engine=$1
target=$2
large="${3:-$top/build-db/large-register.sqlite}"
documents="${4:-$large}"
[ -r "$large" ] || die "cannot read $large (bench/make-large-register.sh makes it)"
[ -r "$documents" ] || die "cannot read $documents (bench/make-large-ctes.sh makes it)"
command -v sqlite3 >/dev/null || die "sqlite3 is not installed"

# The demo's registers end at these codes (its rows are numbered from 1 without gaps), and
# its documents at this number; the files' rows beyond them are added.
demo_customers=$(printf '%021d' "$(grep -c '^INSERT INTO CLIENTE ' "$top/db/demo-sqlite.sql")")
demo_suppliers=$(printf '%021d' "$(grep -c '^INSERT INTO FORNECEDOR ' "$top/db/demo-sqlite.sql")")
demo_documents=$(cat "$top/db/schema-sqlite.sql" "$top/db/demo-sqlite.sql" - <<<"SELECT MAX(NRCONHEC) FROM CONHECTRANSP;" \
  | sqlite3 -bail :memory: | tail -1)

# file table key last-demo-key: one load of the table's rows beyond the demo's, in the order
# of the key.
copies=("$large|CLIENTE|CDCLIENTE|'$demo_customers'"
        "$large|FORNECEDOR|CDFORNECED|'$demo_suppliers'"
        "$documents|CONHECTRANSP|NRCONHEC|$demo_documents")

start=$(date +%s%N)
"$top/db/load.sh" "$engine" "$target"
case "$engine" in
  postgresql)
    pg() { psql -X -q -v ON_ERROR_STOP=1 -d "$target" "$@"; }
    for entry in "${copies[@]}"; do
      IFS='|' read -r file table key last <<<"$entry"
      sqlite3 -bail -csv "$file" "SELECT * FROM $table WHERE $key > $last ORDER BY $key" \
        | pg -c "\\copy $table FROM STDIN WITH (FORMAT csv)"
    done
    pg -c "VACUUM ANALYZE CLIENTE" -c "VACUUM ANALYZE FORNECEDOR" -c "VACUUM ANALYZE CONHECTRANSP"
    ;;
  firebird)
    if [[ "$target" == /* ]]; then
      conn="${KWZ_FB_HOST:-localhost}/${KWZ_FB_PORT:-3050}:$target"
    else
      conn="$target"
    fi
    fb() { isql-fb -q -bail -ch UTF8 -user "${ISC_USER:-SYSDBA}" "$conn" "$@"; }
    # While the rows go in, the database writes its pages without waiting for the disk
    # (forced writes off, as gbak restores), and the indexes that no constraint owns are
    # inactive: each is built once at the end, by a sort, instead of taking every row's key
    # in turn (at 10^7 rows a random insert into an index far larger than the page cache).
    # Both are put back before the loader ends; a load that fails leaves a database to drop.
    gfix -user "${ISC_USER:-SYSDBA}" -write async "$conn"
    tables=""
    for entry in "${copies[@]}"; do IFS='|' read -r _ table _ _ <<<"$entry"; tables+="${tables:+, }'$table'"; done
    indexes=$(printf '%s\n' "SET HEADING OFF;" \
      "SELECT TRIM(I.RDB\$INDEX_NAME) FROM RDB\$INDICES I WHERE I.RDB\$RELATION_NAME IN ($tables)
          AND COALESCE(I.RDB\$SYSTEM_FLAG, 0) = 0 AND COALESCE(I.RDB\$INDEX_INACTIVE, 0) = 0
          AND NOT EXISTS (SELECT 1 FROM RDB\$RELATION_CONSTRAINTS C WHERE C.RDB\$INDEX_NAME = I.RDB\$INDEX_NAME);" \
      | fb | tr -s ' \n' '\n' | grep -v '^$' || true)
    index_state() {  # ACTIVE|INACTIVE
      local i
      for i in $indexes; do echo "ALTER INDEX $i $1;"; done
      echo "COMMIT;"
    }
    index_state INACTIVE | fb
    loader="$top/build/bin/firebird_bulk_load"
    [ -x "$loader" ] || die "$loader is missing (scripts/build.sh builds it)"
    host=${KWZ_FB_HOST:-localhost} port=${KWZ_FB_PORT:-3050}
    [[ "$target" == /* ]] || die "the Firebird database is given as its path on the server"
    pids=()
    for entry in "${copies[@]}"; do
      IFS='|' read -r file table key last <<<"$entry"
      "$loader" "$file" "$table" "$key" "${last//\'/}" "$host" "$port" "$target" >/dev/null &
      pids+=($!)
    done
    for pid in "${pids[@]}"; do wait "$pid" || die "loading into Firebird failed"; done
    # Activating an index builds it and gives it its statistics; the constraints' indexes
    # took their rows as they came and get fresh statistics here.
    index_state ACTIVE | fb
    printf '%s\n' "SET HEADING OFF;" \
      "SELECT 'SET STATISTICS INDEX ' || TRIM(RDB\$INDEX_NAME) || ';' FROM RDB\$INDICES
        WHERE RDB\$RELATION_NAME IN ($tables);" | fb | grep '^SET STATISTICS' | { cat; echo "COMMIT;"; } | fb
    gfix -user "${ISC_USER:-SYSDBA}" -write sync "$conn"
    ;;
  *) die "the engine is postgresql or firebird (SQLite: bench/make-large-register.sh)" ;;
esac
elapsed=$(( ($(date +%s%N) - start) / 100000000 ))
echo "$engine $target: loaded from $large and $documents in $((elapsed / 10)).$((elapsed % 10)) s"
