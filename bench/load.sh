#!/usr/bin/env bash
# Many clerks on one database: N headless clients replaying a clerk's loop
# (bench/scenarios/clerk-loop.scn) against a server of their own on the loopback interface.
#
#   bench/load.sh --clients N --minutes M --engine postgresql|firebird
#                 [--replica] [--pooler [--pool-mode session|transaction] [--pool-size K]]
#                 [--fault standby|primary|pooler|firebird] [--pause-ms MS] [--dir DIR]
#                 [--bare-only] [--fb-server-mode Super|SuperClassic|Classic] [--fb-cache-pages N]
#
# Starts what it needs (PostgreSQL: a primary, with --replica a streaming standby made by
# pg_basebackup, with --pooler PgBouncer in front of the primary; Firebird: the system's server
# binary with a configuration, port, lock folder and security database of its own), loads the
# large register once (1,000,000 customers and 1,000,000 CT-e documents beside the demo's,
# made by bench/make-large-register.sh and make-large-ctes.sh and copied by
# bench/load-large-register.sh, as bench/run.sh copies its own) and keeps it in DIR for the
# next run. Then N clients
# (`kwz-client -platform offscreen --scenario ... --step-times ... --repeat-for ...`) run the
# loop again and again for M minutes (M may be a fraction), started over the first two
# seconds. It prints, per part of the loop, the count and the p50/p95/p99 latencies from the
# clients' own timings, the parts that failed, the most server connections seen at once, and
# the clients' resident memory after their first and their last loop; then it stops its
# servers. --fault stops (standby) or restarts (the others) a server a third of the way into
# the run and, for the standby, starts it again at two thirds; the failures are counted
# before, during and after the fault.
#
# Needs root (each server runs as its own system user) and a build (build/bin/kwz-client, and
# build/bin/firebird_bulk_load for the Firebird load).
# Ports: KWZ_LOAD_PORT_BASE (55400) + 1 primary, + 2 standby, + 3 PgBouncer, + 4 Firebird;
# none is 3050 or 54329, which scripts/test-servers.sh uses. DIR defaults to build-db/load.
# --pause-ms makes each client wait MS before every part of the loop, as a clerk pauses between
# one task and the next (0, the default, replays the loop without a pause: the most load N
# clients can make). On PostgreSQL the reading server keeps pg_stat_statements, and the run
# ends with the server's own time for each statement of the loop beside the clients' figures.
# KWZ_LOAD_WRAP goes before each client's command (KWZ_LOAD_WRAP="gdb -q -batch -ex run -ex bt
# --args" leaves a client's backtrace in run/cN/out when it crashes).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
top="$(cd "$here/.." && pwd)"
pg_bin=/usr/lib/postgresql/15/bin
fb_server=/usr/sbin/firebird
fb_root="/usr/lib/$(gcc -print-multiarch)/firebird/3.0"
fb_password_file=/etc/firebird/3.0/SYSDBA.password
client="$top/build/bin/kwz-client"
scenario="$here/scenarios/clerk-loop.scn"

die() { echo "load.sh: $*" >&2; exit 1; }
usage() { sed -n '4,9p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }

clients=1 minutes=1 engine="" replica=0 pooler=0 pool_mode=session pool_size=20 fault="" pause_ms=0 bare_only=0 fb_mode=Super fb_cache="" dir="$top/build-db/load"
while [ "$#" -gt 0 ]; do
  case "$1" in
    --clients) clients=$2; shift 2 ;;
    --minutes) minutes=$2; shift 2 ;;
    --engine) engine=$2; shift 2 ;;
    --replica) replica=1; shift ;;
    --pooler) pooler=1; shift ;;
    --pool-mode) pool_mode=$2; shift 2 ;;
    --pool-size) pool_size=$2; shift 2 ;;
    --fault) fault=$2; shift 2 ;;
    --pause-ms) pause_ms=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    --bare-only) bare_only=1; shift ;;
    --fb-server-mode) fb_mode=$2; shift 2 ;;
    --fb-cache-pages) fb_cache=$2; shift 2 ;;
    -h|--help) usage ;;
    *) echo "load.sh: unknown argument $1" >&2; usage ;;
  esac
done
[[ "$clients" =~ ^[1-9][0-9]*$ ]] || die "--clients takes a number from 1"
[[ "$minutes" =~ ^[0-9]+(\.[0-9]+)?$ ]] || die "--minutes takes a number of minutes (0.5, 2)"
seconds=$(awk -v m="$minutes" 'BEGIN { s = int(m * 60 + 0.5); print (s < 10 ? 10 : s) }')
case "$engine" in postgresql|firebird) ;; *) die "--engine is postgresql or firebird" ;; esac
[[ "$pool_mode" =~ ^(session|transaction)$ ]] || die "--pool-mode is session or transaction"
[[ "$pool_size" =~ ^[1-9][0-9]*$ ]] || die "--pool-size takes a number from 1"
[[ "$pause_ms" =~ ^[0-9]+$ ]] || die "--pause-ms takes a number of milliseconds"
[[ "$fb_mode" =~ ^(Super|SuperClassic|Classic)$ ]] || die "--fb-server-mode is Super, SuperClassic or Classic"
# SuperServer's cache is the database's, shared by every attachment; SuperClassic's and
# Classic's is each attachment's own.
[ -n "$fb_cache" ] || { [ "$fb_mode" = Super ] && fb_cache=32768 || fb_cache=2048; }
[[ "$fb_cache" =~ ^[1-9][0-9]*$ ]] || die "--fb-cache-pages takes a number of pages"
if [ "$engine" = firebird ] && { [ "$replica" = 1 ] || [ "$pooler" = 1 ]; }; then
  die "--replica and --pooler are PostgreSQL's"
fi
[ "$replica" = 1 ] && [ "$pooler" = 1 ] && die "--replica and --pooler are measured apart"
case "$fault" in
  "") ;;
  standby) [ "$replica" = 1 ] || die "--fault standby needs --replica" ;;
  primary) [ "$engine" = postgresql ] || die "--fault primary is PostgreSQL's" ;;
  pooler) [ "$pooler" = 1 ] || die "--fault pooler needs --pooler" ;;
  firebird) [ "$engine" = firebird ] || die "--fault firebird needs --engine firebird" ;;
  *) die "--fault is standby, primary, pooler or firebird" ;;
esac
[ "$(id -u)" -eq 0 ] || die "run as root: each server runs as its own system user"
[ -x "$client" ] || die "build the client first ($client)"

