#!/usr/bin/env bash
# The window as a person meets it, on a real X server under a window manager
# (openbox): the splash is painted while the start is held; a second start
# with another picture hands it to the running window and ends with 0; the
# one window then holds both pictures; closed and started again, it brings
# both back. Screenshots of each step are left in OUTDIR for looking at.
#
# Usage: session_test.sh QUILLMERE OUTDIR   (run under on_own_display.sh)
# Exits 77 (skipped) when openbox, xdotool or ImageMagick is missing.
set -euo pipefail

program=$1
out=$2
for tool in openbox xdotool import convert python3; do
  command -v "$tool" >/dev/null || { echo "no $tool: skipped"; exit 77; }
done

home=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$home"' EXIT
mkdir -p "$out" "$home/run" "$home/data" "$home/config"
chmod 700 "$home/run"
export HOME=$home XDG_RUNTIME_DIR=$home/run XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config
export QT_QPA_PLATFORM=xcb
rm -f "$out"/session-*.png

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

openbox &
managed() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for 20 managed || fail "openbox did not start"

convert -size 640x480 xc:'#ff0000' "$home/red.png"
convert -size 480x640 xc:'#0000ff' "$home/blue.png"

# The mean brightness and the spread of a region of the screen, 0 to 1.
region() { convert "$1" -crop "$2" +repage -colorspace Gray -format '%[fx:mean] %[fx:standard_deviation]\n' info:; }

# --- the first start: the splash is painted while the start is held --------------
"$program" "$home/red.png" 2>"$out/session-first.log" &
first=$!
# Waited for rather than timed, so that a loaded machine starts late but
# still passes.
shown() { [ -n "$(xdotool search --onlyvisible --class Quillmere 2>/dev/null)" ]; }
wait_for 60 shown || fail "the splash did not show"
# The splash taken off the screen and put back, as a window manager that
# maps it late does: it must paint itself again, during the hold.
for id in $(xdotool search --onlyvisible --class Quillmere); do
  xdotool windowunmap --sync "$id" windowmap --sync "$id"
done
mean=0 spread=0
splash_painted() {
  import -window root "$out/session-1-splash.png"
  read -r mean spread < <(region "$out/session-1-splash.png" 400x400+440+312)
  python3 -c "import sys; sys.exit(0 if $mean > 0.05 and $spread > 0.02 else 1)"
}
wait_for 10 splash_painted || fail "the splash is not painted (mean $mean, spread $spread)"

# The main window's title names the album, if any, and marks unsaved
# changes ("holiday — Quillmere *"); the splash has no such title.
window_ids() { xdotool search --onlyvisible --name '^(.* — )?Quillmere( \*)?$' 2>/dev/null || true; }
window_open() { [ -n "$(window_ids)" ]; }
wait_for 60 window_open || fail "the window did not open"
sleep 2
# The title bar shows the window's own title, nothing appended: the picture
# read is an unsaved change of an untitled album.
title=$(xdotool getwindowname "$(window_ids | head -1)")
[ "$title" = "Untitled — Quillmere *" ] || fail "the title bar reads \"$title\""

# --- a second start hands its picture over and ends with 0 -----------------------
started=$(date +%s)
timeout 90 "$program" "$home/blue.png" 2>"$out/session-second.log" || fail "the second start ended with $?"
[ $(($(date +%s) - started)) -lt 60 ] || fail "the second start took too long"
kill -0 "$first" || fail "the first window ended"
[ "$(window_ids | wc -l)" -eq 1 ] || fail "not one window: $(window_ids | wc -l)"

# The window keeps its work a few seconds after each change: both pictures.
manifest=$XDG_DATA_HOME/Quillmere/work/manifest.json
kept_pictures() {
  python3 - "$manifest" <<'PY'
import base64, json, sys
try:
    work = json.load(open(sys.argv[1]))
except (OSError, ValueError):
    sys.exit(1)
names = [base64.b64decode(e["params"]["fileName"]).decode().rsplit("/", 1)[-1] for e in work["images"]["entries"]]
print(" ".join(names))
PY
}
kept_both() { [ "$(kept_pictures)" = "red.png blue.png" ]; }
wait_for 60 kept_both || fail "the kept work holds: $(kept_pictures)"
import -window root "$out/session-2-both.png"

# Both pictures in the Images Palette: red and blue in its strip.
colours_in_palette() {
  local shot=$1 id x y
  id=$(window_ids | head -1)
  eval "$(xdotool getwindowgeometry --shell "$id")"
  for colour in '#ff0000' '#0000ff'; do
    convert "$shot" -crop "177x400+$X+$((Y + 140))" +repage -fuzz 5% -fill white -opaque "$colour" \
      -fill black +opaque white -format '%[fx:mean > 0.005]' info:
    echo
  done
}
[ "$(colours_in_palette "$out/session-2-both.png" | tr -d '\n')" = "11" ] || fail "the palette does not show both pictures"

# --- closed, and started again: both come back ------------------------------------
xdotool windowactivate --sync "$(window_ids | head -1)" key --clearmodifiers alt+F4
ended() { ! kill -0 "$1" 2>/dev/null; }
wait_for 90 ended "$first" || fail "the window did not close"
wait "$first" || fail "the first window ended with $?"

"$program" 2>"$out/session-third.log" &
third=$!
wait_for 60 window_open || fail "the window did not open again"
sleep 4
import -window root "$out/session-3-back.png"
[ "$(colours_in_palette "$out/session-3-back.png" | tr -d '\n')" = "11" ] || fail "the pictures did not come back"
xdotool windowactivate --sync "$(window_ids | head -1)" key --clearmodifiers alt+F4
wait_for 90 ended "$third" || fail "the window did not close"
kept_both || fail "the kept work holds after the second session: $(kept_pictures)"
echo "session as expected; screenshots in $out"
