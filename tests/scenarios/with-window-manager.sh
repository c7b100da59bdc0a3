#!/bin/sh
# Runs a command on the X display that xvfb-run gave, under a window manager (openbox), as a
# user's desktop has one: windows get frames and title bars, are placed, maximised and
# activated by it. Waits for the manager to announce itself before the command starts, and
# ends it afterwards; the command's exit code is this script's.
#   with-window-manager.sh COMMAND [ARG...]
openbox --sm-disable >/dev/null 2>&1 &
wm=$!
i=0
while [ $i -lt 100 ] && ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  sleep 0.05
  i=$((i + 1))
done
"$@"
rc=$?
kill $wm 2>/dev/null
wait $wm 2>/dev/null
exit $rc