base=${KWZ_LOAD_PORT_BASE:-55400}
primary_port=$((base + 1)) standby_port=$((base + 2)) pooler_port=$((base + 3)) fb_port=$((base + 4))
mkdir -p "$dir"
dir="$(cd "$dir" && pwd)"
chmod 755 "$dir"
# One folder of client folders per engine, so that a PostgreSQL and a Firebird run may go side by side.
run="$dir/run-$engine"
rm -rf "$run"
mkdir -p "$run"

random_password() { head -c 24 /dev/urandom | base64 | tr -d '/+=' | head -c 24; }
port_open() { (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }
as_user() { local user=$1; shift; setpriv --reuid "$user" --regid "$user" --init-groups "$@"; }
now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
log() { echo "[$(date +%H:%M:%S)] $*" >&2; }

wait_port() {  # port pid what
  local i
  for i in $(seq 1 200); do
    port_open "$1" && return 0
    kill -0 "$2" 2>/dev/null || die "$3 ended at start; see its log in $dir"
    sleep 0.1
  done
  die "$3 does not answer on port $1"
}

stop_pid() {  # pidfile signal seconds
  [ -f "$1" ] || return 0
  local pid i
  pid=$(cat "$1")
  if kill -0 "$pid" 2>/dev/null; then
    kill "-$2" "$pid" 2>/dev/null || true
    for i in $(seq 1 $(($3 * 10))); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$pid" 2>/dev/null; then
      kill -KILL "$pid" 2>/dev/null || true
      for i in $(seq 1 20); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    fi
  fi
  rm -f "$1"
}

[ -f "$dir/reader.password" ] || { random_password > "$dir/reader.password"; chmod 600 "$dir/reader.password"; }
reader_password="$(cat "$dir/reader.password")"

# --- the rows: once, in SQLite, then copied to the server -------------------------------
large="$dir/large.sqlite"
if [ ! -f "$dir/large.done" ]; then
  log "making 1,000,000 customers and 1,000,000 documents in $large"
  "$here/make-large-register.sh" 1000000 "$large" >&2
  "$here/make-large-ctes.sh" 1000000 "$large" --append >&2
  touch "$dir/large.done"
fi

# --- PostgreSQL --------------------------------------------------------------------------
pg_admin_password() { cat "$dir/pg/admin.password"; }

start_pg() {  # name port
  local data="$dir/pg/$1"
  port_open "$2" && die "port $2 is taken; set KWZ_LOAD_PORT_BASE"
  "$here/../scripts/run-detached" setpriv --reuid postgres --regid postgres --init-groups "$pg_bin/postgres" -D "$data" \
    -h 127.0.0.1 -p "$2" -k "$dir/pg/sock" -c fsync=off -c synchronous_commit=off \
    -c max_connections=400 -c shared_buffers=512MB -c wal_level=replica -c max_wal_senders=4 \
    -c hot_standby=on -c shared_preload_libraries=pg_stat_statements -c pg_stat_statements.track=top </dev/null >>"$dir/pg/$1.log" 2>&1 &
  echo $! > "$dir/pg/$1.pid"
  wait_port "$2" "$(cat "$dir/pg/$1.pid")" "PostgreSQL $1"
  local i
  for i in $(seq 1 200); do
    PGPASSWORD="$(pg_admin_password)" "$pg_bin/pg_isready" -q -h 127.0.0.1 -p "$2" -U kwz_admin -d postgres && return 0
    sleep 0.1
  done
  die "PostgreSQL $1 does not accept connections"
}
stop_pg() { stop_pid "$dir/pg/$1.pid" INT 30; }

psql_admin() {  # port sql...
  local port=$1; shift
  PGPASSWORD="$(pg_admin_password)" psql -X -q -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$port" -U kwz_admin "$@"
}

setup_postgresql() {
  if [ ! -f "$dir/pg/primary/PG_VERSION" ]; then
    rm -rf "$dir/pg"
    install -d -m 700 -o postgres -g postgres "$dir/pg" "$dir/pg/sock"
    random_password > "$dir/pg/admin.password"
    chown postgres: "$dir/pg/admin.password"; chmod 600 "$dir/pg/admin.password"
    as_user postgres "$pg_bin/initdb" -D "$dir/pg/primary" -U kwz_admin --pwfile="$dir/pg/admin.password" \
      --auth-host=scram-sha-256 --auth-local=scram-sha-256 -E UTF8 --locale=C >"$dir/pg/initdb.log" 2>&1 \
      || die "initdb failed; see $dir/pg/initdb.log"
  fi
  start_pg primary "$primary_port"
  if [ ! -f "$dir/pg/loaded" ]; then
    local t0; t0=$(now_ms)
    log "loading PostgreSQL kwz_load"
    PGHOST=127.0.0.1 PGPORT=$primary_port PGUSER=kwz_admin PGDATABASE=postgres PGPASSWORD="$(pg_admin_password)" \
      KWZ_READER_PASSWORD="$reader_password" "$here/load-large-register.sh" postgresql kwz_load "$large" >&2
    rm -rf "$dir/pg/standby"
    touch "$dir/pg/loaded"
    log "PostgreSQL loaded in $(( ($(now_ms) - t0) / 1000 )) s"
  fi
  if [ "$replica" = 1 ]; then
    if [ ! -f "$dir/pg/standby/PG_VERSION" ]; then
      log "making the standby (pg_basebackup)"
      # A fast checkpoint to begin with: the default, spread over checkpoint_timeout, kept the
      # copy waiting about five minutes before its first byte.
      install -d -m 700 -o postgres -g postgres "$dir/pg/standby"
      PGPASSWORD="$(pg_admin_password)" as_user postgres "$pg_bin/pg_basebackup" -h 127.0.0.1 -p "$primary_port" \
        -U kwz_admin -D "$dir/pg/standby" -R -X stream --checkpoint=fast >&2
    fi
    start_pg standby "$standby_port"
  fi
  if [ "$pooler" = 1 ]; then
    install -d -m 700 -o postgres -g postgres "$dir/pgbouncer"
    # PgBouncer logs in to the server with the reader's SCRAM secret, so it holds no password.
    local secret
    secret=$(psql_admin "$primary_port" -d postgres -At -c "SELECT rolpassword FROM pg_authid WHERE rolname = 'kwz_leitor'")
    printf '"kwz_leitor" "%s"\n' "$secret" > "$dir/pgbouncer/userlist.txt"
    cat > "$dir/pgbouncer/pgbouncer.ini" <<EOF
[databases]
kwz_load = host=127.0.0.1 port=$primary_port dbname=kwz_load

[pgbouncer]
listen_addr = 127.0.0.1
listen_port = $pooler_port
unix_socket_dir =
auth_type = scram-sha-256
auth_file = $dir/pgbouncer/userlist.txt
pool_mode = $pool_mode
default_pool_size = $pool_size
max_client_conn = 1000
; the client's startup options (default_transaction_read_only); the reader's role has the
; same default of its own, and the client checks the session after connecting
ignore_startup_parameters = options
logfile = $dir/pgbouncer/pgbouncer.log
EOF
    chown postgres: "$dir/pgbouncer/userlist.txt" "$dir/pgbouncer/pgbouncer.ini"
    chmod 600 "$dir/pgbouncer/userlist.txt"
    start_pooler
  fi
}

start_pooler() {
  port_open "$pooler_port" && die "port $pooler_port is taken; set KWZ_LOAD_PORT_BASE"
  "$here/../scripts/run-detached" setpriv --reuid postgres --regid postgres --init-groups /usr/sbin/pgbouncer "$dir/pgbouncer/pgbouncer.ini" \
    </dev/null >>"$dir/pgbouncer/stdout.log" 2>&1 &
  echo $! > "$dir/pgbouncer/pid"
  wait_port "$pooler_port" "$(cat "$dir/pgbouncer/pid")" "PgBouncer"
}
# SIGTERM: PgBouncer's immediate shutdown (SIGINT waits for every client to leave).
stop_pooler() { stop_pid "$dir/pgbouncer/pid" TERM 10; }

pg_connections() {  # the reader's sessions on every server (not the parallel workers of their statements)
  local total=0 n port
  for port in "$primary_port" $([ "$replica" = 1 ] && echo "$standby_port"); do
    n=$(psql_admin "$port" -d postgres -At -c "SELECT count(*) FROM pg_stat_activity WHERE usename = 'kwz_leitor' AND backend_type = 'client backend'" 2>/dev/null || echo 0)
    total=$((total + n))
  done
  echo "$total"
}

# --- Firebird ------------------------------------------------------------------------------
fb_admin_password() { sed -n 's/^ISC_PASSWORD=//p' "$fb_password_file" | tr -d '"'; }

setup_firebird_root() {
  install -d -m 700 -o firebird -g firebird "$dir/fb" "$dir/fb/lock" "$dir/fb/data"
  "$here/../scripts/firebird-install-folder" "$fb_root" "$dir/fb/install"
  # A server of its own beside the system's: its own port, lock folder and a copy of the
  # security database (two servers must not open one database file).
  [ -f "$dir/fb/security3.fdb" ] || install -m 600 -o firebird -g firebird /var/lib/firebird/3.0/system/security3.fdb "$dir/fb/security3.fdb"
  { cat "$fb_root/firebird.conf"; echo
    printf 'RemoteBindAddress = 127.0.0.1\nRemoteServicePort = %s\nUdfAccess = None\nServerMode = %s\nDefaultDbCachePages = %s\nSecurityDatabase = %s\n' \
      "$fb_port" "$fb_mode" "$fb_cache" "$dir/fb/security3.fdb"
  } > "$dir/fb/install/firebird.conf"
  echo "security.db = $dir/fb/security3.fdb" > "$dir/fb/install/databases.conf"
  chmod 644 "$dir/fb/install/firebird.conf" "$dir/fb/install/databases.conf"
}

start_fb() {
  port_open "$fb_port" && die "port $fb_port is taken; set KWZ_LOAD_PORT_BASE"
  ( cd "$dir/fb"
    FIREBIRD="$dir/fb/install" FIREBIRD_LOCK="$dir/fb/lock" "$here/../scripts/run-detached" setpriv --reuid firebird --regid firebird \
      --init-groups "$fb_server" $([ "$fb_mode" = Classic ] && echo -s) </dev/null >>"$dir/fb/server.log" 2>&1 &
    echo $! > "$dir/fb/pid" )
  wait_port "$fb_port" "$(cat "$dir/fb/pid")" "Firebird"
}
# Classic: -s, a listener of its own (not started by inetd) that forks a process for each
# attachment; the processes of the attachments end with their clients.
stop_fb() { stop_pid "$dir/fb/pid" TERM 30; }

fb_isql() { ISC_USER=SYSDBA ISC_PASSWORD="$(fb_admin_password)" isql-fb -q -bail -ch UTF8 "$@"; }

setup_firebird() {
  [ -r "$fb_password_file" ] || die "cannot read $fb_password_file"
  setup_firebird_root
  start_fb
  if [ ! -f "$dir/fb/loaded" ]; then
    local t0; t0=$(now_ms)
    log "loading Firebird kwz_load.fdb (build/bin/firebird_bulk_load; a minute or two)"
    KWZ_FB_HOST=127.0.0.1 KWZ_FB_PORT=$fb_port ISC_USER=SYSDBA ISC_PASSWORD="$(fb_admin_password)" \
      KWZ_READER_PASSWORD="$reader_password" \
      "$here/load-large-register.sh" firebird "$dir/fb/data/kwz_load.fdb" "$large" >&2
    touch "$dir/fb/loaded"
    log "Firebird loaded in $(( ($(now_ms) - t0) / 1000 )) s"
  fi
}

fb_connections() {
  printf "SELECT COUNT(*) FROM MON\$ATTACHMENTS WHERE MON\$USER = 'KWZ_LEITOR' AND MON\$ATTACHMENT_ID <> CURRENT_CONNECTION;\n" \
    | fb_isql "127.0.0.1/$fb_port:$dir/fb/data/kwz_load.fdb" 2>/dev/null | awk 'NF == 1 && $1 ~ /^[0-9]+$/ { print $1 }' \
    || echo 0
}

stop_all() {  # this run's servers only: a run of the other engine may be going on beside it
  if [ "$engine" = postgresql ]; then
    stop_pooler 2>/dev/null || true
    stop_pg standby 2>/dev/null || true
    stop_pg primary 2>/dev/null || true
  else
    stop_fb 2>/dev/null || true
  fi
}
trap 'kill $(jobs -p) 2>/dev/null || true; stop_all' EXIT

case "$engine" in
  postgresql)
    setup_postgresql
    if [ "$pooler" = 1 ]; then
      url="postgresql://kwz_leitor@127.0.0.1:$pooler_port/kwz_load"
    elif [ "$replica" = 1 ]; then
      url="postgresql://kwz_leitor@127.0.0.1:$standby_port,127.0.0.1:$primary_port/kwz_load?target_session_attrs=prefer-standby"
    else
      url="postgresql://kwz_leitor@127.0.0.1:$primary_port/kwz_load"
    fi
    connections() { pg_connections; } ;;
  firebird)
    setup_firebird
    url="firebird://KWZ_LEITOR@127.0.0.1:$fb_port$dir/fb/data/kwz_load.fdb"
    connections() { fb_connections; } ;;
