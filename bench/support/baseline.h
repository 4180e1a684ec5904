#pragma once
// The reference every pixel benchmark is measured against: a memcpy of the
// same number of bytes. A benchmark reports its time as a multiple of it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace quill::bench {

// Median seconds of copying `bytes` bytes with memcpy, over nine runs.
inline double MemcpySeconds(size_t bytes) {
  std::vector<char> from(bytes, 1), to(bytes, 0);
  std::vector<double> runs;
  for (int i = 0; i < 9; ++i) {
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
    runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::nth_element(runs.begin(), runs.begin() + 4, runs.end());
  return runs[4];
}

// Adds the counter "x_memcpy": the time of one iteration over the time of a
// memcpy of `bytes` bytes.
inline void ReportAgainstMemcpy(benchmark::State& state, size_t bytes) {
  const double baseline = MemcpySeconds(bytes);
  state.counters["x_memcpy"] = benchmark::Counter(static_cast<double>(state.iterations()) * baseline,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

}  // namespace quill::bench
