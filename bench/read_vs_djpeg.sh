#!/usr/bin/env bash
# Adding 50 different photographs of 12 megapixels (4000 x 3000 JPEGs) to
# the Images Palette, dropped onto the window and chosen in the open dialog
# (timed from "Open"), the window on the (offscreen) screen both times,
# against djpeg decoding the same files one after another as whole
# processes. djpeg runs before each of
# ours, run after run, so that all see the same load and each of ours
# starts after the same pause; each figure is the median of the runs, and
# the ratios are taken of the medians.
#
#   bench/read_vs_djpeg.sh [runs]      (default 5 runs after 1 warm-up)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"

. bench/support/wholeprocess.sh
build_bench_targets quill_keep_jpegs quill_read_jpegs

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/bench/bench/quill_keep_jpegs --make-samples "$work" 50
files=("$work"/photo*.jpg)

djpeg_all() { for f in "${files[@]}"; do djpeg -dct int -outfile /dev/null "$f"; done; }
seconds_of() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null
  end=$(date +%s.%N)
  echo "$end - $start" | bc
}

build/bench/bench/quill_read_jpegs "${files[@]}" >/dev/null  # warm-up
for r in $(seq "$runs"); do
  seconds_of djpeg_all >>"$work/djpeg"
  build/bench/bench/quill_read_jpegs "${files[@]}" >>"$work/dropped"
  seconds_of djpeg_all >>"$work/djpeg"
  build/bench/bench/quill_read_jpegs --open "${files[@]}" 2>/dev/null >>"$work/opened"
done
djpeg=$(median <"$work/djpeg")
dropped=$(median <"$work/dropped")
opened=$(median <"$work/opened")

runs_of() { tr '\n' ' ' <"$work/$1"; }
echo "50 JPEGs of 4000 x 3000 ($(du -cm "${files[@]}" | tail -1 | cut -f1) MB), median of $runs runs, $(nproc) cores"
printf '  %-36s %7.3f s   (runs: %s)\n' "djpeg, one file after another" "$djpeg" "$(runs_of djpeg)" \
  "dropped onto the window" "$dropped" "$(runs_of dropped)" "chosen in the open dialog" "$opened" "$(runs_of opened)"
echo "  dropped / djpeg   $(echo "scale=3; $dropped / $djpeg" | bc)   (goal at most 0.7)"
echo "  opened / djpeg    $(echo "scale=3; $opened / $djpeg" | bc)   (goal at most 0.7)"