esac

# --- the clients -------------------------------------------------------------------------
run_client() {  # folder url [client options...]: one client in a folder of its own
  local c=$1 u=$2; shift 2
  mkdir -p "$c/config" "$c/data"
  install -d -m 700 "$c/runtime"
  cd "$c"
  exec env KWZ_DB_PASSWORD="$reader_password" XDG_CONFIG_HOME="$c/config" XDG_DATA_HOME="$c/data" \
    XDG_RUNTIME_DIR="$c/runtime" ${KWZ_LOAD_WRAP:-} "$client" -platform offscreen --scenario "$scenario" --database "$u" \
    --processing-date 2026-11-30 --branch 01 --reports "$top/reports" "$@" >"$c/out" 2>"$c/err"
}

# --- the bare engine: the same statements without the client ------------------------------
# One clerk's loop as the server saw it (PostgreSQL: log_statement = all; Firebird: a trace
# session), kept in DIR as DIR/pg/clerk-loop.sql or DIR/fb/clerk-loop.sql: each statement
# after a line "--kwz-statement SESSION PART", SESSION the client's session that ran it
# (numbered from 1 in the order they first appear), PART the rank of the loop's part it
# belongs to (the logged client's own step times say which part was running), the bound
# parameters written into the text as literals. bench/bare-replay.sh replays it.
loop_format=2  # kept loops of another format are logged again

