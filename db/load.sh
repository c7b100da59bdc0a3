#!/usr/bin/env bash
# Creates a fresh client database on one engine from that engine's schema and the given data
# files (the demo data when none is given), and the read-only user that the client connects
# as where the engine needs one.
#
#   db/load.sh sqlite FILE [data.sql...]
#   db/load.sh postgresql DBNAME [data.sql...]
#   db/load.sh firebird PATH [data.sql...]       PATH on the server, or HOST[/PORT]:PATH
#
# Data files are plain INSERT statements, one a line, ending with ";" (docs/database.md);
# lines that only begin or end a transaction are left out, since each load is one
# transaction of its own (SQLite, PostgreSQL) or one isql session that commits at its end.
# A database of that name or file is dropped first.
#
# Servers and users (the loader's own, never the client's):
#   PostgreSQL  libpq's PGHOST, PGPORT, PGUSER, PGPASSWORD: a user that may create databases
#               and roles. The database is created in UTF8 with the C collation, so that
#               texts sort by code point as in the embedded engine.
#   Firebird    KWZ_FB_HOST (localhost), KWZ_FB_PORT (3050), ISC_USER (SYSDBA), ISC_PASSWORD.
#               The database is created with the character set WIN1252, page size 16384;
#               isql talks UTF8 and the server converts.
#   The reader  KWZ_READER_USER (KWZ_LEITOR) and KWZ_READER_PASSWORD. PostgreSQL: a login
#               role with SELECT on every table, whose sessions default to read-only
#               transactions, with time limits and without the functions that reach other
#               sessions (docs/servers.md). Firebird: a user with SELECT on every table and no other
#               grant; this is what keeps the client's Firebird connection read only. With
#               KWZ_READER_PASSWORD the user is created or given that password; without it,
#               an existing user keeps its password (and a missing one is an error).
#               SQLite needs no user: the client opens the file read-only.
# No password is printed, not even in an error.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
reader="${KWZ_READER_USER:-KWZ_LEITOR}"
reader_password="${KWZ_READER_PASSWORD:-}"

die() { echo "load.sh: $*" >&2; exit 1; }
usage() { die "usage: $0 sqlite FILE | postgresql DBNAME | firebird PATH  [data.sql...]"; }

# Replaces every password we know of in a text that is about to be shown.
scrub() {
  local text=$1 secret
  for secret in "$reader_password" "${PGPASSWORD:-}" "${ISC_PASSWORD:-}"; do
    [ -n "$secret" ] && text="${text//"$secret"/********}"
  done
  printf '%s\n' "$text"
}

# The data files as one stream, without their own transaction lines and comments.
data_stream() {
  local f
  for f in "$@"; do
    [ -r "$f" ] || die "cannot read $f"
    grep -v -i -E '^[[:space:]]*((BEGIN|END)([[:space:]]+TRANSACTION)?|COMMIT)[[:space:]]*;[[:space:]]*$' "$f" \
      | grep -v -E '^[[:space:]]*--' || true
  done
}

# Doubles the quotes of a text for an SQL literal.
sql_quote() { printf "'%s'" "${1//\'/\'\'}"; }

tables_of() { sed -n -E 's/^CREATE TABLE ([A-Za-z_][A-Za-z0-9_]*).*/\1/p' "$1"; }

load_sqlite() {
  local file=$1; shift
  command -v sqlite3 >/dev/null || die "sqlite3 is not installed"
  local tmp
  tmp="$(mktemp "$(dirname "$file")/.load-XXXXXX.sqlite")"
  trap 'rm -f "$tmp"' EXIT
  { echo "BEGIN;"; cat "$here/schema-sqlite.sql"; data_stream "$@"; echo "COMMIT;"; } \
    | sqlite3 -bail "$tmp" >/dev/null || die "the load into $file failed"
  mv -f "$tmp" "$file"
  trap - EXIT
}

