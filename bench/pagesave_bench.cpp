// Saving 8 A4 pages (2100 x 2970, 24-bit album pages, support/albumpage.h)
// as image files: one after the other on one core, as the window once did,
// against the background save that encodes them on every core. The pages
// live in an image store, as the Pages Palette keeps them; the save is timed
// from taking them from the store, as the window does, to the last file
// written. Each of its runs reports "x_one_core", its time over the one-core
// run's in the same process, and "cores".
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "output/pagesaving.h"
#include "output/pximagewriter.h"
#include "palettes/pxvirtualimagelist.h"
#include "support/albumpage.h"
#include "system/heaptuning.h"
#include "system/sysfacts.h"
#include "system/tempfile.h"

namespace quill {
namespace {

constexpr int kPages = 8;

// Eight different pages, as a palette holds them.
const std::vector<TPxBitmap>& Pages() {
  static const std::vector<TPxBitmap> pages = [] {
    // As the program does: pages freed leave their memory in the heap.
    platform::KeepPictureBlocksInHeap();
    std::vector<TPxBitmap> made;
    for (int i = 0; i < kPages; ++i) {
      made.push_back(bench::AlbumPage(2100, 2970));
      // A mark of its own, so that no two pages are the same bytes.
      for (int y = 0; y < 40; ++y) made.back().Scanline(100 + 50 * i + y)[300 + y] ^= 0xFF;
    }
    return made;
  }();
  return pages;
}

// The same pages in an image store, written to its file as the palette
// writes them.
struct TStoredPages {
  TPxVirtualImageList store{"QBENCH"};
  std::vector<const TPxImageRecord*> records;

  TStoredPages() {
    for (const TPxBitmap& page : Pages()) records.push_back(store.Add(page));
  }

  // The pages as the window hands them to a save: shared where the store
  // can share them, else copied.
  std::vector<TSavedPage> Take() {
    std::vector<TSavedPage> pages;
    for (const TPxImageRecord* record : records) {
      std::shared_ptr<const TPxBitmap> page = store.ShareImage(record);
      if (!page) {
        auto copy = std::make_shared<TPxBitmap>();
        store.ReadInto(record, *copy);
        page = std::move(copy);
      }
      pages.push_back({std::move(page), TIOParamsVals{}});
    }
    return pages;
  }
};

std::vector<std::string> FileNames(const char* extension) {
  std::vector<std::string> names;
  const std::string stem = platform::TemporaryDirectory() + "/quill-pagesave-" + std::to_string(::getpid());
  for (int i = 1; i <= kPages; ++i) names.push_back(NumberedFileName(stem + extension, i));
  return names;
}

void Remove(const std::vector<std::string>& names) {
  for (const std::string& name : names) ::unlink(name.c_str());
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration saves the pages both ways; the benchmark's time is the
// background save's, beside "one_core_ms" and their ratio "x_one_core".
void BM_SaveEightPages(benchmark::State& state, const char* extension) {
  const std::vector<std::string> names = FileNames(extension);
  TStoredPages stored;
  double oneCore = 0, background = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kPages; ++i) WriteImageFile(Pages()[i], TIOParamsVals{}, names[i]);
    oneCore += SecondsSince(start);
    Remove(names);

    start = std::chrono::steady_clock::now();
    auto save = TPageSave::Images(stored.Take(), names, platform::ProcessorCount());
    save->Start();
    save->Wait();
    const double seconds = SecondsSince(start);
    background += seconds;
    state.SetIterationTime(seconds);
    Remove(names);
  }
  const auto runs = static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["one_core_ms"] = oneCore / runs * 1000;
  state.counters["x_one_core"] = background / oneCore;
  state.counters["cores"] = platform::ProcessorCount();
}

BENCHMARK_CAPTURE(BM_SaveEightPages, png, ".png")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK_CAPTURE(BM_SaveEightPages, jpeg, ".jpg")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
}  // namespace quill