# The part's rank, from the logged client's step times: awk reads them before the log (its
# first file) into end[1..n] (milliseconds of the day, UTC) and this gives the rank of the
# first part that had not ended at T.
part_of_awk='
  function part_of(t,   k) { for (k = 1; k <= nparts; k++) if (t <= end[k] + 1) return k; return nparts }
  FNR == NR { if ($1 == "step") end[++nparts] = $5 % 86400000; next }'

pg_capture_loop() {
  [ -s "$dir/pg/clerk-loop.sql" ] && [ "$(cat "$dir/pg/clerk-loop.format" 2>/dev/null)" = "$loop_format" ] && return 0
  log "logging one clerk's loop of statements for the bare engine's replay"
  local from
  from=$(wc -l < "$dir/pg/primary.log")
  psql_admin "$primary_port" -d postgres -c "ALTER SYSTEM SET log_statement = 'all'" \
    -c "ALTER SYSTEM SET log_line_prefix = '%n [%p] %u '" -c "SELECT pg_reload_conf()" >/dev/null
  ( run_client "$run/capture" "postgresql://kwz_leitor@127.0.0.1:$primary_port/kwz_load" --step-times "$run/capture/times" ) \
    || { psql_admin "$primary_port" -d postgres -c "ALTER SYSTEM RESET ALL" -c "SELECT pg_reload_conf()" >/dev/null
         die "the logged loop failed; see $run/capture/out"; }
  psql_admin "$primary_port" -d postgres -c "ALTER SYSTEM RESET ALL" -c "SELECT pg_reload_conf()" >/dev/null
  [ -s "$run/capture/times" ] || die "the logged loop wrote no step times ($run/capture)"
  # An entry is "EPOCH [PID] kwz_leitor LOG:  statement: TEXT" (a simple query) or "... LOG:
  # execute NAME: TEXT" (a statement of the extended protocol, named or not), continued on
  # lines that begin with a tab; the values bound to an execute come in the next entry,
  # "... DETAIL:  parameters: $1 = '01', $2 = NULL". Each $N outside quotes and comments
  # becomes its value as a literal, which the server types from its context as it typed
  # the parameter. A session left in a transaction at the end ends it, so that the next
  # loop's BEGIN starts one.
  tail -n +"$((from + 1))" "$dir/pg/primary.log" | awk "$part_of_awk"'
    function params(s,   i, c, n, v, inq) {
      delete par; sub(/^.*DETAIL:  parameters: /, "", s); i = 1
      while (i <= length(s)) {
        if (substr(s, i, 1) != "$") { i++; continue }
        n = ""; i++
        while (substr(s, i, 1) ~ /[0-9]/) { n = n substr(s, i, 1); i++ }
        i += 3  # " = "
        if (substr(s, i, 4) == "NULL") { par[n + 0] = "NULL"; i += 4; continue }
        v = "\047"; i++
        while (i <= length(s)) {
          c = substr(s, i, 1)
          if (c == "\047") { if (substr(s, i + 1, 1) == "\047") { v = v "\047\047"; i += 2; continue } i++; break }
          v = v c; i++
        }
        par[n + 0] = v "\047"
      }
    }
    function bind(sql,   out, i, c, n, st) {
      out = ""; st = ""; i = 1
      while (i <= length(sql)) {
        c = substr(sql, i, 1)
        if (st == "q") { out = out c; if (c == "\047") st = ""; i++; continue }
        if (st == "d") { out = out c; if (c == "\"") st = ""; i++; continue }
        if (st == "l") { out = out c; if (c == "\n") st = ""; i++; continue }
        if (st == "b") { out = out c; if (c == "*" && substr(sql, i + 1, 1) == "/") { out = out "/"; i++; st = "" } i++; continue }
        if (c == "\047") st = "q"; else if (c == "\"") st = "d"
        else if (c == "-" && substr(sql, i + 1, 1) == "-") st = "l"
        else if (c == "/" && substr(sql, i + 1, 1) == "*") st = "b"
        else if (c == "$" && substr(sql, i + 1, 1) ~ /[0-9]/) {
          n = ""; i++
          while (substr(sql, i, 1) ~ /[0-9]/) { n = n substr(sql, i, 1); i++ }
          out = out ((n + 0) in par ? par[n + 0] : "NULL"); continue
        }
        out = out c; i++
      }
      return out
    }
    function flush(   word) {
      if (text == "") return
      if (kind == "execute") text = bind(text)
      word = toupper(text); sub(/^[ \t\n]+/, "", word); sub(/[ \t\n;].*$/, "", word)
      if (word == "BEGIN" || word == "START") open[ses] = 1
      else if (word == "COMMIT" || word == "ROLLBACK" || word == "END" || word == "ABORT") open[ses] = 0
      print "--kwz-statement " ses " " part_of(at); print text
      text = ""; delete par
    }
    /^[0-9]+\.[0-9]+ \[[0-9]+\] / {
      if ($3 == "kwz_leitor" && $4 == "DETAIL:" && $5 == "parameters:" && text != "") { params($0); next }
      flush()
      if ($3 == "kwz_leitor" && $4 == "LOG:" && ($5 == "statement:" || $5 == "execute")) {
        pid = $2; gsub(/[^0-9]/, "", pid)
        if (!(pid in number)) number[pid] = ++sessions
        ses = number[pid]; kind = ($5 == "statement:" ? "statement" : "execute")
        split($1, sec, "."); at = (sec[1] % 86400) * 1000 + sec[2]
        text = $0; if (kind == "statement") sub(/^.* LOG:  statement: /, "", text); else sub(/^.* LOG:  execute [^:]*: /, "", text)
      }
      next
    }
    /^\t/ && text != "" { line = $0; sub(/^\t/, "", line); text = text "\n" line; next }
    { flush() }
    END { flush(); for (s in open) if (open[s]) { print "--kwz-statement " s " " nparts; print "ROLLBACK" } }' \
    "$run/capture/times" - > "$dir/pg/clerk-loop.sql.new"
  grep -q '^--kwz-statement ' "$dir/pg/clerk-loop.sql.new" || die "no statement of the reader in the server's log"
  mv "$dir/pg/clerk-loop.sql.new" "$dir/pg/clerk-loop.sql"
  echo "$loop_format" > "$dir/pg/clerk-loop.format"
}

