#!/usr/bin/env bash
# Private PostgreSQL 15 and Firebird 3 servers on the loopback interface, for the tests and
# the benchmarks. Needs root (each server runs as its own system user) and the packages of
# `scripts/install-deps.sh --servers`.
#
#   scripts/test-servers.sh start DIR              both servers; writes DIR/env
#   scripts/test-servers.sh stop DIR               both, by the process ids kept in DIR
#   scripts/test-servers.sh start-postgresql DIR   one server only (the fault tests stop and
#   scripts/test-servers.sh stop-postgresql DIR    start a server in the middle of a session)
#   scripts/test-servers.sh start-firebird DIR
#   scripts/test-servers.sh stop-firebird DIR
#
# DIR/env (readable by its owner only) holds the settings that the tests read:
#   KWZ_TEST_PG_HOST, KWZ_TEST_PG_PORT, KWZ_TEST_PG_ADMIN_USER, KWZ_TEST_PG_ADMIN_PASSWORD,
#   KWZ_TEST_FB_HOST, KWZ_TEST_FB_PORT, KWZ_TEST_FB_ADMIN_USER, KWZ_TEST_FB_ADMIN_PASSWORD,
#   KWZ_TEST_FB_DATA_DIR, KWZ_TEST_READER_PASSWORD, KWZ_TEST_PG_TLS_CA (the CA of the server's
#   TLS certificate, made here, for the name localhost), PGSSLMODE=disable, and the commands that stop and start
#   each server (KWZ_TEST_PG_STOP, KWZ_TEST_PG_START, KWZ_TEST_FB_STOP, KWZ_TEST_FB_START).
# `start` also loads the demo database on each server (PostgreSQL kwz_demo, Firebird
# DIR/fb/data/kwz_demo.fdb), which creates the read-only user KWZ_LEITOR; their addresses
# for the client are KWZ_TEST_PG_DEMO and KWZ_TEST_FB_DEMO.
# Source it, then set KWZ_TEST_ENGINE=postgresql or firebird before running ctest.
#
# Each server takes a free port of its own when first started in DIR (kept in DIR/pg/port and
# DIR/fb/port, so a restart comes back on the same one), so two runs in different folders can
# work side by side on one machine.
# PostgreSQL: a cluster of its own (initdb) in DIR/pg on 127.0.0.1, port KWZ_TEST_PG_PORT
# (a free one unless set), password authentication only; the superuser kwz_admin gets a
# random password. It runs without fsync: it holds throw-away test databases.
# Firebird: the system's server binary with a lock folder and a root folder of its own
# (DIR/fb/install: links to the system's, a copy of its intl folder, a firebird.conf that is
# the system's plus RemoteServicePort and a security database of its own, DIR/fb/security3.fdb,
# a copy of the system's: two servers on one security database fail each other's logins), on 127.0.0.1, port KWZ_TEST_FB_PORT (a free one unless set). Debian's
# firebird.conf binds it to localhost; the -p switch would bind every interface, so the port
# is set in the configuration. SYSDBA's password is the one that the package generated in
# /etc/firebird/3.0/SYSDBA.password. Databases go to DIR/fb/data, owned by `firebird`.
# No password is ever printed.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
pg_bin=/usr/lib/postgresql/15/bin
fb_server=/usr/sbin/firebird
# The server's own files lie under the platform's multiarch library folder.
fb_root="/usr/lib/$(gcc -print-multiarch)/firebird/3.0"
fb_security_db=/var/lib/firebird/3.0/system/security3.fdb
fb_password_file=/etc/firebird/3.0/SYSDBA.password

die() { echo "test-servers: $*" >&2; exit 1; }

random_password() { head -c 24 /dev/urandom | base64 | tr -d '/+=' | head -c 24; }

port_open() { (exec 3<>"/dev/tcp/$1/$2") 2>/dev/null; }

# A port of the loopback interface that nothing listens on, from a random start, so that runs
# started at the same moment seldom try the same one.
free_port() {
  local port=$((20000 + RANDOM % 40000)) i
  for i in $(seq 1 200); do
    port_open 127.0.0.1 "$port" || { echo "$port"; return 0; }
    port=$((port + 1))
    [ "$port" -lt 60000 ] || port=20000
  done
  die "no free port found"
}

