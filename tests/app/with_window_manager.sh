#!/bin/sh
# Runs a command on the X display of $DISPLAY with openbox as its window
# manager, so that clicks activate windows as on a desktop. The window
# manager is stopped by its process id afterwards.
openbox --sm-disable >/dev/null 2>&1 &
manager=$!
sleep 1
"$@"
status=$?
kill "$manager" 2>/dev/null
wait "$manager" 2>/dev/null
exit "$status"