# Firebird: a trace session of the server (fbtracemgr) writes each statement of the reader
# when it finishes, with its attachment, its parameters' values and its time; a statement
# belongs to the part that was running when it began (its end less its time). Each statement
# is followed by a COMMIT, as the client runs each one in a transaction of its own.
fb_capture_loop() {
  [ -s "$dir/fb/clerk-loop.sql" ] && [ "$(cat "$dir/fb/clerk-loop.format" 2>/dev/null)" = "$loop_format" ] && return 0
  log "tracing one clerk's loop of statements for the bare engine's replay"
  printf '%s\n' 'database = %[\\/]kwz_load.fdb' '{' 'enabled = true' 'log_statement_finish = true' \
    'print_plan = false' 'print_perf = false' 'time_threshold = 0' 'max_sql_length = 65000' \
    'max_arg_length = 1000' 'max_arg_count = 200' '}' > "$run/trace.conf"
  ISC_USER=SYSDBA ISC_PASSWORD="$(fb_admin_password)" fbtracemgr -se "127.0.0.1/$fb_port:service_mgr" \
    -start -name kwz-load -config "$run/trace.conf" > "$run/trace.out" 2>&1 &
  local tracer=$!
  sleep 1
  ( run_client "$run/capture" "$url" --step-times "$run/capture/times" ) || { kill "$tracer"; die "the traced loop failed; see $run/capture/out"; }
  sleep 1
  kill "$tracer" 2>/dev/null || true
  wait "$tracer" 2>/dev/null || true
  [ -s "$run/capture/times" ] || die "the traced loop wrote no step times ($run/capture)"
  awk "$part_of_awk"'
    function literal(v) { if (v == "<NULL>") return "NULL"; sub(/^"/, "", v); sub(/"$/, "", v); gsub(/\047/, "\047\047", v); return "\047" v "\047" }
    function emit(   out, i, c, q, k) {
      if (!reader || sql == "") return
      out = ""; q = 0; k = 0
      for (i = 1; i <= length(sql); i++) {
        c = substr(sql, i, 1)
        if (c == "\047") q = !q
        if (c == "?" && !q) { out = out (k in par ? par[k] : "NULL"); k++ } else out = out c
      }
      sub(/[ \t\n]*;?[ \t\n]*$/, "", out)
      print "--kwz-statement " ses " " part_of(at - took); print out ";"; print "COMMIT"
    }
    /^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]T/ {
      emit(); sql = ""; state = 0; reader = 0; took = 0; delete par
      split(substr($1, 12), hms, ":"); at = int(((hms[1] * 60 + hms[2]) * 60 + hms[3]) * 1000)
      next
    }
    state == 0 && /\(ATT_[0-9]+, KWZ_LEITOR:/ {
      reader = 1; att = $0; sub(/^.*\(ATT_/, "", att); sub(/,.*$/, "", att)
      if (!(att in number)) number[att] = ++sessions
      ses = number[att]
    }
    state == 0 && /^Statement [0-9]+:$/ { state = 1; next }
    state == 1 && /^-+$/ { state = 2; next }
    state == 2 && (/^\^+$/ || /^param[0-9]+ = / || /^ *[0-9]+ records fetched/) { state = 3 }
    state == 2 { sql = (sql == "" ? $0 : sql "\n" $0); next }
    state == 3 && /^param[0-9]+ = / { n = $1; sub(/^param/, "", n); v = $0; sub(/^param[0-9]+ = [^,]*, /, "", v); par[n + 0] = literal(v) }
    state == 3 && /^ *[0-9]+ ms/ { took = $1 + 0 }
    END { emit() }' "$run/capture/times" "$run/trace.out" > "$dir/fb/clerk-loop.sql.new"
  grep -q '^--kwz-statement ' "$dir/fb/clerk-loop.sql.new" || die "no statement of the reader in the trace ($run/trace.out)"
  mv "$dir/fb/clerk-loop.sql.new" "$dir/fb/clerk-loop.sql"
  echo "$loop_format" > "$dir/fb/clerk-loop.format"
}

# The replay: N bare clients at once, each with one session of the engine's own client for
# each of the logged client's sessions (bench/bare-replay.sh). Any error the engine reports
# ends the whole replay and the run (bare_failed).
marks=$(grep -c '^mark ' "$scenario")
bare_replay() {  # seconds port pause-ms
  local port=$2 i loop replays=()
  rm -rf "$run/bare"
  mkdir -p "$run/bare"
  for i in $(seq 1 "$clients"); do
    if [ "$engine" = postgresql ]; then
      loop="$dir/pg/clerk-loop.sql"
      PGPASSWORD="$reader_password" "$here/bare-replay.sh" postgresql "$loop" "$1" "$3" "$marks" "$run/bare/c$i" "$run/bare/stop" -- \
        psql -X -q -At -v ON_ERROR_STOP=1 -h 127.0.0.1 -p "$port" -U kwz_leitor -d kwz_load &
    else
      loop="$dir/fb/clerk-loop.sql"
      ISC_USER=KWZ_LEITOR ISC_PASSWORD="$reader_password" "$here/bare-replay.sh" firebird "$loop" "$1" "$3" "$marks" "$run/bare/c$i" "$run/bare/stop" -- \
        isql-fb -q -bail -ch UTF8 "127.0.0.1/$port:$dir/fb/data/kwz_load.fdb" &
    fi
    replays+=($!)
  done
  # Only the replays: the servers are this shell's children too.
  wait "${replays[@]}" || true
  cat "$run"/bare/c*/loops | sort -n > "$run/bare/all"
  cat "$run"/bare/c*/statements > "$run/bare/statements"
}
bare_failed() {  # the first failure of a bare client, or nothing
  local f
  for f in "$run"/bare/c*/failed; do [ -s "$f" ] && { echo "${f%/failed}: $(cat "$f")"; return 0; }; done
  return 1
}
bare_figures() {  # the bare loops' and statements' times
  awk '{ v[++n] = $1 } END { if (!n) { print "bare loops: none"; exit }
         printf "bare loops: %d; whole loop p50 / p95 / p99 ms: %.0f / %.0f / %.0f\n", n, v[int((n - 1) * 0.5) + 1], v[int((n - 1) * 0.95) + 1], v[int((n - 1) * 0.99) + 1] }' "$run/bare/all"
  echo "each statement of the loop (session, part), p50 / p95 / p99 ms:"
  sort -k1,1n -k2,2n "$run/bare/statements" | awk -v loop="$loop_file" '
    BEGIN { while ((getline line < loop) > 0) {
              if (line ~ /^--kwz-statement /) { split(line, f, " "); k++; ses[k] = f[2]; part[k] = f[3]; text[k] = ""; continue }
              if (text[k] == "" && line !~ /^[ \t]*(--.*)?$/) { t = line; gsub(/[ \t]+/, " ", t); text[k] = substr(t, 1, 60) } } }
    function flush() { if (!n) return
      printf "  %3d  %d  %2d %9.2f %9.2f %9.2f  %s\n", idx, ses[idx], part[idx], v[int((n - 1) * 0.5) + 1], v[int((n - 1) * 0.95) + 1], v[int((n - 1) * 0.99) + 1], text[idx] }
    $1 != idx { flush(); idx = $1; n = 0; delete v }
    { v[++n] = $2 }
    END { flush() }'
}
bare_stop() {  # what: stops the run with the bare side's error
  echo "load.sh: the bare replay ($1) failed, so there is no comparison; the run stops:" >&2
  bare_failed | sed 's/^/  /' >&2
  echo "  the replayed loop: $loop_file" >&2
  exit 1
}

