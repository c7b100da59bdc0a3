#!/usr/bin/env bash
# Copies the large registers of a SQLite database made by bench/make-large-register.sh into
# a fresh PostgreSQL or Firebird database, so that the three engines are measured on the
# same rows.
#
#   bench/load-large-register.sh postgresql DBNAME [LARGE.sqlite]
#   bench/load-large-register.sh firebird PATH [LARGE.sqlite]
#
# LARGE defaults to build-db/large-register.sqlite. The database is made by db/load.sh with
# the demo data (so it takes the same server settings and makes the same read-only user),
# then the customers and suppliers that the SQLite file has beyond the demo's are added:
# PostgreSQL through COPY, Firebird through isql in blocks of 200 rows (one EXECUTE BLOCK
# each), as both take many rows at once far faster than one statement each. The indexes
# then get fresh statistics.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/.." && pwd)"
die() { echo "load-large-register.sh: $*" >&2; exit 1; }

[ "$#" -ge 2 ] || die "usage: $0 postgresql DBNAME | firebird PATH  [LARGE.sqlite]"
engine=$1
target=$2
large="${3:-$top/build-db/large-register.sqlite}"
[ -r "$large" ] || die "cannot read $large (bench/make-large-register.sh makes it)"
command -v sqlite3 >/dev/null || die "sqlite3 is not installed"

# The demo's registers end at these codes (its rows are numbered from 1 without gaps); the
# large file's rows beyond them are added.
demo_customers=$(printf '%021d' "$(grep -c '^INSERT INTO CLIENTE ' "$top/db/demo-sqlite.sql")")
demo_suppliers=$(printf '%021d' "$(grep -c '^INSERT INTO FORNECEDOR ' "$top/db/demo-sqlite.sql")")

extra() {  # table key last-demo-key
  sqlite3 -bail "$large" "SELECT * FROM $1 WHERE $2 > '$3' ORDER BY $2"
}

start=$(date +%s%N)
"$top/db/load.sh" "$engine" "$target"
case "$engine" in
  postgresql)
    for entry in "CLIENTE CDCLIENTE $demo_customers" "FORNECEDOR CDFORNECED $demo_suppliers"; do
      set -- $entry
      sqlite3 -bail -csv "$large" "SELECT * FROM $1 WHERE $2 > '$3' ORDER BY $2" \
        | psql -X -q -v ON_ERROR_STOP=1 -d "$target" -c "\\copy $1 FROM STDIN WITH (FORMAT csv)"
    done
    psql -X -q -v ON_ERROR_STOP=1 -d "$target" -c "VACUUM ANALYZE CLIENTE" -c "VACUUM ANALYZE FORNECEDOR"
    ;;
  firebird)
    if [[ "$target" == /* ]]; then
      conn="${KWZ_FB_HOST:-localhost}/${KWZ_FB_PORT:-3050}:$target"
    else
      conn="$target"
    fi
    for entry in "CLIENTE CDCLIENTE $demo_customers" "FORNECEDOR CDFORNECED $demo_suppliers"; do
      set -- $entry
      # sqlite3's insert mode writes one INSERT a line, its texts quoted as SQL wants them.
      sqlite3 -bail "$large" ".mode insert $1" "SELECT * FROM $1 WHERE $2 > '$3' ORDER BY $2" \
        | awk 'BEGIN { print "SET TERM ^ ;" }
               NR % 200 == 1 { print "EXECUTE BLOCK AS BEGIN" }
               { print }
               NR % 200 == 0 { print "END^"; print "COMMIT^" }
               END { if (NR % 200 != 0) { print "END^"; print "COMMIT^" } print "SET TERM ; ^" }' \
        | isql-fb -q -bail -ch UTF8 -user "${ISC_USER:-SYSDBA}" "$conn" >/dev/null
    done
    printf "SET STATISTICS INDEX IX_CLIENTE_NRINSJURCLIE;\nSET STATISTICS INDEX IX_FORNECEDOR_NRINSJURFORN;\nCOMMIT;\n" \
      | isql-fb -q -bail -ch UTF8 -user "${ISC_USER:-SYSDBA}" "$conn"
    ;;
  *) die "the engine is postgresql or firebird (SQLite: bench/make-large-register.sh)" ;;
esac
elapsed=$(( ($(date +%s%N) - start) / 100000000 ))
echo "$engine $target: loaded from $large in $((elapsed / 10)).$((elapsed % 10)) s"
