#!/usr/bin/env bash
# Checks the Debian package as an administrator meets it, on this machine (Debian 12, as root;
# .ci/run runs it after the suite): lintian shows no error; the desktop entry and the
# metainfo validate; no file of it names the tree it was built in; dpkg -i installs it; with
# the source tree moved away and no display, /usr/bin/kwz-client answers --version and --help,
# refuses an unknown option with exit 2, writes a PDF from a database that only the system
# settings file names, and with no database named exits 2 without making the demo; dpkg -r
# removes every file. One line per check; exit 1 when any failed. The tree is moved back, the
# settings file and the package removed, whatever happened. --check says the system settings
# file was read and exits 0, and exits 1 once no database is named. Where the tree cannot be moved (a
# mount point), it is made unreadable instead and the installed program runs as nobody.
#   scripts/check-package.sh build/kwz-client_VERSION_ARCH.deb
set -euo pipefail
[ "$#" -eq 1 ] || { echo "usage: $0 PACKAGE.deb" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "$0: dpkg -i needs root" >&2; exit 2; }
deb="$(realpath "$1")"
top="$(cd "$(dirname "$0")/.." && pwd)"
system_ini=/etc/xdg/kwz-client/kwz-client.ini
if [ -e "$system_ini" ]; then
  echo "$0: $system_ini exists already; this check writes its own and leaves none" >&2
  exit 2
fi
if dpkg-query -W -f='${Status}' kwz-client 2>/dev/null | grep -q 'install ok installed'; then
  echo "$0: kwz-client is installed already; this check installs it and removes it" >&2
  exit 2
fi