case "$engine" in postgresql) pg_capture_loop ;; firebird) fb_capture_loop ;; esac
loop_file="$dir/pg/clerk-loop.sql" bare_port=$primary_port bare_cli=psql
if [ "$engine" = postgresql ]; then
  [ "$pooler" = 1 ] && bare_port=$pooler_port
  [ "$replica" = 1 ] && bare_port=$standby_port
else
  loop_file="$dir/fb/clerk-loop.sql" bare_port=$fb_port bare_cli=isql
fi

# --bare-only: the bare replay alone, N replays for the run's time, with the pause, each loop's
# time and each statement's, to be checked by hand beside the logged loop.
if [ "$bare_only" = 1 ]; then
  load_before=$(cut -d' ' -f1 /proc/loadavg)
  log "bare engine only: the logged loop in $clients $bare_cli replays for $seconds s"
  bare_replay "$seconds" "$bare_port" "$pause_ms"
  bare_failed >/dev/null && bare_stop "alone"
  echo "bare: $clients $bare_cli replays, $seconds s, $engine$([ "$pooler" = 1 ] && echo ", through PgBouncer")$([ "$replica" = 1 ] && echo ", the standby")"
  echo "the replayed loop: $loop_file"
  [ "$pause_ms" -gt 0 ] && echo "pause before each part: $pause_ms ms (not in any time)"
  bare_figures
  echo "machine load average (1 min, $(nproc) cores, shared with other engineers): $load_before before, $(cut -d' ' -f1 /proc/loadavg) after"
  exit 0
fi
# One loop of the bare replay before the clients: a loop that the engine cannot replay stops
# the run before its minutes are spent.
if [ "${KWZ_LOAD_BARE:-1}" != 0 ]; then
  bare_replay 0 "$bare_port" 0
  bare_failed >/dev/null && bare_stop "before the clients"
fi
# The logged loop's sessions end before the count of server connections begins.
for i in $(seq 1 50); do [ "$(connections)" -eq 0 ] && break; sleep 0.1; done

# The server's own time for each statement, counted from here: on the server the clients read
# from (the standby with --replica; the primary behind the pooler with --pooler).
if [ "$engine" = postgresql ]; then
  stats_port=$primary_port
  [ "$replica" = 1 ] && stats_port=$standby_port
  psql_admin "$primary_port" -d kwz_load -c "CREATE EXTENSION IF NOT EXISTS pg_stat_statements" >/dev/null
  # A standby has the extension once it has replayed its creation: a moment after, not at once.
  for i in $(seq 1 50); do
    psql_admin "$stats_port" -d kwz_load -At -c "SELECT pg_stat_statements_reset()" >/dev/null 2>&1 && break
    [ "$i" -lt 50 ] || psql_admin "$stats_port" -d kwz_load -At -c "SELECT pg_stat_statements_reset()" >/dev/null
    sleep 0.1
  done
fi

load_before=$(cut -d' ' -f1 /proc/loadavg)
log "$clients clients for $seconds s on $url"
start_ms=$(now_ms)
pids=()
for i in $(seq 1 "$clients"); do
  ( sleep "$(awk -v i="$i" -v n="$clients" 'BEGIN { printf "%.2f", 2 * (i - 1) / n }')"
    run_client "$run/c$i" "$url" --step-times "$run/c$i/times" --repeat-for "$seconds" --pause-ms "$pause_ms" ) &
  pids+=($!)
