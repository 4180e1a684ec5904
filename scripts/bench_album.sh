#!/usr/bin/env bash
# The whole album process against ImageMagick: N pictures of 12 megapixels
# (4000 x 3000 JPEG) made into one A4 PDF by `quillmere --album`, and by
# `convert` (resize, centre, extend to 2100 x 2970, JPEG pages) joined by
# img2pdf. Prints wall time, peak memory of each and the time ratio.
#   scripts/bench_album.sh [N]          (N = 50 by default)
# QUILLMERE names another build of the program (Release by default).
set -euo pipefail
cd "$(dirname "$0")/.."
count="${1:-50}"

./scripts/install-deps.sh
program="${QUILLMERE:-}"
if [ -z "$program" ]; then
  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUILL_BUILD_TESTS=OFF -DQUILL_BUILD_FUZZ=OFF >/dev/null
  cmake --build build/bench --target quillmere
  program=build/bench/src/app/quillmere
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
for i in $(seq -w 1 "$count"); do
  convert -size 4000x3000 plasma:fractal -seed "$i" -quality 90 "$work/IMG_$i.jpg"
done

measure() {  # label, command...: prints seconds and peak kilobytes
  local label="$1"; shift
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >/dev/null 2>&1
  read -r seconds kilobytes < "$work/time"
  echo "$label: $seconds s, peak $((kilobytes / 1024)) MiB"
  eval "${label}_seconds=$seconds"
}

measure quillmere "$program" --album "$work/quill.pdf" "$work"/IMG_*.jpg

imagemagick() {
  mkdir -p "$work/pages"
  for picture in "$work"/IMG_*.jpg; do
    convert "$picture" -resize 2100x2970 -background white -gravity center -extent 2100x2970 \
      "$work/pages/$(basename "$picture")"
  done
  img2pdf --pagesize A4 -o "$work/magick.pdf" "$work"/pages/*.jpg
}
export -f imagemagick
export work
measure imagemagick bash -c imagemagick

echo "ratio quillmere / imagemagick: $(echo "scale=2; $quillmere_seconds / $imagemagick_seconds" | bc)"
