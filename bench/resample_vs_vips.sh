#!/usr/bin/env bash
# Times Quillmere's resampler against libvips as whole processes: a 6000 × 4000
# 24-bit picture reduced to 1500 × 1000 with rfFastLinear and with rfTriangle
# by quill_resample_raw (raw pixels in, raw pixels out), and by libvips
# (its own .v format in and out), so that no image codec is timed:
# `vips reduce 4 4 --kernel linear` does the same work as rfFastLinear's box
# reduction and is the like-for-like reference; `vips resize --kernel linear`
# does more. Prints the median of each, its ratio to vips reduce, and how far
# each result lies from vips reduce's pixels.
#
# libvips-tools and hyperfine serve this comparison only: when they are
# missing the script installs them itself (they are not project dependencies).
#
#   bench/resample_vs_vips.sh [runs]      (default 10 runs after 2 warm-ups)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-10}"

source bench/support/comparison.sh
install_comparison_tools vips libvips-tools hyperfine hyperfine

./scripts/install-deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUILL_BUILD_TESTS=OFF -DQUILL_BUILD_FUZZ=OFF >/dev/null
cmake --build build/bench -j2 --target quill_resample_raw >/dev/null
tool="$PWD/build/bench/bench/quill_resample_raw"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
"$tool" --make-picture picture.raw 6000 4000
vips rawload picture.raw picture.v 6000 4000 3

hyperfine --shell=none --warmup 2 --runs "$runs" --export-csv times.csv --style basic \
  -n "quill rfFastLinear" "$tool fastlinear picture.raw 6000 4000 fastlinear.raw 1500 1000" \
  -n "quill rfTriangle" "$tool triangle picture.raw 6000 4000 triangle.raw 1500 1000" \
  -n "vips reduce linear" "vips reduce picture.v vips.v 4 4 --kernel linear" \
  -n "vips resize linear" "vips resize picture.v resized.v 0.25 --kernel linear" >/dev/null

# Mean absolute difference of a raw result from vips reduce's, per channel value.
difference() {
  vips rawload "$1" result.v 1500 1000 3
  vips subtract result.v vips.v delta.v
  vips abs delta.v absolute.v
  vips avg absolute.v
}

echo
echo "Reducing 6000 x 4000 to 1500 x 1000, median of $runs runs, whole processes ($(nproc) cores):"
awk -F, -v fast="$(difference fastlinear.raw)" -v triangle="$(difference triangle.raw)" '
  NR > 1 { name[NR - 1] = $1; median[NR - 1] = $4 * 1000; usr[NR - 1] = $5 * 1000; sys[NR - 1] = $6 * 1000 }
  END {
    reference = median[3]
    printf "  %-20s %10s %10s %10s %16s %20s\n", "", "median", "user mean", "sys mean", "time / reduce", "mean |difference|"
    for (i = 1; i <= 4; ++i)
      printf "  %-20s %7.1f ms %7.1f ms %7.1f ms %16.2f %20s\n", name[i], median[i], usr[i], sys[i],
             median[i] / reference, i == 1 ? sprintf("%.2f", fast) : i == 2 ? sprintf("%.2f", triangle) : "-"
  }' times.csv
