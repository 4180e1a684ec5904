// Saving one A4 page (2100 x 2970, 24-bit, support/albumpage.h) with
// WriteImageFile in each format, into a temporary folder, with a page
// record's defaults. Reports x_memcpy against the page's bytes.
// bench/imagewriter_vs_imagemagick.sh compares the same work with ImageMagick.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "output/pximagewriter.h"
#include "support/albumpage.h"
#include "support/baseline.h"
#include "system/tempfile.h"

namespace quill {
namespace {

const TPxBitmap& Page() {
  static const TPxBitmap page = bench::AlbumPage(2100, 2970);
  return page;
}

void BM_WriteImageFile(benchmark::State& state, const char* extension) {
  const TPxBitmap& page = Page();
  const std::string path = platform::TemporaryDirectory() + "/quill-bench-" + std::to_string(::getpid()) + extension;
  for (auto _ : state) WriteImageFile(page, TIOParamsVals{}, path);
  ::unlink(path.c_str());
  bench::ReportAgainstMemcpy(state, page.ByteSize());
}

BENCHMARK_CAPTURE(BM_WriteImageFile, jpeg, ".jpg")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_WriteImageFile, gif, ".gif")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_WriteImageFile, tiff, ".tif")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_WriteImageFile, pcx, ".pcx")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_WriteImageFile, png, ".png")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_WriteImageFile, bmp, ".bmp")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_WriteImageFile, jpeg2000, ".jp2")->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(BM_WriteImageFile, targa, ".tga")->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_WriteImageFile, ppm, ".ppm")->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace quill