work="$(mktemp -d /tmp/kwz-package-check-XXXXXX)"
moved=""
hidden_mode=""
as_user=""
cleanup() {
  [ -z "$moved" ] || mv "$moved" "$top"
  [ -z "$hidden_mode" ] || chmod "$hidden_mode" "$top"
  rm -f "$system_ini"
  rmdir /etc/xdg/kwz-client 2>/dev/null || true
  if dpkg-query -W -f='${Status}' kwz-client 2>/dev/null | grep -q 'install ok installed'; then
    dpkg -r kwz-client >/dev/null || true
  fi
  dpkg --purge kwz-client >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

status=0
# check WHAT COMMAND...: runs it and prints "ok WHAT" or "FAIL WHAT" with its output.
check() {
  local what="$1"
  shift
  local log="$work/check.log"
  if "$@" >"$log" 2>&1; then
    echo "ok    $what"
  else
    echo "FAIL  $what"
    sed 's/^/      /' "$log"
    status=1
  fi
}
# The installed program as a user without a display would start it: an empty home of its
# own, nothing of this shell's environment.
client() {
  # shellcheck disable=SC2086
  $as_user env -i PATH=/usr/bin:/bin HOME="$work/home" LANG=C.UTF-8 XDG_RUNTIME_DIR="$work/runtime" \
    /usr/bin/kwz-client "$@"
}
mkdir -p "$work/home" "$work/runtime" "$work/files"
chmod 700 "$work/runtime"
version="$(dpkg-deb -f "$deb" Version)"

check "lintian shows no error" lintian --fail-on error "$deb"
dpkg-deb -x "$deb" "$work/contents"
check "desktop-file-validate" desktop-file-validate "$work"/contents/usr/share/applications/*.desktop
check "appstreamcli validate" appstreamcli validate --no-net "$work"/contents/usr/share/metainfo/*.metainfo.xml
check "no file names the build tree" bash -c "! grep -rl -- '$top' '$work/contents'"
# Built with dpkg-buildflags' hardening: bound at start (BIND_NOW), read-only relocations,
# the stack protector; stripped.
check "every binary hardened and stripped" bash -c "
  for f in '$work'/contents/usr/bin/kwz-client '$work'/contents/usr/lib/kwz-client/*.so; do
    readelf -d \"\$f\" | grep -qE 'BIND_NOW|FLAGS_1.*NOW' && readelf -lW \"\$f\" | grep -q GNU_RELRO &&
      nm -D \"\$f\" | grep -q __stack_chk_fail && ! readelf -SW \"\$f\" | grep -q '\.debug_info' ||
      { echo \"\$f\"; exit 1; }
  done"
check "the metainfo has the package's version" grep -q "<release version=\"$version\"" \
  "$work"/contents/usr/share/metainfo/*.metainfo.xml

# What the run needs from the tree, copied before it goes.
cp "$top/db/schema-sqlite.sql" "$top/tests/scenarios/fixtures/kwz360.sql" \
  "$top/tests/scenarios/fixtures/filtros/sem-pendentes.ini" "$work/files/"

check "dpkg -i" dpkg -i "$deb"
if mv "$top" "$top.moved-away-$$" 2>/dev/null; then
  moved="$top.moved-away-$$"
  echo "      (the source tree is moved to $moved)"
else
  hidden_mode="$(stat -c %a "$top")"
  chmod 700 "$top"
  as_user="setpriv --reuid=nobody --regid=nogroup --clear-groups"
  chmod 755 "$work"
  chown -R nobody:nogroup "$work/home" "$work/runtime" "$work/files"
  echo "      (the source tree cannot be moved: it is unreadable, and the client runs as nobody)"
fi
check "the source tree is out of the client's reach" bash -c "! $as_user test -r '$top/reports'"
cd "$work"

export -f client
export work as_user
check "--version" bash -c "[ \"\$(client --version)\" = 'kwz-client $version' ]"
check "--help without a display" bash -c "client --help | grep -q '^Uso: kwz-client'"
check "an unknown option: exit 2, one line" bash -c \
  "client --bogus 2>$work/err; [ \$? -eq 2 ] && [ \"\$(wc -l <$work/err)\" -eq 1 ]"
check "--make-db" client --make-db "$work/files/kwz.sqlite" --sql "$work/files/schema-sqlite.sql" \
  --sql "$work/files/kwz360.sql"

# The database named only in the system's settings file, for every desk.
mkdir -p "$(dirname "$system_ini")"
printf '[database]\nurl=%s\n\n[client]\nprocessing-date=2026-11-30\n' "$work/files/kwz.sqlite" >"$system_ini"
chmod 644 "$system_ini"
check "--run-report from the system settings writes a PDF" bash -c \
  "client --run-report KWZ360 --filters $work/files/sem-pendentes.ini --pdf $work/files/cte.pdf &&
   head -c 4 $work/files/cte.pdf | grep -q '%PDF'"
check "--check with the system settings: exit 0" bash -c \
  "client --check >$work/check.out && grep -q '^configuração: $system_ini (do sistema): ok' $work/check.out"
rm -f "$system_ini"
check "--check with no database named: exit 1" bash -c "client --check >$work/check.out; [ \$? -eq 1 ]"
check "--run-report with no database: exit 2, no demo" bash -c \
  "client --run-report KWZ360 --filters $work/files/sem-pendentes.ini --pdf $work/files/none.pdf 2>$work/err;
   [ \$? -eq 2 ] && grep -q 'Nenhuma base de dados indicada' $work/err && [ ! -e $work/files/none.pdf ] &&
   [ ! -e $work/home/.local/share/kwz-client/demo.sqlite ]"

cd /
[ -z "$moved" ] || mv "$moved" "$top"
[ -z "$hidden_mode" ] || chmod "$hidden_mode" "$top"
moved=""
hidden_mode=""
installed="$(dpkg -L kwz-client | sort)"
check "dpkg -r" dpkg -r kwz-client
check "dpkg -r leaves no file of the package" bash -c \
  "for f in $(printf '%s\n' "$installed" | grep -E '^/usr/(bin|lib/kwz-client|share/kwz-client)/' | tr '\n' ' '); do
     [ ! -e \"\$f\" ] || { echo \"left: \$f\"; exit 1; }; done; [ ! -e /usr/lib/kwz-client ] && [ ! -e /usr/share/kwz-client ]"
exit "$status"