wait_port() {
  local host=$1 port=$2 pid=$3 what=$4 i
  for i in $(seq 1 100); do
    port_open "$host" "$port" && return 0
    kill -0 "$pid" 2>/dev/null || die "$what ended at start; see its log"
    sleep 0.1
  done
  die "$what does not answer on $host:$port"
}

# Stops a process by its id: a polite signal first, a kill after the given seconds.
stop_pid() {
  local pid=$1 signal=$2 seconds=$3 i
  kill -0 "$pid" 2>/dev/null || return 0
  kill "-$signal" "$pid" 2>/dev/null || true
  for i in $(seq 1 $((seconds * 10))); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  sleep 0.2
}

# The id kept must be the server's own, or stopping it by its id would miss it.
check_pid() {
  local i
  for i in $(seq 1 20); do
    [ "$(readlink "/proc/$1/exe" 2>/dev/null)" = "$2" ] && return 0
    sleep 0.05
  done
  die "process $1 is not $2"
}

as_user() { local user=$1; shift; setpriv --reuid "$user" --regid "$user" --init-groups "$@"; }

pg_port() { cat "$dir/pg/port"; }
fb_port() { cat "$dir/fb/port"; }

start_postgresql() {
  [ -x "$pg_bin/postgres" ] || die "PostgreSQL 15 is not installed (scripts/install-deps.sh --servers)"
  local port
  if [ ! -f "$dir/pg/data/PG_VERSION" ]; then
    port="${KWZ_TEST_PG_PORT:-$(free_port)}"
    port_open 127.0.0.1 "$port" && die "port $port is taken; set KWZ_TEST_PG_PORT"
    install -d -m 700 -o postgres -g postgres "$dir/pg" "$dir/pg/sock"
    echo "$port" > "$dir/pg/port"
    random_password > "$dir/pg/admin.password"
    chown postgres: "$dir/pg/admin.password"
    chmod 600 "$dir/pg/admin.password"
    as_user postgres "$pg_bin/initdb" -D "$dir/pg/data" -U kwz_admin --pwfile="$dir/pg/admin.password" \
      --auth-host=scram-sha-256 --auth-local=scram-sha-256 -E UTF8 --locale=C >"$dir/pg/initdb.log" 2>&1 \
      || die "initdb failed; see $dir/pg/initdb.log"
  fi
  port="$(pg_port)"
  if [ -f "$dir/pg/pid" ] && kill -0 "$(cat "$dir/pg/pid")" 2>/dev/null; then return 0; fi
  pg_tls
  # A session of its own and nothing inherited: a test that starts the server again must not
  # wait for it, nor may the server hold a lock or pipe of whoever started it.
  "$here/run-detached" setpriv --reuid postgres --regid postgres --init-groups "$pg_bin/postgres" -D "$dir/pg/data" \
    -h 127.0.0.1 -p "$port" -k "$dir/pg/sock" -c fsync=off -c synchronous_commit=off \
    -c full_page_writes=off -c max_connections=200 \
    -c ssl=on -c ssl_cert_file="$dir/pg/tls/server.crt" -c ssl_key_file="$dir/pg/tls/server.key" </dev/null >>"$dir/pg/server.log" 2>&1 &
  echo $! > "$dir/pg/pid"
  check_pid "$(cat "$dir/pg/pid")" "$pg_bin/postgres"
  wait_port 127.0.0.1 "$port" "$(cat "$dir/pg/pid")" "PostgreSQL"
  # Accepting connections on the port comes a moment before the end of recovery.
  local i
  for i in $(seq 1 100); do
    PGPASSWORD="$(cat "$dir/pg/admin.password")" "$pg_bin/pg_isready" -q -h 127.0.0.1 -p "$port" -U kwz_admin -d postgres && return 0
    sleep 0.1
  done
  die "PostgreSQL does not accept connections"
}

