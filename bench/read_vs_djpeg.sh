#!/usr/bin/env bash
# Adding 50 different photographs of 12 megapixels (4000 x 3000 JPEGs) to
# the Images Palette, as dropping them onto the window does, against djpeg
# decoding the same files one after another as whole processes. The two
# take turns, run after run, so that both see the same load; each figure is
# the median of the runs, and the ratio is taken of the medians.
#
#   bench/read_vs_djpeg.sh [runs]      (default 5 runs after 1 warm-up)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"

. bench/support/wholeprocess.sh
./scripts/install-deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILL_BUILD_TESTS=OFF -DQUILL_BUILD_FUZZ=OFF >/dev/null
cmake --build build/bench --target quill_keep_jpegs quill_read_jpegs >/dev/null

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
djpeg_all
for r in $(seq "$runs"); do
  build/bench/bench/quill_read_jpegs "${files[@]}" >>"$work/ours"
  seconds_of djpeg_all >>"$work/djpeg"
done
ours=$(median <"$work/ours")
djpeg=$(median <"$work/djpeg")

echo "50 JPEGs of 4000 x 3000 ($(du -sm --exclude=ours --exclude=djpeg "$work" | cut -f1) MB), median of $runs runs, $(nproc) cores"
printf '  %-40s %7.3f s   (runs: %s)\n' "dropped into the Images Palette" "$ours" "$(tr '\n' ' ' <"$work/ours")"
printf '  %-40s %7.3f s   (runs: %s)\n' "djpeg, one file after another" "$djpeg" "$(tr '\n' ' ' <"$work/djpeg")"
echo "  ours / djpeg   $(echo "scale=3; $ours / $djpeg" | bc)   (goal at most 0.7)"
