#!/usr/bin/env bash
# Adding 20 HEIC pictures of 12 megapixels (4000 × 3000) to the Images
# Palette, against libheif's heif-convert decoding the same files into
# .y4m (raw YUV, so no encoder is timed): each side as whole processes, the
# median of several runs, and their ratio.
#
# The HEIC file is made once, from the photograph-like sample of
# quill_insert_jpegs, by libheif's own encoder (heif-enc). heif-enc and
# heif-convert come from libheif-examples (scripts/install-deps.sh).
#
#   bench/insert_vs_heifconvert.sh [runs]      (default 3 runs after 1 warm-up)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-3}"

. bench/support/wholeprocess.sh
build_bench_targets quill_insert_jpegs

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/bench/bench/quill_insert_jpegs --make-sample "$work/photo.jpg"
heif-enc -q 80 -o "$work/photo.heic" "$work/photo.jpg" >/dev/null
rm "$work/photo.jpg"
for i in $(seq -w 1 20); do cp "$work/photo.heic" "$work/photo$i.heic"; done
rm "$work/photo.heic"
files=("$work"/photo*.heic)

convert_all() { for f in "${files[@]}"; do heif-convert "$f" "$work/out.y4m" >/dev/null; done; }

quill=$(time_runs build/bench/bench/quill_insert_jpegs "${files[@]}" | median)
heif=$(time_runs convert_all | median)
rm -f "$work/out.y4m"
echo "20 HEIC pictures of 4000 x 3000, median of $runs runs"
echo "  quillmere InsertFromFile        ${quill} s"
echo "  heif-convert to .y4m (per file) ${heif} s"
echo "  ratio                           $(echo "scale=3; $quill / $heif" | bc)"
