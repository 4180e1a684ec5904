// The image store against a plain file: 100 pictures of 12 megapixels
// (4000 × 3000, 24-bit, 36 MB each) added to a TPxVirtualImageList and read
// back, beside a plain sequential write and read of the same bytes to a
// temporary file in the same folder. Reported side by side:
//   store_write_GBps, plain_write_GBps, write_ratio (store / plain)
//   store_read_GBps,  plain_read_GBps,  read_ratio
//   peak_MiB     resident memory added at the peak of the store's work
//   peak_images  the same in pictures; the store keeps at most its cache
//                limit + 1 = 11 blocks in memory
// The disk is flushed (untimed) before every timed phase so that one
// phase's write-back does not slow the next.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "common/pxbitmap.h"
#include "palettes/pxvirtualimagelist.h"
#include "platform/os/tempfile.h"

namespace quill {
namespace {

constexpr int kPictures = 100;
constexpr int kWidth = 4000, kHeight = 3000;

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Resident memory of the process, from /proc/self/status ("VmRSS", "VmHWM").
double ResidentMiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field) + 1)) / 1024;
  return 0;
}

// Starts measuring the peak anew from the current resident size.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

TPxBitmap Picture() {
  TPxBitmap picture(kWidth, kHeight, pxpf24RGB);
  for (int y = 0; y < kHeight; ++y)
    for (size_t i = 0; i < picture.RowLength(); ++i) picture.Scanline(y)[i] = static_cast<uint8_t>(i * 7 + y);
  return picture;
}

struct TPhaseSeconds {
  double write = 0;
  double read = 0;
};

TPhaseSeconds PlainFile(const TPxBitmap& picture, std::vector<uint8_t>& readBuffer) {
  TPhaseSeconds seconds;
  platform::TemporaryFile file = platform::TemporaryFile::Create("PLAIN");
  const size_t bytes = picture.ByteSize();
  ::sync();
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kPictures; ++i) file.WriteAt(uint64_t{bytes} * i, picture.Bits(), bytes);
  seconds.write = SecondsSince(start);
  ::sync();
  start = std::chrono::steady_clock::now();
  for (int i = 0; i < kPictures; ++i) {
    file.ReadAt(uint64_t{bytes} * i, readBuffer.data(), bytes);
    benchmark::DoNotOptimize(readBuffer.data());
  }
  seconds.read = SecondsSince(start);
  return seconds;
}

TPhaseSeconds Store(const TPxBitmap& picture, TPxBitmap& target, double& peakMiB, int& mostMapped) {
  TPhaseSeconds seconds;
  TPxVirtualImageList store("ILIST");
  std::vector<const TPxImageRecord*> records;
  ::sync();
  const double before = ResidentMiB("VmRSS");
  ResetPeak();
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kPictures; ++i) {
    records.push_back(store.Add(picture));
    mostMapped = std::max(mostMapped, store.MappedCount());
  }
  seconds.write = SecondsSince(start);
  ::sync();
  start = std::chrono::steady_clock::now();
  for (const TPxImageRecord* record : records) {
    store.ReadInto(record, target);
    benchmark::DoNotOptimize(target.Bits());
    mostMapped = std::max(mostMapped, store.MappedCount());
  }
  seconds.read = SecondsSince(start);
  peakMiB = ResidentMiB("VmHWM") - before;
  return seconds;
}

void BM_StoreAgainstPlainFile(benchmark::State& state) {
  const TPxBitmap picture = Picture();
  TPxBitmap target = Picture();  // resident before the peak is measured
  std::vector<uint8_t> readBuffer(picture.ByteSize(), 1);
  const double gigabytes = double(picture.ByteSize()) * kPictures / 1e9;
  for (auto _ : state) {
    double peakMiB = 0;
    int mostMapped = 0;
    const TPhaseSeconds plain = PlainFile(picture, readBuffer);
    const TPhaseSeconds store = Store(picture, target, peakMiB, mostMapped);
    state.SetIterationTime(store.write + store.read);
    state.counters["store_write_GBps"] = gigabytes / store.write;
    state.counters["plain_write_GBps"] = gigabytes / plain.write;
    state.counters["write_ratio"] = plain.write / store.write;
    state.counters["store_read_GBps"] = gigabytes / store.read;
    state.counters["plain_read_GBps"] = gigabytes / plain.read;
    state.counters["read_ratio"] = plain.read / store.read;
    state.counters["peak_MiB"] = peakMiB;
    state.counters["peak_images"] = peakMiB * 1024 * 1024 / double(picture.ByteSize());
    state.counters["most_mapped"] = mostMapped;
  }
}
BENCHMARK(BM_StoreAgainstPlainFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace quill
