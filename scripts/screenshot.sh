#!/usr/bin/env bash
# Takes the screenshot the AppStream metadata shows: builds quill_screenshot
# (Release, in build/release like ./run.sh, or in the build folder given) and
# saves the main window at work
# as docs/screenshots/main-window.png, drawn on Qt's offscreen platform, so
# no display is needed and every run gives the same picture.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
./scripts/install-deps.sh
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUILL_BUILD_TESTS=OFF -DQUILL_BUILD_BENCH=OFF -DQUILL_BUILD_FUZZ=OFF >/dev/null
fi
cmake --build "$build" --target quill_screenshot
mkdir -p docs/screenshots
QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 "$build/src/app/desktop/quill_screenshot" \
  docs/screenshots/main-window.png
echo "docs/screenshots/main-window.png"
