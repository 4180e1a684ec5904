// The PDF writer against a plain file: 50 A4 pages of 2100 x 2970 pixels
// (the easel's page, 24-bit, 18.7 MB each), written uncompressed (the
// default) as one document of 935 MB, beside a plain sequential write of the
// same number of bytes to a file in the same folder.
//
//   BM_PdfFileAgainstPlainFile    WritePdfFile (temporary file, flushed to
//        the disk and renamed) against write() in 1 MiB blocks, fsync, close
//   BM_PdfStreamAgainstPlainFile  WritePdfStream onto a buffered file stream
//        against the same write() loop, neither flushed, in /dev/shm (memory)
//        when there is one: the writer's own cost, with the disk out of the way
//
// Counters: pdf_GBps, plain_GBps, ratio (pdf time / plain time), cpu_ratio
// (the same for the processor time of the writing thread, steadier on a busy
// machine), and
// peak_MiB / peak_pages: resident memory the writer added at its peak, in
// MiB and in pages (goal: one page).
//
// The page source copies one prepared page into the writer's work bitmap,
// as a palette copies from its store. Run with a few repetitions
// (scripts/bench.sh does five) and read the medians.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/processmeter.h"
#include "common/pxbitmap.h"
#include "output/pdf/pdfwriter.h"
#include "system/tempfile.h"

namespace quill {
namespace {

using bench::ResetPeak;
using bench::ResidentMiB;
using bench::SecondsSince;

constexpr int kPages = 50;
constexpr int kWidth = 2100, kHeight = 2970;

class TBenchPages : public TPdfPageSource {
 public:
  TBenchPages() : page_(kWidth, kHeight, pxpf24RGB) {
    for (int y = 0; y < kHeight; ++y)
      for (size_t i = 0; i < page_.RowLength(); ++i) page_.Scanline(y)[i] = static_cast<uint8_t>(i * 7 + y);
  }
  int PageCount() const override { return kPages; }
  void CopyPage(int, TPxBitmap& bitmap) const override {
    if (bitmap.Width() != kWidth || bitmap.Height() != kHeight || bitmap.PixelFormat() != pxpf24RGB)
      bitmap.Allocate(kWidth, kHeight, pxpf24RGB);
    std::memcpy(bitmap.Bits(), page_.Bits(), page_.ByteSize());
  }
  TIOParamsVals PageParams(int) const override { return {}; }
  bool PageSize(int, int& width, int& height) const override {
    width = kWidth;
    height = kHeight;
    return true;
  }
  double PageMiB() const { return double(page_.ByteSize()) / (1024 * 1024); }

 private:
  TPxBitmap page_;
};

std::string Folder(bool toDisk) {
  if (!toDisk && ::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  return platform::TemporaryDirectory();
}

// Counts the bytes of a document without keeping them.
class TCountingStream : public TPdfOutStream {
 public:
  void Write(const void*, size_t count) override { position_ += count; }
  using TPdfOutStream::Write;
  uint64_t Position() const override { return position_; }

 private:
  uint64_t position_ = 0;
};

// write() of `bytes` bytes in 1 MiB blocks into a new file; fsync when asked.
void PlainWrite(const std::string& name, uint64_t bytes, bool flush) {
  std::vector<char> block(1 << 20, 1);
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + name);
  for (uint64_t done = 0; done < bytes;) {
    const size_t count = static_cast<size_t>(std::min<uint64_t>(block.size(), bytes - done));
    const ssize_t written = ::write(fd, block.data(), count);
    if (written <= 0) throw std::runtime_error("cannot write " + name);
    done += static_cast<uint64_t>(written);
  }
  if (flush) ::fsync(fd);
  ::close(fd);
}

// A buffered stream onto a plain descriptor, not flushed to the disk.
class TFdStream : public TPdfBufferedStream {
 public:
  explicit TFdStream(int fd) : fd_(fd) {}

 protected:
  void Put(const void* data, size_t count) override {
    const auto* bytes = static_cast<const char*>(data);
    while (count > 0) {
      const ssize_t written = ::write(fd_, bytes, count);
      if (written <= 0) throw std::runtime_error("cannot write");
      bytes += written;
      count -= static_cast<size_t>(written);
    }
  }

 private:
  int fd_;
};

double ThreadCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Wall-clock and processor seconds of `phase`, after flushing the disk.
template <typename Phase>
std::pair<double, double> Timed(const Phase& phase) {
  ::sync();
  const double cpu = ThreadCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  phase();
  return {SecondsSince(start), ThreadCpuSeconds() - cpu};
}

void Compare(benchmark::State& state, bool toFile) {
  const TBenchPages pages;
  // Large blocks come from the system and go back to it when freed, so that
  // the peak shows what a run holds rather than what an earlier one left.
  ::mallopt(M_MMAP_THRESHOLD, 1 << 20);
  const std::string pdfName = Folder(toFile) + "/quill-bench.pdf";
  const std::string plainName = Folder(toFile) + "/quill-bench.plain";
  // The size of the document, from one untimed run.
  TCountingStream counter;
  WritePdfStream(pages, counter);
  const uint64_t bytes = counter.Position();
  static int run = 0;
  for (auto _ : state) {
    double peakMiB = 0;
    auto pdf = [&] {
      const double before = ResidentMiB("VmRSS");
      ResetPeak();
      if (toFile) {
        WritePdfFile(pages, pdfName);
      } else {
        const int fd = ::open(pdfName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        TFdStream stream(fd);
        WritePdfStream(pages, stream);
        stream.Flush();
        ::close(fd);
      }
      peakMiB = ResidentMiB("VmHWM") - before;
    };
    auto plain = [&] { PlainWrite(plainName, bytes, toFile); };
    // Each goes first in turn, so that a change of load hits both alike.
    std::pair<double, double> pdfSeconds, plainSeconds;
    if (run++ % 2 == 0) {
      pdfSeconds = Timed(pdf);
      plainSeconds = Timed(plain);
    } else {
      plainSeconds = Timed(plain);
      pdfSeconds = Timed(pdf);
    }
    state.SetIterationTime(pdfSeconds.first);
    state.counters["pdf_GBps"] = double(bytes) / 1e9 / pdfSeconds.first;
    state.counters["plain_GBps"] = double(bytes) / 1e9 / plainSeconds.first;
    state.counters["ratio"] = pdfSeconds.first / plainSeconds.first;
    state.counters["cpu_ratio"] = pdfSeconds.second / plainSeconds.second;
    state.counters["peak_MiB"] = peakMiB;
    state.counters["peak_pages"] = peakMiB / pages.PageMiB();
  }
  ::unlink(pdfName.c_str());
  ::unlink(plainName.c_str());
}

void BM_PdfFileAgainstPlainFile(benchmark::State& state) { Compare(state, true); }
void BM_PdfStreamAgainstPlainFile(benchmark::State& state) { Compare(state, false); }
BENCHMARK(BM_PdfFileAgainstPlainFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_PdfStreamAgainstPlainFile)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace quill
