#!/bin/sh
# Runs a command on the X display of $DISPLAY with openbox as its window
# manager, so that clicks activate windows as on a desktop. The command
# starts once openbox manages the display (at most 20 s of waiting); the
# window manager is stopped by its process id afterwards.
openbox --sm-disable >/dev/null 2>&1 &
manager=$!
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  tries=$((tries + 1))
  [ "$tries" -ge 200 ] && break
  sleep 0.1
done
"$@"
status=$?
kill "$manager" 2>/dev/null
wait "$manager" 2>/dev/null
exit "$status"
