// The collage layout: the time to lay out 10 photographs of mixed
// proportions (landscape, portrait, square, one panorama) on A4 portrait
// with 5 mm margins and gaps, and 40 and 120 of them, each reporting the
// share of the room the pictures cover (counter "coverage", no picture
// cropped).
#include <benchmark/benchmark.h>

#include "easel/picturelayout.h"

namespace {

using quill::TPageArea;

const std::vector<double> kTenPhotos = {1.5, 2.0 / 3, 1.0, 4.0 / 3, 3.0, 0.75, 1.5, 1.0, 2.0 / 3, 16.0 / 9};
const TPageArea kA4{2100, 2970, 50, 50};  // the easel's A4 page: 10 pixels per millimetre

void BM_Collage(benchmark::State& state) {
  std::vector<double> aspects;
  for (int64_t i = 0; i < state.range(0); ++i) aspects.push_back(kTenPhotos[static_cast<size_t>(i) % kTenPhotos.size()]);
  std::vector<quill::TObjectBounds> frames;
  for (auto _ : state) {
    frames = quill::CollageLayout(aspects, kA4);
    benchmark::DoNotOptimize(frames.data());
  }
  state.counters["coverage"] = quill::CollageCoverage(frames, quill::CollageRows(aspects, kA4), kA4);
}
BENCHMARK(BM_Collage)->Arg(10)->Arg(40)->Arg(120)->Unit(benchmark::kMillisecond);

}  // namespace
