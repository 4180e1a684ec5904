#pragma once
// The reference every pixel benchmark is measured against: a memcpy of the
// same number of bytes, measured as a benchmark of its own in the same run.
//
// BM_Memcpy/bytes:N copies N bytes per iteration between the buffers of a
// pool larger than the last-level cache, each copy reading and writing other
// buffers than the last, so that every copy starts from memory as the pixel
// benchmarks' page-sized pictures do. A benchmark file registers it for its
// byte counts before its own benchmarks; each of those then reports
// "x_memcpy", its time as a multiple of the copy's, and "memcpy_ms", the
// copy's time it was divided by.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <vector>

namespace quill::bench {

// The size of the last-level cache, or 64 MiB when the system does not say.
inline size_t LastLevelCacheBytes() {
  for (int name : {_SC_LEVEL4_CACHE_SIZE, _SC_LEVEL3_CACHE_SIZE, _SC_LEVEL2_CACHE_SIZE}) {
    const long bytes = ::sysconf(name);
    if (bytes > 0) return static_cast<size_t>(bytes);
  }
  return size_t{64} << 20;
}

// Seconds per copy of the latest memcpy run, by byte count.
inline std::map<size_t, double>& MemcpySecondsByBytes() {
  static std::map<size_t, double> seconds;
  return seconds;
}

// Copies `bytes` bytes `copies` times through a pool of cold buffers and
// returns the seconds per copy.
class TColdCopier {
 public:
  explicit TColdCopier(size_t bytes) : bytes_(bytes) {
    // Enough buffers that the two touched by one copy were last touched more
    // than twice the cache size ago.
    const size_t slots = std::max<size_t>(3, (2 * LastLevelCacheBytes()) / std::max<size_t>(bytes, 1) + 2);
    pool_.assign(slots, std::vector<char>(bytes, 1));
  }
  void CopyOnce() {
    std::memcpy(pool_[(next_ + 1) % pool_.size()].data(), pool_[next_].data(), bytes_);
    benchmark::DoNotOptimize(pool_[(next_ + 1) % pool_.size()].data());
    benchmark::ClobberMemory();
    next_ = (next_ + 2) % pool_.size();
  }

 private:
  size_t bytes_;
  std::vector<std::vector<char>> pool_;
  size_t next_ = 0;
};

inline void BM_Memcpy(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0));
  TColdCopier copier(bytes);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) copier.CopyOnce();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  MemcpySecondsByBytes()[bytes] = seconds / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

// Registers BM_Memcpy for `bytes`; call it at namespace scope before the
// benchmarks that report against it, so that it runs first.
inline benchmark::internal::Benchmark* RegisterMemcpyBaseline(size_t bytes) {
  return benchmark::RegisterBenchmark("BM_Memcpy", BM_Memcpy)
      ->ArgName("bytes")
      ->Arg(static_cast<int64_t>(bytes))
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
}

// Adds "x_memcpy", the time of one iteration over the time of one copy of
// `bytes` bytes by BM_Memcpy in this run, and "memcpy_ms", that time. When
// the baseline was filtered out of the run it is measured here the same way.
inline void ReportAgainstMemcpy(benchmark::State& state, size_t bytes) {
  auto& measured = MemcpySecondsByBytes();
  if (!measured.contains(bytes)) {
    TColdCopier copier(bytes);
    std::vector<double> runs;
    for (int i = 0; i < 15; ++i) {
      const auto start = std::chrono::steady_clock::now();
      copier.CopyOnce();
      runs.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::nth_element(runs.begin(), runs.begin() + 7, runs.end());
    measured[bytes] = runs[7];
  }
  const double baseline = measured[bytes];
  state.counters["x_memcpy"] = benchmark::Counter(static_cast<double>(state.iterations()) * baseline,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["memcpy_ms"] = benchmark::Counter(baseline * 1000);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}

}  // namespace quill::bench
