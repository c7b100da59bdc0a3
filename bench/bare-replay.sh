#!/usr/bin/env bash
# One bare client of bench/load.sh: replays a logged clerk's loop with the engine's own
# command-line client, each statement on the session the client ran it on, for SECONDS.
#
#   bench/bare-replay.sh postgresql|firebird LOOP SECONDS PAUSE_MS MARKS OUT STOP -- COMMAND...
#
# LOOP holds the statements in the order the server saw them, each after a line
# "--kwz-statement SESSION PART" (the client's session, numbered from 1, and the rank of the
# loop's part it belongs to). COMMAND (psql or isql-fb with its connection) is started once
# for each session and kept for the whole replay; a statement is sent to its session only
# when the one before it, on whichever session, has answered, as the client runs them one
# after the other. Results go to /dev/null; after each statement the session prints a mark
# that the replay waits for.
#
# With PAUSE_MS the replay sleeps PAUSE_MS before the statements of each part (MARKS parts a
# loop), as the clients do; the sleeps are in no time written. Writes OUT/loops (one loop's
# time a line, ms), OUT/statements ("INDEX MS" a line) and, on the first error the engine
# reports (any line on its standard error), OUT/failed with the statement and the message;
# then it creates STOP, which ends every other bare client after its current statement.
set -uo pipefail

engine=$1 loop=$2 seconds=$3 pause_ms=$4 marks=$5 out=$6 stop=$7
shift 7
[ "${1:-}" = -- ] && shift
mkdir -p "$out"
: > "$out/loops"
: > "$out/statements"

# --- the loop file -----------------------------------------------------------------------
sessions=0 count=0 cur=""
declare -a session part text
while IFS= read -r line || [ -n "$line" ]; do
  if [[ $line =~ ^--kwz-statement\ ([0-9]+)\ ([0-9]+)$ ]]; then
    [ "$count" -gt 0 ] && text[count]=$cur
    count=$((count + 1)); session[count]=${BASH_REMATCH[1]}; part[count]=${BASH_REMATCH[2]}; cur=""
    [ "${session[count]}" -gt "$sessions" ] && sessions=${session[count]}
  elif [ "$count" -gt 0 ]; then
    cur+="$line"$'\n'
  fi
done < "$loop"
[ "$count" -gt 0 ] && text[count]=$cur
[ "$count" -gt 0 ] || { echo "no statement in $loop" > "$out/failed"; touch "$stop"; exit 1; }

fail() {  # message
  { echo "$1"; [ -s "$out/err" ] && sed -n '1,5p' "$out/err"; } > "$out/failed"
  touch "$stop"
  exit 1
}

# --- one engine session for each of the client's --------------------------------------------
mark=__kwz_replay_mark__
case "$engine" in
  postgresql) opening=$'\\o /dev/null\n' ask=$'\\echo '"$mark"$'\n' ending=$'\\q\n' ;;
  firebird) opening=$'SET HEADING OFF;\nOUTPUT /dev/null;\n'
            ask=$'OUTPUT;\nSELECT \''"$mark"$'\' FROM RDB$DATABASE;\nOUTPUT /dev/null;\n'
            ending=$'COMMIT;\nQUIT;\n' ;;
  *) fail "engine $engine" ;;
esac
: > "$out/err"
declare -a to from pid
for s in $(seq 1 "$sessions"); do
  rm -f "$out/in$s" "$out/out$s"
  mkfifo "$out/in$s" "$out/out$s"
  "$@" < "$out/in$s" > "$out/out$s" 2>> "$out/err" &
  pid[s]=$!
  exec {w}> "$out/in$s"
  exec {r}< "$out/out$s"
  to[s]=$w from[s]=$r
  printf '%s' "$opening" >&"$w"
done
finish() {
  local s
  for s in $(seq 1 "$sessions"); do
    printf '%s' "$ending" >&"${to[s]}" 2>/dev/null
    exec {to[s]}>&-
  done
  for s in $(seq 1 "$sessions"); do wait "${pid[s]}" 2>/dev/null; exec {from[s]}<&-; done
  for s in $(seq 1 "$sessions"); do rm -f "$out/in$s" "$out/out$s"; done
}
trap 'kill "${pid[@]}" 2>/dev/null' EXIT

run_one() {  # index: sends the statement, waits for its session's mark
  local s=${session[$1]} line
  printf '%s;\n%s' "${text[$1]}" "$ask" >&"${to[s]}" 2>/dev/null \
    || fail "statement $1 (session $s): the engine's session has ended"
  while :; do
    IFS= read -r -t 600 line <&"${from[s]}" \
      || fail "statement $1 (session $s): no answer from the engine's session: $(head -c 200 <<<"${text[$1]}")"
    [[ $line == *"$mark"* ]] && break
  done
  [ -s "$out/err" ] && fail "statement $1 (session $s) failed: $(head -c 300 <<<"${text[$1]}")"
  return 0
}

now_us() { local t=${EPOCHREALTIME/./}; echo "$t"; }
pause() {  # parts
  [ "$pause_ms" -gt 0 ] && [ "$1" -gt 0 ] && sleep "$(awk -v p="$pause_ms" -v n="$1" 'BEGIN { printf "%.3f", p * n / 1000 }')"
  return 0
}

until_us=$(( $(now_us) + seconds * 1000000 ))
# At least one loop, however short SECONDS is.
while [ ! -e "$stop" ]; do
  busy=0 prev=0
  for i in $(seq 1 "$count"); do
    [ -e "$stop" ] && break 2
    pause $(( ${part[i]} - prev )); prev=${part[i]}
    t0=${EPOCHREALTIME/./}
    run_one "$i"
    t1=${EPOCHREALTIME/./}
    busy=$((busy + t1 - t0))
    echo "$i $(( (t1 - t0) / 1000 )).$(printf '%03d' $(( (t1 - t0) % 1000 )))" >> "$out/statements"
  done
  pause $(( marks - prev ))
  echo "$(( busy / 1000 ))" >> "$out/loops"
  [ "$(now_us)" -lt "$until_us" ] || break
done
finish
trap - EXIT
[ -s "$out/err" ] && fail "the engine's session reported an error at its end"
exit 0