load_postgresql() {
  local db=$1; shift
  command -v psql >/dev/null || die "psql is not installed (postgresql-client-15)"
  [[ "$db" =~ ^[A-Za-z_][A-Za-z0-9_]*$ ]] || die "database names are letters, digits and _: $db"
  [[ "$reader" =~ ^[A-Za-z_][A-Za-z0-9_]*$ ]] || die "user names are letters, digits and _: $reader"
  local role
  role="$(printf '%s' "$reader" | tr '[:upper:]' '[:lower:]')"
  local out
  out="$(dropdb --if-exists --force "$db" 2>&1)" || die "$(scrub "$out")"
  out="$(createdb -E UTF8 -T template0 --locale=C "$db" 2>&1)" || die "$(scrub "$out")"
  out="$({ cat "$here/schema-postgresql.sql"; data_stream "$@"; } \
           | psql -X -q -v ON_ERROR_STOP=1 --single-transaction -d "$db" 2>&1 >/dev/null)" \
    || die "the load into $db failed: $(scrub "$out")"

  # The role belongs to the cluster, the grants to this database. The password goes in a
  # psql variable from the environment, so that it is neither on a command line nor echoed.
  # Role statements run only when there is something to change: tests load many databases
  # at once, and two sessions that alter the same role at the same time fail.
  local exists
  exists="$(psql -X -A -t -v ON_ERROR_STOP=1 -d "$db" \
              -c "SELECT count(*) FROM pg_roles WHERE rolname = '$role'" 2>&1)" || die "$(scrub "$exists")"
  if [ "$exists" = 0 ] && [ -z "$reader_password" ]; then
    die "the role $role does not exist: set KWZ_READER_PASSWORD to create it"
  fi
  # What every role may run by default and a reader must not (docs/servers.md): ending or
  # cancelling the other sessions of its role, waiting on purpose, large objects, settings
  # changed from inside a query (set_config would lift the role's statement_timeout), and
  # the file functions that a grant could open. Function privileges belong to the database,
  # so other databases of the cluster keep PostgreSQL's defaults; the loader must own the
  # functions (a superuser).
  local pg_revokes
  pg_revokes="$(cat <<'SQL'
DO $revoke$
DECLARE f regprocedure;
BEGIN
  FOR f IN
    SELECT p.oid::regprocedure FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace
    WHERE n.nspname = 'pg_catalog'
      AND (p.proname IN ('pg_terminate_backend', 'pg_cancel_backend', 'pg_sleep', 'pg_sleep_for',
                         'pg_sleep_until', 'pg_advisory_lock', 'pg_advisory_lock_shared',
                         'pg_advisory_xact_lock', 'pg_advisory_xact_lock_shared', 'set_config',
                         'pg_read_file', 'pg_read_binary_file', 'pg_ls_dir', 'pg_stat_file',
                         'pg_notify', 'pg_reload_conf', 'pg_rotate_logfile', 'pg_switch_wal',
                         'loread', 'lowrite', 'dblink', 'dblink_exec')
           OR p.proname LIKE 'lo\_%' OR p.proname LIKE 'pg\_ls\_%')
  LOOP
    EXECUTE format('REVOKE EXECUTE ON FUNCTION %s FROM PUBLIC', f);
  END LOOP;
END
$revoke$;
SQL
)"
  out="$(KWZ_LOAD_SECRET="$reader_password" psql -X -q -v ON_ERROR_STOP=1 -d "$db" 2>&1 >/dev/null <<EOF
\\getenv secret KWZ_LOAD_SECRET
$( [ "$exists" = 0 ] && echo "CREATE ROLE $role LOGIN;" )
$( [ -n "$reader_password" ] && echo "ALTER ROLE $role LOGIN PASSWORD :'secret';" )
$( [ -n "$reader_password" ] && echo "ALTER ROLE $role SET default_transaction_read_only = on;" )
$( [ -n "$reader_password" ] && echo "ALTER ROLE $role SET statement_timeout = '5min';" )
$( [ -n "$reader_password" ] && echo "ALTER ROLE $role SET idle_in_transaction_session_timeout = '30min';" )
GRANT CONNECT ON DATABASE $db TO $role;
GRANT USAGE ON SCHEMA public TO $role;
GRANT SELECT ON ALL TABLES IN SCHEMA public TO $role;
$pg_revokes
EOF
  )" || die "the read-only role $role could not be set up: $(scrub "$out")"
}