done

fault_at=$((start_ms + seconds * 1000 / 3))
back_at=$((start_ms + seconds * 2000 / 3))
fault_state=none
max_conn=0
: > "$run/faults"
while :; do
  alive=0
  for p in "${pids[@]}"; do kill -0 "$p" 2>/dev/null && alive=$((alive + 1)); done
  [ "$alive" -eq 0 ] && break
  n=$(connections)
  if [ "${n:-0}" -gt "$max_conn" ]; then max_conn=$n; echo "$(now_ms) $n" >> "$run/connections"; fi
  cut -d' ' -f1 /proc/loadavg >> "$run/loadavg"
  t=$(now_ms)
  if [ -n "$fault" ] && [ "$fault_state" = none ] && [ "$t" -ge "$fault_at" ]; then
    echo "fault $fault $t" >> "$run/faults"
    log "fault: $fault"
    case "$fault" in
      standby) stop_pg standby ;;
      primary) stop_pg primary; start_pg primary "$primary_port" ;;
      pooler) stop_pooler; start_pooler ;;
      firebird) stop_fb; start_fb ;;
    esac
    echo "back $fault $(now_ms)" >> "$run/faults"
    fault_state=done
    [ "$fault" = standby ] && fault_state=down
  fi
  if [ "$fault_state" = down ] && [ "$t" -ge "$back_at" ]; then
    start_pg standby "$standby_port"
    echo "standby-back $fault $(now_ms)" >> "$run/faults"
    log "standby started again"
    fault_state=done
  fi
  sleep 1
done
for p in "${pids[@]}"; do wait "$p" || true; done
end_ms=$(now_ms)

# --- the figures ---------------------------------------------------------------------------
# What the server spent on each statement of the loop while the clients ran, read before
# the figures so that nothing of the bare replay is in it.
if [ "$engine" = postgresql ]; then
  psql_admin "$stats_port" -d kwz_load -At -F $'\t' -c "
    SELECT calls, round(mean_exec_time::numeric, 3), round(stddev_exec_time::numeric, 3),
           round(max_exec_time::numeric, 1), round((100 * total_exec_time / sum(total_exec_time) OVER ())::numeric, 1),
           left(regexp_replace(query, '\\s+', ' ', 'g'), 70)
      FROM pg_stat_statements
     WHERE userid = (SELECT oid FROM pg_roles WHERE rolname = 'kwz_leitor') AND dbid = (SELECT oid FROM pg_database WHERE datname = 'kwz_load')
     ORDER BY total_exec_time DESC LIMIT 12" > "$run/server-statements" 2>/dev/null || : > "$run/server-statements"
fi

echo "load: $clients clients, $seconds s, $engine$([ "$replica" = 1 ] && echo ', standby + primary')$([ "$pooler" = 1 ] && echo ", PgBouncer $pool_mode pooling, pool $pool_size")$([ -n "$fault" ] && echo ", fault: $fault")$([ "$engine" = firebird ] && echo ", ServerMode $fb_mode, $fb_cache cache pages")"
echo "database: $url"
[ "$pause_ms" -gt 0 ] && echo "pause before each part: $pause_ms ms (not in any part's time)"
# The parts in the loop's order, each with its latencies sorted.
awk 'NR == FNR { if ($1 == "mark") rank[$2] = ++r; next }
     $1 == "step" { print (rank[$2] ? rank[$2] : 99), $2, $3, $4 }' "$scenario" "$run"/c[0-9]*/times \
  | sort -k1,1n -k3,3n | awk '
  function flush() {
    if (name == "") return
    p50 = v[int((n - 1) * 0.50) + 1]; p95 = v[int((n - 1) * 0.95) + 1]; p99 = v[int((n - 1) * 0.99) + 1]
    printf "%-20s %7d %9.1f %9.1f %9.1f %7d\n", name, n, p50, p95, p99, failed
  }
  BEGIN { printf "%-20s %7s %9s %9s %9s %7s\n", "part", "count", "p50 ms", "p95 ms", "p99 ms", "failed" }
  $2 != name { flush(); name = $2; n = 0; failed = 0; delete v }
  { v[++n] = $3; if ($4 == "failed") failed++ }
  END { flush() }'
runs=$(cat "$run"/c[0-9]*/times | awk '$1 == "run" { n++ } END { print n + 0 }')
bad_runs=$(cat "$run"/c[0-9]*/times | awk '$1 == "run" && $5 > 0 { n++ } END { print n + 0 }')
echo "loops: $runs ($bad_runs with a failure), $(awk -v r="$runs" -v s="$(( (end_ms - start_ms) / 1000 ))" 'BEGIN { printf "%.1f", r / (s > 0 ? s : 1) }') a second"
echo "server connections, most at once: $max_conn ($(awk -v c="$max_conn" -v n="$clients" 'BEGIN { printf "%.2f", c / n }') a client)"
awk '$1 == "run" { if (!(FILENAME in first)) first[FILENAME] = $6; last[FILENAME] = $6 }
     END { for (f in first) { a += first[f]; b += last[f]; n++ }
           if (n) printf "client memory (RSS), mean: %.1f MiB after the first loop, %.1f MiB after the last\n", a / n / 1024, b / n / 1024 }' "$run"/c[0-9]*/times
# Every failure the clients reported, with its time: the typed filters that a check found
# changed, the connections that could not open (the engine's message), the data module's own
# short text that the database is still unavailable (every later use in the same fault), and
# the rest (the engine's message for a lost session, or a fault of the client).
filter_lines=$(grep -n '^expect med' "$scenario" | cut -d: -f1 | tr '\n' ' ')
classify='function kind(   t) { t = $0; sub(/^failure [^ ]+ [^ ]+ [^ ]+ /, "", t)
    if (index(" " fl " ", " " $4 " ") && t ~ /^expected /) return "filter"
    if (t ~ /continua indispon/) return "still"
    if (t ~ /abrir a base de dados/) return "open"
    return "other" }'
