#!/usr/bin/env bash
# The album mode on small files that claim huge pictures or many frames
# (bench/bombs.py writes them), each run beside the same run on a 1 x 1
# picture of its kind. Prints per file: exit status, seconds, peak resident
# memory, and the peak less that of the 1 x 1 run as a share of the
# picture's own bytes (W x H x 3, or 4 with alpha; the goal is at most 1.2);
# for a file refused from its header and for files of many frames the extra
# memory in MB (the goal for a refusal is under 16).
#
#   bench/bombs_memory.sh [PROGRAM]
#
# PROGRAM defaults to the Release build's quillmere (built by this script);
# give the test build's to measure it under the sanitizers.
set -euo pipefail
cd "$(dirname "$0")/.."

program="${1:-}"
if [ -z "$program" ]; then
  ./scripts/install-deps.sh
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILL_BUILD_TESTS=OFF -DQUILL_BUILD_FUZZ=OFF \
    -DQUILL_BUILD_BENCH=OFF >/dev/null
  cmake --build build/release --target quillmere quillmere-helper
  program=build/release/src/app/quillmere
fi
program="$(realpath "$program")"
folder="build/bench/bombs"
mkdir -p "$folder"
/usr/bin/python3 bench/bombs.py "$folder" >"$folder/list"

# Runs the album on one file; prints "status seconds peak-kB".
album() {
  local output="$folder/out.pdf" report="$folder/time"
  local status=0
  /usr/bin/time -f "%e %M" -o "$report" "$program" --album "$output" "$1" >/dev/null 2>"$folder/stderr" || status=$?
  rm -f "$output"
  echo "$status $(cat "$report" | tail -1)"
}

printf '%-18s %6s %8s %10s %12s  %s\n' file status seconds peak_MB extra_MB "extra / picture"
while read -r name one width height bpp frames; do
  read -r status seconds peak <<<"$(album "$folder/$name")"
  read -r _ _ base <<<"$(album "$folder/$one")"
  extra=$(( (peak - base) / 1024 ))
  if [ "$bpp" -eq 0 ]; then
    share="(refused from its header)"
  elif [ "$frames" -gt 1 ] || [ $((width * height)) -lt 100 ]; then
    share="($frames frames)"
  else
    share=$(echo "scale=3; ($peak - $base) * 1024 / ($width * $height * $bpp)" | bc)
  fi
  printf '%-18s %6s %8s %10s %12s  %s\n' "$name" "$status" "$seconds" "$((peak / 1024))" "$extra" "$share"
done <"$folder/list"
