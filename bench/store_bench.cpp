// The image store against a plain file: 100 pictures of 12 megapixels
// (4000 × 3000, 24-bit, 36 MB each) added to a TPxVirtualImageList and read
// back, beside a plain sequential write and read of the same bytes to a
// temporary file in the same folder. Reported side by side:
//   store_write_GBps, plain_write_GBps, write_ratio (store / plain)
//   store_read_GBps,  plain_read_GBps,  read_ratio
//   peak_MiB, peak_images   resident memory the store added at its peak
//                while adding and reading (it copies through the file, so
//                its mapped blocks stay untouched)
//   mapped_peak_MiB, mapped_peak_images   the same while every image is
//                read through the store's pointers, which makes mapped
//                blocks resident: at most the cache limit + 1 = 11
//   most_mapped  the most blocks mapped at once
// The disk is flushed (untimed) before every timed phase so that one
// phase's write-back does not slow the next.
//
// Run it with several repetitions (scripts/bench.sh does five) and read the
// medians: the disk and other work on the machine make single runs vary.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/processmeter.h"
#include "common/pxbitmap.h"
#include "palettes/pxvirtualimagelist.h"
#include "system/tempfile.h"

namespace quill {
namespace {

using bench::ResetPeak;
using bench::ResidentMiB;
using bench::SecondsSince;

constexpr int kPictures = 100;
constexpr int kWidth = 4000, kHeight = 3000;

TPxBitmap Picture() {
  TPxBitmap picture(kWidth, kHeight, pxpf24RGB);
  for (int y = 0; y < kHeight; ++y)
    for (size_t i = 0; i < picture.RowLength(); ++i) picture.Scanline(y)[i] = static_cast<uint8_t>(i * 7 + y);
  return picture;
}

// One side of the comparison: writes the picture kPictures times, then reads
// each copy back.
class TSide {
 public:
  virtual ~TSide() = default;
  virtual void Write(const TPxBitmap& picture) = 0;
  virtual void Read() = 0;
};

class TPlainFile : public TSide {
 public:
  explicit TPlainFile(size_t bytes) : file_(platform::TemporaryFile::Create("PLAIN")), buffer_(bytes, 1) {}
  void Write(const TPxBitmap& picture) override {
    for (int i = 0; i < kPictures; ++i)
      file_.WriteAt(uint64_t{buffer_.size()} * i, picture.Bits(), buffer_.size());
  }
  void Read() override {
    for (int i = 0; i < kPictures; ++i) {
      file_.ReadAt(uint64_t{buffer_.size()} * i, buffer_.data(), buffer_.size());
      benchmark::DoNotOptimize(buffer_.data());
    }
  }

 private:
  platform::TemporaryFile file_;
  std::vector<uint8_t> buffer_;
};

class TStore : public TSide {
 public:
  explicit TStore(TPxBitmap& target) : store_("ILIST"), target_(target) {}
  void Write(const TPxBitmap& picture) override {
    for (int i = 0; i < kPictures; ++i) {
      records_.push_back(store_.Add(picture));
      mostMapped_ = std::max(mostMapped_, store_.MappedCount());
    }
  }
  void Read() override {
    for (const TPxImageRecord* record : records_) {
      store_.ReadInto(record, target_);
      benchmark::DoNotOptimize(target_.Bits());
      mostMapped_ = std::max(mostMapped_, store_.MappedCount());
    }
  }
  // Reads every byte of every image through the store's pointers, so that
  // each mapped block becomes resident in full.
  void ReadThroughPointers() {
    for (const TPxImageRecord* record : records_) {
      uint32_t sum = 0;
      for (int row = 0; row < kHeight; ++row)
        for (int x = 0; x < kWidth * 3; x += 512) sum += store_.PixelPointer(record, row)[x];
      benchmark::DoNotOptimize(sum);
      mostMapped_ = std::max(mostMapped_, store_.MappedCount());
    }
  }
  int MostMapped() const { return mostMapped_; }

 private:
  TPxVirtualImageList store_;
  TPxBitmap& target_;
  std::vector<const TPxImageRecord*> records_;
  int mostMapped_ = 0;
};

// Flushes the disk, then times `phase`.
template <typename Phase>
double Timed(const Phase& phase) {
  ::sync();
  const auto start = std::chrono::steady_clock::now();
  phase();
  return SecondsSince(start);
}

void BM_StoreAgainstPlainFile(benchmark::State& state) {
  const TPxBitmap picture = Picture();
  TPxBitmap target = Picture();  // resident before the peak is measured
  const double gigabytes = double(picture.ByteSize()) * kPictures / 1e9;
  static int run = 0;
  for (auto _ : state) {
    TPlainFile plain(picture.ByteSize());
    TStore store(target);
    // Each phase of the store runs next to the same phase of the plain file,
    // first or second in turn, so that a change of load hits both alike.
    const bool storeFirst = run++ % 2 == 1;
    TSide& first = storeFirst ? static_cast<TSide&>(store) : plain;
    TSide& second = storeFirst ? static_cast<TSide&>(plain) : store;
    const double before = ResidentMiB("VmRSS");
    ResetPeak();
    double writeFirst = Timed([&] { first.Write(picture); });
    double writeSecond = Timed([&] { second.Write(picture); });
    double readFirst = Timed([&] { first.Read(); });
    double readSecond = Timed([&] { second.Read(); });
    // The plain file works in memory that was resident before (the picture
    // and its read buffer): the growth of the peak is the store's.
    const double peakMiB = ResidentMiB("VmHWM") - before;
    ResetPeak();
    store.ReadThroughPointers();
    const double mappedPeakMiB = ResidentMiB("VmHWM") - before;
    if (storeFirst) {
      std::swap(writeFirst, writeSecond);
      std::swap(readFirst, readSecond);
    }
    const double plainWrite = writeFirst, storeWrite = writeSecond;
    const double plainRead = readFirst, storeRead = readSecond;

    state.SetIterationTime(storeWrite + storeRead);
    state.counters["store_write_GBps"] = gigabytes / storeWrite;
    state.counters["plain_write_GBps"] = gigabytes / plainWrite;
    state.counters["write_ratio"] = plainWrite / storeWrite;
    state.counters["store_read_GBps"] = gigabytes / storeRead;
    state.counters["plain_read_GBps"] = gigabytes / plainRead;
    state.counters["read_ratio"] = plainRead / storeRead;
    const double imageMiB = double(picture.ByteSize()) / (1024 * 1024);
    state.counters["peak_MiB"] = peakMiB;
    state.counters["peak_images"] = peakMiB / imageMiB;
    state.counters["mapped_peak_MiB"] = mappedPeakMiB;
    state.counters["mapped_peak_images"] = mappedPeakMiB / imageMiB;
    state.counters["most_mapped"] = store.MostMapped();
  }
}
BENCHMARK(BM_StoreAgainstPlainFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace quill
