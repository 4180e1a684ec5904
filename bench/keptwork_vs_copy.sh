#!/usr/bin/env bash
# Keeping the work of 50 photographs of 12 megapixels read from JPEG files,
# against copying the same files, and bringing it back, against djpeg
# decoding them one file after another. Each figure is the median of
# several runs; djpeg runs as whole processes, the rest is timed inside one
# process (quill_keep_jpegs), since the window keeps and restores work while
# it runs. Reading the files into the Images Palette is reported beside
# djpeg as well.
#
#   bench/keptwork_vs_copy.sh [runs]      (default 5 runs after 1 warm-up)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"

. bench/support/wholeprocess.sh
build_bench_targets quill_keep_jpegs
program=build/bench/bench/quill_keep_jpegs

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/photos"
"$program" --make-samples "$work/photos" 50
files=("$work"/photos/photo*.jpg)

djpeg_all() { for f in "${files[@]}"; do djpeg -dct int -outfile /dev/null "$f"; done; }

"$program" "$work/scratch" "${files[@]}" >/dev/null  # warm-up
for r in $(seq "$runs"); do "$program" "$work/scratch" "${files[@]}"; done >"$work/steps"
read_s=$(awk '{print $1}' "$work/steps" | median)
copy_s=$(awk '{print $2}' "$work/steps" | median)
write_s=$(awk '{print $3}' "$work/steps" | median)
restore_s=$(awk '{print $4}' "$work/steps" | median)
djpeg_s=$(time_runs djpeg_all | median)

echo "50 JPEGs of 4000 x 3000 ($(du -sm "$work/photos" | cut -f1) MB), median of $runs runs, $(nproc) cores"
printf '  %-34s %7.3f s\n' "copying the files" "$copy_s" "keeping the work (first write)" "$write_s" \
  "djpeg, one file after another" "$djpeg_s" "restoring the work" "$restore_s" "reading into the Images Palette" "$read_s"
echo "  write / copy      $(echo "scale=3; $write_s / $copy_s" | bc)   (goal at most 2)"
echo "  restore / djpeg   $(echo "scale=3; $restore_s / $djpeg_s" | bc)   (goal at most 1.2)"
echo "  read / djpeg      $(echo "scale=3; $read_s / $djpeg_s" | bc)   (goal at most 0.7)"
