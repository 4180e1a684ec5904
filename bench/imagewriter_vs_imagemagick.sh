#!/usr/bin/env bash
# Times Quillmere's image writers against ImageMagick as whole processes:
# one A4 page (2100 x 2970, 24-bit, an album page of two photographs and a
# caption) read once from raw pixels and saved 10 times in each format, by
# quill_write_raw and by `convert` writing 10 copies of the same pixels
# with the options that match our files (quality 80 4:2:0 JPEG at 300 dpi,
# undithered 256-colour GIF, uncompressed TIFF, PNG level 5 without row
# filters, 40-byte-header BMP, lossless JPEG 2000, ...). Both run on one
# thread (MAGICK_THREAD_LIMIT=1); our writers also flush each file to the
# disk before renaming it into place, which ImageMagick does not.
# Prints the median of each and the ratio quill / ImageMagick.
#
#   bench/imagewriter_vs_imagemagick.sh [runs] [formats...]
#     (default 3 runs of jpg gif tif pcx png bmp jp2 tga ppm)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-3}"
shift || true
formats=("$@")
[ ${#formats[@]} -eq 0 ] && formats=(jpg gif tif pcx png bmp jp2 tga ppm)

./scripts/install-deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUILL_BUILD_TESTS=OFF -DQUILL_BUILD_FUZZ=OFF >/dev/null
cmake --build build/bench -j2 --target quill_write_raw >/dev/null
tool="$PWD/build/bench/bench/quill_write_raw"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
width=2100 height=2970
"$tool" --make-page page.rgb "$width" "$height"
export MAGICK_THREAD_LIMIT=1

# ImageMagick's options and output prefix for one format.
magick_options() {
  case "$1" in
    jpg) echo "-quality 80 -sampling-factor 2x2 -units PixelsPerInch -density 300" ;;
    gif) echo "+dither -colors 256" ;;
    tif) echo "-compress none" ;;
    png) echo "-define png:compression-level=5 -define png:compression-filter=0" ;;
    jp2) echo "-quality 100" ;;
    tga) echo "-compress none" ;;
    *) echo "" ;;
  esac
}
magick_prefix() { [ "$1" = bmp ] && echo "BMP3:" || true; }

now() { date +%s%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

printf "Saving one A4 page 10 times, median of %s runs, whole processes, one thread:\n" "$runs"
printf "  %-6s %12s %14s %8s %14s %14s\n" format quill ImageMagick ratio "quill bytes" "IM bytes"
for format in "${formats[@]}"; do
  ours=() theirs=()
  quill_files=() magick_writes=()
  for i in $(seq 1 10); do
    quill_files+=("q$i.$format")
    magick_writes+=("(" +clone -write "$(magick_prefix "$format")m$i.$format" +delete ")")
  done
  # shellcheck disable=SC2046
  for run in $(seq 1 "$runs"); do
    start=$(now)
    "$tool" page.rgb "$width" "$height" "${quill_files[@]}"
    ours+=($(( ($(now) - start) / 1000000 )))
    start=$(now)
    convert -size "${width}x${height}" -depth 8 rgb:page.rgb $(magick_options "$format") "${magick_writes[@]}" null:
    theirs+=($(( ($(now) - start) / 1000000 )))
  done
  q=$(printf "%s\n" "${ours[@]}" | median)
  m=$(printf "%s\n" "${theirs[@]}" | median)
  printf "  %-6s %9s ms %11s ms %8.2f %14s %14s\n" "$format" "$q" "$m" "$(awk -v q="$q" -v m="$m" "BEGIN { print q / m }")" \
    "$(stat -c %s "q1.$format")" "$(stat -c %s "m1.$format")"
  rm -f q*."$format" m*."$format"
done
