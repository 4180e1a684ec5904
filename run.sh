#!/usr/bin/env bash
# Installs what is missing, builds Quillmere (Release) and starts it.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUILL_BUILD_TESTS=OFF -DQUILL_BUILD_BENCH=OFF -DQUILL_BUILD_FUZZ=OFF >/dev/null
cmake --build build/release --target quillmere

program=build/release/src/app/quillmere
# The command-line mode (--album, --help, --version) needs no display.
for argument in "$@"; do
  case "$argument" in
    --) break ;;
    --album|--album=*|--help|-h|--version|-v) exec "$program" "$@" ;;
  esac
done
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display is available: starting Quillmere on a virtual display (Xvfb)."
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$program" "$@"
fi
exec "$program" "$@"