# isql with the loader's user; the password stays in the environment (ISC_PASSWORD).
fb_isql() { isql-fb -q -bail -ch UTF8 -user "${ISC_USER:-SYSDBA}" "$@"; }

load_firebird() {
  local target=$1; shift
  command -v isql-fb >/dev/null || die "isql-fb is not installed (firebird3.0-utils)"
  local conn
  if [[ "$target" == /* ]]; then
    conn="${KWZ_FB_HOST:-localhost}/${KWZ_FB_PORT:-3050}:$target"
  else
    conn="$target"
  fi
  [[ "$reader" =~ ^[A-Za-z_][A-Za-z0-9_]*$ ]] || die "user names are letters, digits and _: $reader"
  local out
  # A database left by an earlier load is dropped; when there is none, the connect fails.
  out="$(printf "CONNECT %s;\nDROP DATABASE;\n" "$(sql_quote "$conn")" | fb_isql 2>&1)" || true
  out="$(printf "CREATE DATABASE %s PAGE_SIZE 16384 DEFAULT CHARACTER SET WIN1252;\n" "$(sql_quote "$conn")" \
           | fb_isql 2>&1)" || die "could not create $conn: $(scrub "$out")"
  # Firebird compares texts as padded with blanks ('1 ' = '1'), where SQLite and PostgreSQL
  # do not; the screen compares typed codes exactly. A default collation without padding,
  # made before the tables, gives every text column the same comparison as elsewhere.
  out="$(fb_isql "$conn" 2>&1 <<'EOF'
CREATE COLLATION WIN1252_NOPAD FOR WIN1252 FROM WIN1252 NO PAD;
ALTER CHARACTER SET WIN1252 SET DEFAULT COLLATION WIN1252_NOPAD;
COMMIT;
EOF
  )" || die "could not set the default collation of $conn: $(scrub "$out")"
  out="$(fb_isql -i "$here/schema-firebird.sql" "$conn" 2>&1)" || die "the schema load failed: $(scrub "$out")"
  out="$({ data_stream "$@"; echo "COMMIT;"; } | fb_isql "$conn" 2>&1)" \
    || die "the data load into $conn failed: $(scrub "$out")"

  # Users belong to the server's security database, grants to this database.
  local exists
  exists="$(printf "SET HEADING OFF;\nSELECT COUNT(*) FROM SEC\$USERS WHERE SEC\$USER_NAME = '%s';\n" \
              "${reader^^}" | fb_isql "$conn" 2>&1)" || die "$(scrub "$exists")"
  exists="$(echo "$exists" | tr -d '[:space:]')"
  if [ "$exists" = 0 ] && [ -z "$reader_password" ]; then
    die "the user ${reader^^} does not exist: set KWZ_READER_PASSWORD to create it"
  fi
  out="$({
    [ -n "$reader_password" ] && echo "CREATE OR ALTER USER $reader PASSWORD $(sql_quote "$reader_password");"
    local t
    for t in $(tables_of "$here/schema-firebird.sql"); do
      echo "GRANT SELECT ON $t TO USER $reader;"
    done
    echo "COMMIT;"
  } | fb_isql "$conn" 2>&1)" || die "the read-only user ${reader^^} could not be set up: $(scrub "$out")"
}

[ "$#" -ge 2 ] || usage
engine=$1
target=$2
shift 2
case "$engine" in
  sqlite) [ "$#" -gt 0 ] || set -- "$here/demo-sqlite.sql"; load_sqlite "$target" "$@" ;;
  postgresql) [ "$#" -gt 0 ] || set -- "$here/demo-sqlite.sql"; load_postgresql "$target" "$@" ;;
  firebird) [ "$#" -gt 0 ] || set -- "$here/demo-firebird.sql"; load_firebird "$target" "$@" ;;
  *) usage ;;
esac
