#!/usr/bin/env bash
# A fresh test database on the engine under test, from the engine's schema and the given
# fixture files; prints the --database value with which the client reads it as the
# read-only user. The client's password for it is KWZ_TEST_READER_PASSWORD.
#
#   tests/make-test-db.sh NAME WORK_DIR [fixture.sql...]
#
# KWZ_TEST_ENGINE picks the engine: sqlite (the default; WORK_DIR/NAME.sqlite), postgresql
# (database kwz_t_NAME) or firebird (KWZ_TEST_FB_DATA_DIR/kwz_t_NAME.fdb); NAME is folded to
# letters, digits and "_". The server settings are those of scripts/test-servers.sh's env
# file. Without fixture files the database holds the schema alone.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
load="$here/../db/load.sh"
die() { echo "make-test-db.sh: $*" >&2; exit 1; }
need() { [ -n "${!1:-}" ] || die "$1 is not set (source the env file of scripts/test-servers.sh)"; }

[ "$#" -ge 2 ] || die "usage: $0 NAME WORK_DIR [fixture.sql...]"
name="$(printf '%s' "$1" | tr '[:upper:]' '[:lower:]' | tr -c 'a-z0-9_' '_')"
work_dir=$2
shift 2
# load.sh loads the demo data when it is given no file; an empty fixture list means none.
[ "$#" -gt 0 ] || set -- /dev/null

# The reader already exists (test-servers.sh made it with the demo databases): the loads
# only grant, so that many of them can run at once.
unset KWZ_READER_PASSWORD
case "${KWZ_TEST_ENGINE:-sqlite}" in
  sqlite)
    mkdir -p "$work_dir"
    "$load" sqlite "$work_dir/$name.sqlite" "$@"
    echo "$(cd "$work_dir" && pwd)/$name.sqlite"
    ;;
  postgresql)
    for v in KWZ_TEST_PG_HOST KWZ_TEST_PG_PORT KWZ_TEST_PG_ADMIN_USER KWZ_TEST_PG_ADMIN_PASSWORD; do need $v; done
    PGHOST=$KWZ_TEST_PG_HOST PGPORT=$KWZ_TEST_PG_PORT PGUSER=$KWZ_TEST_PG_ADMIN_USER \
      PGPASSWORD=$KWZ_TEST_PG_ADMIN_PASSWORD PGDATABASE=postgres "$load" postgresql "kwz_t_$name" "$@"
    echo "postgresql://kwz_leitor@$KWZ_TEST_PG_HOST:$KWZ_TEST_PG_PORT/kwz_t_$name"
    ;;
  firebird)
    for v in KWZ_TEST_FB_HOST KWZ_TEST_FB_PORT KWZ_TEST_FB_ADMIN_USER KWZ_TEST_FB_ADMIN_PASSWORD KWZ_TEST_FB_DATA_DIR; do
      need $v
    done
    path="$KWZ_TEST_FB_DATA_DIR/kwz_t_$name.fdb"
    KWZ_FB_HOST=$KWZ_TEST_FB_HOST KWZ_FB_PORT=$KWZ_TEST_FB_PORT ISC_USER=$KWZ_TEST_FB_ADMIN_USER \
      ISC_PASSWORD=$KWZ_TEST_FB_ADMIN_PASSWORD "$load" firebird "$path" "$@"
    echo "firebird://KWZ_LEITOR@$KWZ_TEST_FB_HOST:$KWZ_TEST_FB_PORT$path"
    ;;
  *) die "KWZ_TEST_ENGINE must be sqlite, postgresql or firebird, not ${KWZ_TEST_ENGINE}" ;;
esac
