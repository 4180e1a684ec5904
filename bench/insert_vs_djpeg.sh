#!/usr/bin/env bash
# Adding 50 JPEGs of 12 megapixels (4000 × 3000) to the Images Palette,
# against djpeg decoding the same files: each side as whole processes, the
# median of several runs, and the peak memory of each.
#
# djpeg comes from libjpeg-turbo-progs (scripts/install-deps.sh).
#
#   bench/insert_vs_djpeg.sh [runs]      (default 3 runs after 1 warm-up)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-3}"

. bench/support/wholeprocess.sh
build_bench_targets quill_insert_jpegs

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# One photograph-like picture, written under 50 names so that every run
# reads the same bytes.
build/bench/bench/quill_insert_jpegs --make-sample "$work/photo.jpg"
for i in $(seq -w 1 50); do cp "$work/photo.jpg" "$work/photo$i.jpg"; done
rm "$work/photo.jpg"
files=("$work"/photo*.jpg)

djpeg_all() { for f in "${files[@]}"; do djpeg -dct int -outfile /dev/null "$f"; done; }

quill=$(time_runs build/bench/bench/quill_insert_jpegs "${files[@]}" | median)
djpeg=$(time_runs djpeg_all | median)
quill_peak=$(/usr/bin/time -f %M build/bench/bench/quill_insert_jpegs "${files[@]}" 2>&1 >/dev/null | tail -1)
djpeg_peak=$(/usr/bin/time -f %M djpeg -dct int -outfile /dev/null "${files[0]}" 2>&1 >/dev/null | tail -1)
echo "50 JPEGs of 4000 x 3000, median of $runs runs"
echo "  quillmere InsertFromFile  ${quill} s   peak ${quill_peak} KiB"
echo "  djpeg (one per file)      ${djpeg} s   peak ${djpeg_peak} KiB"
echo "  ratio                     $(echo "scale=3; $quill / $djpeg" | bc)"
