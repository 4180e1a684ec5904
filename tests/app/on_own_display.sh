#!/bin/sh
# Runs a command on an X server of its own (Xvfb) and stops the server
# afterwards.
#
# The server chooses a free display number itself (-displayfd) and reports
# it once it accepts connections. Guessing a free number from the lock files
# in /tmp, as xvfb-run -a does, races when tests start side by side: two of
# them can pick the same number, and one then talks to the other's server,
# or to one that is shutting down.
#
# Only clients holding this run's cookie may connect (its own authority
# file, no TCP).
#
# Usage: on_own_display.sh WIDTHxHEIGHTxDEPTH COMMAND [ARGS...]
set -u
screen=$1
shift

dir=$(mktemp -d) || exit 1
server=
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
  fi
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
# The server reads every entry of its authority file whatever display it
# names, so the cookie can be written before the number is known.
touch "$dir/server" "$dir/client"
xauth -q -f "$dir/server" add :0 MIT-MAGIC-COOKIE-1 "$cookie" || exit 1

mkfifo "$dir/display" || exit 1
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset -auth "$dir/server" \
  3>"$dir/display" 2>"$dir/server.log" &
server=$!
number=
read -r number <"$dir/display"
if [ -z "$number" ]; then
  echo "on_own_display.sh: Xvfb did not start:" >&2
  cat "$dir/server.log" >&2
  exit 1
fi

export DISPLAY=":$number"
export XAUTHORITY="$dir/client"
xauth -q -f "$XAUTHORITY" add "$DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie" || exit 1

"$@"
status=$?
exit "$status"
