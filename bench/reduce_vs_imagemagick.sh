#!/usr/bin/env bash
# How closely, and how fast, Quillmere reduces photographs for the page
# (rfSmooth, the filter of pictures on pages and of thumbnails), measured
# against ImageMagick's `-filter Lanczos -resize` and `-filter Triangle
# -resize` of the same picture to the same size, and timed beside libvips'
# `vips reduce --kernel lanczos3`.
#
# The photographs are those of bench/support/comparison.sh: five 2560 × 1600
# photographs with fine detail.
#
# For each photograph and each factor (2, 4, 7.6, 12) it prints the PSNR of
# rfSmooth against both references, and, for comparison, of what the page
# got before (the nearest pixel, rfNone) and of the resampler's rfTriangle
# (corner-aligned, 8-bit weights) against ImageMagick's Lanczos. Then the
# median wall time of reducing the first photograph at each factor as whole
# processes (raw pixels in and out, no codec): quill_resample_raw, vips
# reduce, convert.
#
#   bench/reduce_vs_imagemagick.sh [runs]      (default 5 timed runs)
#
# CONVERT and COMPARE name the ImageMagick programs (default: on the PATH).
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
convert="${CONVERT:-convert}"
compare="${COMPARE:-compare}"

source bench/support/comparison.sh
install_comparison_tools vips libvips-tools hyperfine hyperfine
./scripts/install-deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUILL_BUILD_TESTS=OFF -DQUILL_BUILD_FUZZ=OFF >/dev/null
cmake --build build/bench -j2 --target quill_resample_raw >/dev/null
tool="$PWD/build/bench/bench/quill_resample_raw"

fetch_photographs
names=("${photo_names[@]}")

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
W0=2560 H0=1600
factors=(2 4 7.6 12)
size_for() { awk -v n="$1" -v f="$2" 'BEGIN { printf "%d", n / f + 0.5 }'; }
psnr() { "$compare" -metric PSNR "$1" "$2" null: 2>&1 | awk '{ print $1 }'; }
as_ppm() { "$convert" -size "$2" -depth 8 "rgb:$1" "$3"; }

echo "PSNR in dB against ImageMagick's reduction of the same photograph to the same size"
printf "  %-13s %6s %11s %11s %11s %11s\n" photograph factor "vs Lanczos" "vs Triangle" "nearest" "rfTriangle"
for name in "${names[@]}"; do
  "$convert" "$photos/$name.jpg" -strip "rgb:$name.raw"
  for f in "${factors[@]}"; do
    w=$(size_for $W0 "$f") h=$(size_for $H0 "$f")
    "$convert" -size ${W0}x${H0} -depth 8 "rgb:$name.raw" -filter Lanczos -resize "${w}x${h}!" lanczos.ppm
    "$convert" -size ${W0}x${H0} -depth 8 "rgb:$name.raw" -filter Triangle -resize "${w}x${h}!" triangle.ppm
    for filter in smooth none triangle; do
      "$tool" "$filter" "$name.raw" $W0 $H0 "$filter.raw" "$w" "$h"
      as_ppm "$filter.raw" "${w}x${h}" "$filter-ours.ppm"
    done
    printf "  %-13s %6s %11s %11s %11s %11s\n" "$name" "$f" "$(psnr smooth-ours.ppm lanczos.ppm)" \
      "$(psnr smooth-ours.ppm triangle.ppm)" "$(psnr none-ours.ppm lanczos.ppm)" "$(psnr triangle-ours.ppm lanczos.ppm)"
  done
done

echo
echo "Reducing ${names[0]} (${W0} x ${H0}), median of $runs runs, whole processes ($(nproc) cores):"
vips rawload "${names[0]}.raw" photo.v $W0 $H0 3
printf "  %-6s %13s %13s %13s %17s %17s\n" factor "quill smooth" "vips reduce" "convert" "vips / quill" "convert / quill"
for f in "${factors[@]}"; do
  w=$(size_for $W0 "$f") h=$(size_for $H0 "$f")
  hyperfine --shell=none --warmup 1 --runs "$runs" --export-csv times.csv --style none \
    -n quill "$tool smooth ${names[0]}.raw $W0 $H0 out.raw $w $h" \
    -n vips "vips reduce photo.v out.v $f $f --kernel lanczos3" \
    -n convert "$convert -size ${W0}x${H0} -depth 8 rgb:${names[0]}.raw -filter Lanczos -resize ${w}x${h}! rgb:out.raw" \
    >/dev/null
  awk -F, -v f="$f" 'NR > 1 { m[NR - 1] = $4 * 1000 }
    END { printf "  %-6s %10.1f ms %10.1f ms %10.1f ms %17.2f %17.2f\n", f, m[1], m[2], m[3], m[2] / m[1], m[3] / m[1] }' \
    times.csv
done
