#!/usr/bin/env bash
# What a screen reader hears of the running window, read over AT-SPI: the
# names of the Images Palette's entries, the easel's page, and a text box
# made and typed by keyboard after the text tool was chosen through its
# accessible action (atspi_read.py). Runs the program under a window manager
# with a D-Bus session of its own, the accessibility bus started from it.
#
# Usage: atspi_test.sh QUILLMERE OUTDIR   (run under on_own_display.sh)
# Fails when a tool it needs is missing: at-spi2-core, dbus-bin and
# python3-pyatspi come with scripts/install-deps.sh.
set -euo pipefail

program=$1
out=$2
here=$(dirname "$0")
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
for tool in openbox xdotool xprop import dbus-run-session; do
  command -v "$tool" >/dev/null || fail "no $tool"
done
[ -x /usr/libexec/at-spi-bus-launcher ] || fail "no AT-SPI registry (at-spi2-core)"
# The Debian Python the bindings are installed for, whatever python3 the
# PATH finds first.
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || fail "no python3-pyatspi"

home=$(mktemp -d)
mkdir -p "$out" "$home/run" "$home/data" "$home/config"
chmod 700 "$home/run"
export HOME=$home XDG_RUNTIME_DIR=$home/run XDG_DATA_HOME=$home/data XDG_CONFIG_HOME=$home/config
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$home"' EXIT

exec dbus-run-session -- "$here/../with_window_manager.sh" \
  /usr/bin/python3 "$here/atspi_read.py" "$program" "$home" "$out"
