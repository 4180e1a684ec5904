#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them, each several times, printing
# the median. Pass a regular expression to run only matching benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh
cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUILL_BUILD_TESTS=OFF -DQUILL_BUILD_FUZZ=OFF >/dev/null
cmake --build build/bench
filter="${1:-.}"
for bench in build/bench/bench/bench_*; do
  [ -x "$bench" ] || continue
  echo "== $(basename "$bench")"
  "$bench" --benchmark_filter="$filter" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_display_aggregates_only=true
done