# TLS: a certificate authority of the tests' own (DIR/pg/tls/ca.crt; its key is thrown away once
# it has signed) and the server's certificate for the name localhost only, so that a client
# with sslmode=verify-full and that CA reaches localhost and is refused at 127.0.0.1. The role
# kwz_tls may connect over TLS only (the TLS test makes it); everyone else as before, and the
# env file's PGSSLMODE=disable keeps the rest of the suite and the benchmarks on plain TCP.
pg_tls() {
  local tls="$dir/pg/tls"
  if [ ! -f "$tls/server.crt" ]; then
    command -v openssl >/dev/null || die "openssl is not installed (scripts/install-deps.sh --servers)"
    install -d -m 755 "$tls"
    openssl req -x509 -newkey rsa:2048 -nodes -days 3650 -subj "/CN=kwz test CA" \
      -keyout "$tls/ca.key" -out "$tls/ca.crt" 2>/dev/null
    openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" \
      -keyout "$tls/server.key" -out "$tls/server.csr" 2>/dev/null
    printf 'subjectAltName=DNS:localhost\n' > "$tls/server.ext"
    openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.crt" -CAkey "$tls/ca.key" -CAcreateserial \
      -days 3650 -extfile "$tls/server.ext" -out "$tls/server.crt" 2>/dev/null
    rm -f "$tls/ca.key" "$tls/server.csr" "$tls/server.ext" "$tls/ca.srl"
    chown postgres: "$tls/server.key"
    chmod 600 "$tls/server.key"
    chmod 644 "$tls/ca.crt" "$tls/server.crt"
  fi
  grep -q '^hostnossl all kwz_tls' "$dir/pg/data/pg_hba.conf" \
    || sed -i '1i hostnossl all kwz_tls all reject' "$dir/pg/data/pg_hba.conf"
}

stop_postgresql() {
  [ -f "$dir/pg/pid" ] || return 0
  # SIGINT is PostgreSQL's fast shutdown: sessions are ended, nothing is left to recover.
  stop_pid "$(cat "$dir/pg/pid")" INT 20
  rm -f "$dir/pg/pid"
}

start_firebird() {
  [ -x "$fb_server" ] || die "the Firebird 3 server is not installed (scripts/install-deps.sh --servers)"
  [ -r "$fb_password_file" ] || die "cannot read $fb_password_file (run as root)"
  [ -d "$fb_root" ] || die "no Firebird root folder at $fb_root"
  if [ -f "$dir/fb/pid" ] && kill -0 "$(cat "$dir/fb/pid")" 2>/dev/null; then return 0; fi
  install -d -m 700 -o firebird -g firebird "$dir/fb" "$dir/fb/lock" "$dir/fb/data"
  local port
  if [ ! -f "$dir/fb/port" ]; then
    port="${KWZ_TEST_FB_PORT:-$(free_port)}"
    echo "$port" > "$dir/fb/port"
  fi
  port="$(fb_port)"
  port_open 127.0.0.1 "$port" && die "port $port is taken; set KWZ_TEST_FB_PORT"
  # The server reads firebird.conf from its root folder: this one's is the system's with the
  # port set; everything else is the system's own.
  "$here/firebird-install-folder" "$fb_root" "$dir/fb/install"
  # A security database of its own too: a server holds its security database open, and a
  # second server on the same file fails every login.
  if [ ! -f "$dir/fb/security3.fdb" ]; then
    install -m 600 -o firebird -g firebird "$fb_security_db" "$dir/fb/security3.fdb"
  fi
  { cat "$fb_root/firebird.conf"; echo; echo "RemoteServicePort = $port"
    echo "SecurityDatabase = $dir/fb/security3.fdb"; } > "$dir/fb/install/firebird.conf"
  printf 'security.db = %s\n{\n\tRemoteAccess = false\n}\n' "$dir/fb/security3.fdb" > "$dir/fb/install/databases.conf"
  chmod 644 "$dir/fb/install/firebird.conf" "$dir/fb/install/databases.conf"
  ( cd "$dir/fb"
    # The root folder must be in the environment: the -e switch comes after the
    # configuration has been read.
    FIREBIRD="$dir/fb/install" "$here/run-detached" setpriv --reuid firebird --regid firebird --init-groups "$fb_server" \
      -el "$dir/fb/lock" </dev/null >>"$dir/fb/server.log" 2>&1 &
    echo $! > "$dir/fb/pid.new" )
  mv "$dir/fb/pid.new" "$dir/fb/pid"
  check_pid "$(cat "$dir/fb/pid")" "$fb_server"
  wait_port 127.0.0.1 "$port" "$(cat "$dir/fb/pid")" "Firebird"
}

