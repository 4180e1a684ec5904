#!/usr/bin/env bash
# Times flattening an A4 page (2100 × 2970) of 20 objects against the same
# composition done by ImageMagick's convert, and prints the ratio.
#
# The page holds 8 pictures of 4000 × 3000 (12 MP) in 900 × 600 frames, 4
# text boxes and 8 shapes (boxes, ellipses, lines); every second object of
# each kind has a soft shadow (radius 3). Quillmere's side is the benchmark
# BM_FlattenA4Page of bench_vectview (CopyObjectsToBack with the pictures in
# memory), the pictures reduced with the low-pass filter the window uses
# (BM_FlattenA4Page/1; /0, by the nearest pixel, is printed beside it).
# ImageMagick's side reads the pictures from raw PPM files, resizes
# each to its frame, gives shadows with -shadow, draws shapes and text with
# -draw and composites everything with -composite onto a white page, writing
# nothing (null:). The same frames as bench/support/easelscene.h.
#
#   bench/flatten_vs_imagemagick.sh [runs]      (default 3 runs each)
#
# CONVERT names the convert to time (default: convert on the PATH);
# MAGICK_OUT, when set, names a file for ImageMagick's page, to look at.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-3}"
convert="${CONVERT:-convert}"

./scripts/install-deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUILL_BUILD_TESTS=OFF -DQUILL_BUILD_FUZZ=OFF >/dev/null
cmake --build build/bench -j2 --target bench_vectview >/dev/null
bench="$PWD/build/bench/bench/bench_vectview"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The pictures: gradients in eight colour pairs, 12 MP each.
colours=(red:blue orange:navy gold:purple green:maroon teal:pink olive:white sienna:cyan gray:yellow)
for i in "${!colours[@]}"; do
  "$convert" -size 4000x3000 "gradient:${colours[$i]/:/-}" -depth 8 "$work/picture$i.ppm"
done

# kind x1 y1 x2 y2 shadow
frames=(
  "picture 100 100 999 699 1"     "picture 1100 100 1999 699 0"
  "picture 100 800 999 1399 1"    "picture 1100 800 1999 1399 0"
  "picture 100 1500 999 2099 1"   "picture 1100 1500 1999 2099 0"
  "picture 100 2200 999 2799 1"   "picture 1100 2200 1999 2799 0"
  "text 150 150 949 299 1"        "text 1150 850 1949 999 0"
  "text 150 1550 949 1699 1"      "text 1150 2250 1949 2399 0"
  "box 300 400 699 599 1"         "box 1300 1100 1699 1299 0"
  "ellipse 300 1700 699 1999 1"   "ellipse 1300 2500 1699 2749 0"
  "line 50 2880 2050 2880 1"      "line 1050 50 1050 2900 0"
  "frame 40 40 2059 2929 0"       "ellipse 900 1300 1199 1599 1"
)

args=(-size 2100x2970 xc:white)
picture=0
shadow_of() {  # the layer on the stack gets a shadow under it
  args+=("(" +clone -background black -shadow 100x3+0+0 ")" +swap -background none -layers merge +repage)
}
for f in "${frames[@]}"; do
  read -r kind x1 y1 x2 y2 shadow <<<"$f"
  w=$((x2 - x1 + 1)) h=$((y2 - y1 + 1))
  case "$kind" in
    picture)
      args+=("(" "$work/picture$picture.ppm" -resize "${w}x${h}!")
      picture=$((picture + 1)) ;;
    text)
      args+=("(" -size "${w}x${h}" xc:none -font Liberation-Sans -pointsize 48 -fill "rgb(40,60,160)"
             -draw "text 4,52 'Quillmere'") ;;
    box)
      args+=("(" -size "$((w + 8))x$((h + 8))" xc:none -fill "rgb(200,120,40)" -stroke black -strokewidth 4
             -draw "rectangle 4,4 $((w + 3)),$((h + 3))") ;;
    ellipse)
      args+=("(" -size "$((w + 8))x$((h + 8))" xc:none -fill "rgb(60,160,90)" -stroke black -strokewidth 4
             -draw "ellipse $((w / 2 + 4)),$((h / 2 + 4)) $((w / 2)),$((h / 2)) 0,360") ;;
    line)
      args+=("(" -size "$((w + 8))x$((h + 8))" xc:none -stroke black -strokewidth 4
             -draw "line 4,4 $((w + 3)),$((h + 3))") ;;
    frame)
      args+=("(" -size "$((w + 8))x$((h + 8))" xc:none -fill none -stroke black -strokewidth 4
             -draw "rectangle 4,4 $((w + 3)),$((h + 3))") ;;
  esac
  [ "$shadow" = 1 ] && shadow_of
  args+=(")" -geometry "+$((x1 - 4))+$((y1 - 4))" -composite)
done
args+=("${MAGICK_OUT:-null:}")

median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo "ImageMagick: $runs runs of the composition"
# Each run's wall seconds and CPU seconds (user and system, all threads):
# on a machine shared with other work the CPU times compare more steadily.
for _ in $(seq "$runs"); do
  /usr/bin/time -f "%e %U %S" -o "$work/run" "$convert" "${args[@]}"
  cat "$work/run"
done >"$work/magick"

echo "Quillmere: BM_FlattenA4Page, $runs repetitions"
"$bench" --benchmark_filter=BM_FlattenA4Page --benchmark_repetitions="$runs" \
  --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null >"$work/quill.csv"
# The median wall (column 3) or CPU (column 4) seconds of /1 (filtered) or
# /0 (nearest pixel).
quill_median() {
  awk -F, -v name="\"BM_FlattenA4Page/$1/process_time/real_time_median\"" -v column="$2" \
    '$1 == name { print $column / 1000 }' "$work/quill.csv"
}

magick=$(awk '{ print $1 }' "$work/magick" | median)
magick_cpu=$(awk '{ print $2 + $3 }' "$work/magick" | median)
awk -v m="$magick" -v mc="$magick_cpu" -v q="$(quill_median 1 3)" -v qc="$(quill_median 1 4)" \
  -v n="$(quill_median 0 3)" -v nc="$(quill_median 0 4)" 'BEGIN {
  printf "                                     wall       CPU\n"
  printf "ImageMagick median:               %7.3f s %7.3f s\n", m, mc
  printf "Quillmere, low-pass filter:       %7.3f s %7.3f s\n", q, qc
  printf "Quillmere, nearest pixel:         %7.3f s %7.3f s\n", n, nc
  printf "Quillmere with the filter is %.1f x faster (%.1f x in CPU time)\n", m / q, mc / qc }'
