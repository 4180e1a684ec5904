#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer (libraries instrumented
# too, so that the fuzzer sees their branches) into build/fuzz, then runs
# each target for the time given, at the lowest priority, and prints what
# it did: executions, corpus size and findings.
#
#   scripts/fuzz.sh SECONDS [TARGET...]
#
# Without targets every target runs, one after the other (JOBS=2 runs two at
# a time). Each run starts from the committed seeds in fuzz/corpus/<target>
# and keeps what it finds in build/fuzz/runs/<target>/corpus; crashes,
# leaks, timeouts and out-of-memory inputs land in
# build/fuzz/runs/<target>/findings. The committed seeds are not changed:
# to minimise a run's corpus into them, use
#   build/fuzz/fuzz/<target> -merge=1 fuzz/corpus/<target> build/fuzz/runs/<target>/corpus
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]]; then
  echo "usage: $0 SECONDS [TARGET...]" >&2
  exit 2
fi
seconds="$1"
shift

./scripts/install-deps.sh
cmake -S . -B build/fuzz -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILL_SANITIZE=ON -DQUILL_BUILD_TESTS=OFF -DQUILL_BUILD_BENCH=OFF \
  -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null

# The targets, as fuzz/CMakeLists.txt names them.
all=$(sed -n 's/^ *quill_add_fuzzer(\([a-z_]*\) .*/\1/p; s/^foreach(target \(.*\))$/\1/p' fuzz/CMakeLists.txt |
  tr ' ' '\n' | grep -v '^\${target}$' | sort -u)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || mapfile -t targets <<<"$all"
for target in "${targets[@]}"; do
  grep -qx "$target" <<<"$all" || { echo "$0: no fuzz target $target" >&2; exit 2; }
done
nice -n 19 cmake --build build/fuzz --target "${targets[@]}" quillmere-helper

# Options some targets need (README, "Tests, benchmarks, fuzzing").
options_of() {
  case "$1" in
    dicom) echo "-fork=1 -ignore_ooms=1 -malloc_limit_mb=512" ;;
    *) echo "" ;;
  esac
}
environment_of() {
  case "$1" in
    wmf | emf) echo "LSAN_OPTIONS=suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0" ;;
    dicom) echo "ASAN_OPTIONS=detect_leaks=0" ;;
    *) echo "" ;;
  esac
}

run() {
  local target="$1" folder="build/fuzz/runs/$1"
  mkdir -p "$folder/corpus" "$folder/findings"
  # shellcheck disable=SC2046
  env $(environment_of "$target") nice -n 19 "build/fuzz/fuzz/$target" $(options_of "$target") \
    -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$folder/findings/" \
    "$folder/corpus" "fuzz/corpus/$target" >"$folder/log" 2>&1 || true
  local executions corpus findings
  executions=$(sed -n 's/^stat::number_of_executed_units: *//p' "$folder/log" | tail -1)
  corpus=$(find "$folder/corpus" -type f | wc -l)
  findings=$(find "$folder/findings" -type f | wc -l)
  printf '%-14s %12s executions %7s in corpus %4s findings  (%s)\n' "$target" "${executions:-?}" "$corpus" \
    "$findings" "$folder/log"
}

jobs="${JOBS:-1}"
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
  run "$target" &
done
wait
