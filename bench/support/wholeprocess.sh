# Shared by the scripts that time the program's steps as whole processes,
# often against another tool. Sourced from the repository's top folder, with
# `runs` set.

# Builds the Release `targets...` in build/bench.
build_bench_targets() {
  ./scripts/install-deps.sh
  cmake -S . -B build/bench -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQUILL_BUILD_TESTS=OFF -DQUILL_BUILD_FUZZ=OFF >/dev/null
  cmake --build build/bench --target "$@" >/dev/null
}

# The middle value of the numbers on standard input, one per line.
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# Runs `command...` once to warm up, then `runs` times, printing the wall
# seconds of each timed run, one per line.
time_runs() {
  for r in $(seq 0 "$runs"); do
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    [ "$r" -gt 0 ] && echo "$end - $start" | bc
  done
}