stop_firebird() {
  [ -f "$dir/fb/pid" ] || return 0
  stop_pid "$(cat "$dir/fb/pid")" TERM 20
  rm -f "$dir/fb/pid"
}

write_env() {
  local fb_admin_password reader
  fb_admin_password="$(sed -n 's/^ISC_PASSWORD=//p' "$fb_password_file" | tr -d '"')"
  [ -f "$dir/reader.password" ] || { random_password > "$dir/reader.password"; chmod 600 "$dir/reader.password"; }
  reader="$(cat "$dir/reader.password")"
  umask 077
  cat > "$dir/env" <<EOF
export KWZ_TEST_PG_HOST=127.0.0.1
export KWZ_TEST_PG_PORT=$(pg_port)
export KWZ_TEST_PG_ADMIN_USER=kwz_admin
export KWZ_TEST_PG_ADMIN_PASSWORD=$(printf '%q' "$(cat "$dir/pg/admin.password")")
export KWZ_TEST_PG_STOP='$here/test-servers.sh stop-postgresql $dir'
export KWZ_TEST_PG_START='$here/test-servers.sh start-postgresql $dir'
export KWZ_TEST_FB_HOST=127.0.0.1
export KWZ_TEST_FB_PORT=$(fb_port)
export KWZ_TEST_FB_ADMIN_USER=SYSDBA
export KWZ_TEST_FB_ADMIN_PASSWORD=$(printf '%q' "$fb_admin_password")
export KWZ_TEST_FB_DATA_DIR=$dir/fb/data
export KWZ_TEST_FB_STOP='$here/test-servers.sh stop-firebird $dir'
export KWZ_TEST_FB_START='$here/test-servers.sh start-firebird $dir'
export KWZ_TEST_READER_PASSWORD=$(printf '%q' "$reader")
export KWZ_TEST_PG_DEMO=postgresql://kwz_leitor@127.0.0.1:$(pg_port)/kwz_demo
export KWZ_TEST_PG_TLS_CA=$dir/pg/tls/ca.crt
export PGSSLMODE=disable
export KWZ_TEST_FB_DEMO=firebird://KWZ_LEITOR@127.0.0.1:$(fb_port)$dir/fb/data/kwz_demo.fdb
EOF
}

# The demo database on each server, which also makes the read-only user KWZ_LEITOR with
# the password of the env file; the tests' own loads then only grant.
load_demo() {
  # shellcheck disable=SC1091
  . "$dir/env"
  PGHOST=$KWZ_TEST_PG_HOST PGPORT=$KWZ_TEST_PG_PORT PGUSER=$KWZ_TEST_PG_ADMIN_USER PGDATABASE=postgres \
    PGPASSWORD=$KWZ_TEST_PG_ADMIN_PASSWORD KWZ_READER_PASSWORD=$KWZ_TEST_READER_PASSWORD \
    "$here/../db/load.sh" postgresql kwz_demo
  KWZ_FB_HOST=$KWZ_TEST_FB_HOST KWZ_FB_PORT=$KWZ_TEST_FB_PORT ISC_USER=$KWZ_TEST_FB_ADMIN_USER \
    ISC_PASSWORD=$KWZ_TEST_FB_ADMIN_PASSWORD KWZ_READER_PASSWORD=$KWZ_TEST_READER_PASSWORD \
    "$here/../db/load.sh" firebird "$KWZ_TEST_FB_DATA_DIR/kwz_demo.fdb"
}

[ "$#" -eq 2 ] || die "usage: $0 start|stop|start-postgresql|stop-postgresql|start-firebird|stop-firebird DIR"
[ "$(id -u)" -eq 0 ] || die "run as root: each server runs as its own system user"
command=$1
mkdir -p "$2"
dir="$(cd "$2" && pwd)"
# The servers' users must reach their folders inside DIR; DIR/env stays private.
chmod 755 "$dir"

case "$command" in
  start) start_postgresql; start_firebird; write_env; load_demo ;;
  stop) stop_postgresql; stop_firebird ;;
  start-postgresql) start_postgresql ;;
  stop-postgresql) stop_postgresql ;;
  start-firebird) start_firebird ;;
  stop-firebird) stop_firebird ;;
  *) die "unknown command $command" ;;
esac
