#!/usr/bin/env bash
# The album mode as a whole process: 6 different photographs of 12
# megapixels (4000 x 3000 JPEGs) made into an A4 PDF. Reports the median of
# several runs of its wall time, its CPU time (user + system) and their
# ratio, which tells how much of the time more than one core worked (1 on
# one core, 0.5 when two cores worked all along), and its peak resident
# memory.
#
# Given the path of another build of quillmere (an earlier version, say),
# runs it beside this one, run for run, and reports both.
#
#   bench/album_on_cores.sh [runs] [other-quillmere]   (default 5 runs after 1 warm-up)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
other="${2:-}"

. bench/support/wholeprocess.sh
build_bench_targets quillmere quill_keep_jpegs
program=build/bench/src/app/quillmere

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/photos"
build/bench/bench/quill_keep_jpegs --make-samples "$work/photos" 6
files=("$work"/photos/photo*.jpg)

# One album by `program`: "wall cpu peak-KiB" on one line.
album() {
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$1" --album "$work/album.pdf" "${files[@]}" 2>/dev/null
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$work/time"
}

labels=(this)
programs=("$program")
if [ -n "$other" ]; then
  labels+=(other)
  programs+=("$other")
fi
for i in "${!programs[@]}"; do album "${programs[$i]}" >/dev/null; done  # warm-up
for r in $(seq "$runs"); do
  for i in "${!programs[@]}"; do echo "${labels[$i]} $(album "${programs[$i]}")"; done
done >"$work/runs"

echo "6 JPEGs of 4000 x 3000 to an A4 PDF, median of $runs runs, $(nproc) cores"
printf '  %-48s %8s %8s %10s %12s\n' "" "wall s" "CPU s" "wall/CPU" "peak MiB"
for i in "${!programs[@]}"; do
  rows=$(grep "^${labels[$i]} " "$work/runs")
  wall=$(awk '{print $2}' <<<"$rows" | median)
  cpu=$(awk '{print $3}' <<<"$rows" | median)
  ratio=$(awk '{printf "%.3f\n", $2 / $3}' <<<"$rows" | median)
  peak=$(awk '{print $4}' <<<"$rows" | median)
  printf '  %-48s %8s %8s %10s %12d\n' "${programs[$i]}" "$wall" "$cpu" "$ratio" "$((peak / 1024))"
done
echo "  (goal: wall/CPU at most 0.6 on 2 cores)"