window_from=0 window_to=0
if [ -s "$run/faults" ]; then
  fault_ms=$(awk '$1 == "fault" { print $3 }' "$run/faults")
  back_ms=$(awk '$1 == "standby-back" || ($1 == "back" && "'"$fault"'" != "standby") { t = $3 } END { print t }' "$run/faults")
  # What ended from the fault to 15 s after the server was back counts for the fault.
  window_from=$fault_ms window_to=$((back_ms + 15000))
  echo "fault $fault at $(( (fault_ms - start_ms) / 1000 )) s, server back at $(( (back_ms - start_ms) / 1000 )) s"
  awk -v f="$window_from" -v b="$window_to" '$1 == "step" && $4 == "failed" {
      if ($5 < f) before++; else if ($5 <= b) during++; else after++ }
    END { printf "failed parts: %d before the fault, %d during it (to 15 s after the server was back), %d after\n", before, during, after }' "$run"/c[0-9]*/times
  awk -v f="$window_from" -v b="$window_to" -v fl="$filter_lines" "$classify"'
    $1 == "failure" && $2 >= f && $2 <= b { k = kind(); n[FILENAME, k]++; any[FILENAME]++; total[k]++ }
    END { for (c in any) { clients++; if (any[c] > most) most = any[c]
            engine = n[c, "other"] + n[c, "open"]; if (engine > 1) more++; if (engine > mostengine) mostengine = engine
            if (n[c, "other"] > mostother) mostother = n[c, "other"]; if (n[c, "open"] > mostopen) mostopen = n[c, "open"]
            if (n[c, "still"] > moststill) moststill = n[c, "still"] }
          printf "messages in the fault: %d (%d the session lost or other, %d could not open, %d still unavailable, %d filters changed); clients with a message: %d, with the engine'"'"'s more than once: %d; most of one client: %d (%d lost/other, %d could not open, %d still unavailable)\n",
            total["other"] + total["open"] + total["still"] + total["filter"], total["other"], total["open"], total["still"], total["filter"], clients, more, most, mostother, mostopen, moststill }' "$run"/c[0-9]*/times
  awk -v b="$window_to" '$1 == "step" && $2 == "export-csv" && $4 == "ok" && $5 > b { ok[FILENAME] = 1 }
    END { for (c in ok) n++; print n + 0 }' "$run"/c[0-9]*/times | {
    read -r carried
    echo "clients that exported a whole report after the fault: $carried of $clients"; }
fi
awk -v f="$window_from" -v b="$window_to" -v fl="$filter_lines" "$classify"'
  $1 == "failure" && !(f > 0 && $2 >= f && $2 <= b) { n[kind()]++ }
  END { printf "failures outside a fault: %d (%d lost session or other, %d could not open, %d still unavailable, %d filters changed)\n",
          n["other"] + n["open"] + n["still"] + n["filter"], n["other"], n["open"], n["still"], n["filter"] }' "$run"/c[0-9]*/times
# The export goes through a temporary file renamed at the end: every client's last file is
# whole, and none is left half-written.
csv_lines=$(for c in "$run"/c[0-9]*; do if [ -f "$c/kwz360.csv" ]; then wc -l < "$c/kwz360.csv"; else echo 0; fi; done | sort | uniq -c | sort -rn)
csv_temps=$(find "$run" -name 'kwz360.csv.*' | wc -l)
echo "CSV files (count × lines): $(echo "$csv_lines" | awk '{ printf "%s%d × %d", sep, $1, $2; sep = ", " }'); temporary files left: $csv_temps"
# The machine is shared: its load before the clients started is other people's work.
awk -v before="$load_before" -v cores="$(nproc)" '{ v[++n] = $1 } END {
    for (i = 1; i <= n; i++) for (j = i + 1; j <= n; j++) if (v[j] < v[i]) { t = v[i]; v[i] = v[j]; v[j] = t }
    printf "machine load average (1 min, %d cores, shared with other engineers): %s before the clients started; median %s, most %s during the run\n",
      cores, before, v[int((n - 1) / 2) + 1], v[n] }' "$run/loadavg"
if [ -s "$run/server-statements" ]; then
  echo "server time per statement of the reader (pg_stat_statements, the most total time first):"
  awk -F '\t' 'BEGIN { printf "  %8s %9s %9s %8s %6s  %s\n", "calls", "mean ms", "stddev", "max ms", "% time", "statement" }
                { printf "  %8d %9.3f %9.3f %8.1f %6.1f  %s\n", $1, $2, $3, $4, $5, $6 }' "$run/server-statements"
fi
msgs=$(cat "$run"/c[0-9]*/out | grep -c ': message box left unanswered\|: expected\|could not\|Não foi possível' || true)
echo "client error lines: $msgs (first ones below)"
cat "$run"/c[0-9]*/out | grep -v ' passed, ' | sed 's|^.*clerk-loop.scn:||' | sort | uniq -c | sort -rn | head -8 || true

# --- the client against the bare engine ---------------------------------------------------
# KWZ_LOAD_BARE=0 leaves the bare engine out (a fault run, where the client's figures are
# the point).
if [ "${KWZ_LOAD_BARE:-1}" != 0 ]; then
  bare_seconds=$(( seconds / 3 < 10 ? 10 : (seconds / 3 > 30 ? 30 : seconds / 3) ))
  log "bare engine: the logged loop in $clients $bare_cli replays for $bare_seconds s"
  bare_replay "$bare_seconds" "$bare_port" "$pause_ms"
  bare_failed >/dev/null && bare_stop "after the clients"
  # A loop's time without its pauses, which the bare replay leaves out of its own too.
  awk -v p=$((pause_ms * marks)) '$1 == "run" && $5 == 0 { print $3 - p }' "$run"/c[0-9]*/times | sort -n > "$run/client-loops"
  awk -v n="$clients" 'NR == FNR { c[++a] = $1; next } { b[++m] = $1 }
    END { if (!a || !m) { print "whole loop: no complete loop to compare"; exit }
          c50 = c[int((a - 1) * 0.5) + 1]; c95 = c[int((a - 1) * 0.95) + 1]
          b50 = b[int((m - 1) * 0.5) + 1]; b95 = b[int((m - 1) * 0.95) + 1]
          printf "whole loop p50 / p95 ms: this client %.0f / %.0f (%d loops); bare %s, the same statements in %d replays, %.0f / %.0f (%d loops); client ÷ bare at p50: %.1f\n",
            c50, c95, a, cli, n, b50, b95, m, (b50 > 0 ? c50 / b50 : 0) }' cli="$bare_cli" "$run/client-loops" "$run/bare/all"
  echo "bare $bare_cli errors: 0 ($(wc -l < "$run/bare/statements") statements)"
fi
