// Drawing many smoothed shapes with alpha onto a page, the way the easel
// draws its objects: one canvas per shape over the page bitmap.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <vector>

#include "common/pxbitmap.h"
#include "easel/pxcanvas.h"

namespace quill {
namespace {

constexpr int kPageWidth = 2100, kPageHeight = 2970;
constexpr int kShapes = 1000;
constexpr int kPolylinePoints = 16;

// A fixed pseudo-random sequence, so every run draws the same shapes.
class TSequence {
 public:
  // This is a 64-bit linear congruential step. The top 31 bits of the state are taken modulo
  // `below`, giving a value in [0, below); `below` must be positive.
  int Next(int below) {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<int>((state_ >> 33) % static_cast<uint64_t>(below));
  }

 private:
  // The seed is fixed. Ellipses and Polylines each make their own TSequence, so both start from
  // the same seed.
  uint64_t state_ = 42;
};

// Three draws are taken in order for red, green and blue.
TColor NextColor(TSequence& s) {
  return RGBColor(static_cast<uint8_t>(s.Next(256)), static_cast<uint8_t>(s.Next(256)), static_cast<uint8_t>(s.Next(256)));
}

struct TShape {
  std::vector<TPoint> points;  // two frame corners for an ellipse
  TColor pen, brush;
};

// The corner is inside the page, and the size is 20 to 419 on each axis. A frame near the right or
// bottom edge runs past the page.
std::vector<TShape> Ellipses() {
  TSequence s;
  std::vector<TShape> shapes(kShapes);
  for (TShape& shape : shapes) {
    const int x = s.Next(kPageWidth), y = s.Next(kPageHeight);
    shape.points = {TPoint{x, y}, TPoint{x + 20 + s.Next(400), y + 20 + s.Next(400)}};
    shape.pen = NextColor(s);
    shape.brush = NextColor(s);
  }
  return shapes;
}

// Each shape gets 16 points, each moved by -60 to +60 on each axis (Next(121) gives 0..120). The
// brush is left unset.
std::vector<TShape> Polylines() {
  TSequence s;
  std::vector<TShape> shapes(kShapes);
  for (TShape& shape : shapes) {
    TPoint p{s.Next(kPageWidth), s.Next(kPageHeight)};
    for (int i = 0; i < kPolylinePoints; ++i) {
      shape.points.push_back(p);
      // The point computed after the 16th push is discarded.
      p = TPoint{p.X + s.Next(121) - 60, p.Y + s.Next(121) - 60};
    }
    shape.pen = NextColor(s);
  }
  return shapes;
}

TPxBitmap WhitePage() {
  TPxBitmap page(kPageWidth, kPageHeight, pxpf24RGB);
  page.Fill(clWhite);
  return page;
}

// The library object lives for the whole benchmark. The page is not cleared between iterations, so
// shapes pile up on it.
void BM_SmoothedEllipsesWithAlpha(benchmark::State& state) {
  TPxCanvasLibraryUse library;
  TPxBitmap page = WhitePage();
  const std::vector<TShape> shapes = Ellipses();
  for (auto _ : state) {
    for (const TShape& shape : shapes) {
      // A fresh platform canvas and canvas are built for each shape, so their construction cost is
      // part of the time.
      TPlatformCanvas plain(page);
      TPxCanvas canvas(plain, true, true);
      canvas.Pen().SetWidth(3);
      canvas.Pen().SetColor(shape.pen);
      canvas.Pen().SetAlpha(180);
      canvas.Brush().SetColor(shape.brush);
      canvas.Brush().SetStyle(bsSolid);
      canvas.Brush().SetAlpha(128);
      canvas.Ellipse(shape.points[0].X, shape.points[0].Y, shape.points[1].X, shape.points[1].Y);
    }
    benchmark::DoNotOptimize(page.Bits());
  }
  // The rate divides iterations × 1000 by the elapsed time to give shapes drawn per second.
  state.counters["shapes/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kShapes,
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SmoothedEllipsesWithAlpha)->Unit(benchmark::kMillisecond);

void BM_SmoothedPolylinesWithAlpha(benchmark::State& state) {
  TPxCanvasLibraryUse library;
  TPxBitmap page = WhitePage();
  const std::vector<TShape> shapes = Polylines();
  for (auto _ : state) {
    for (const TShape& shape : shapes) {
      TPlatformCanvas plain(page);
      TPxCanvas canvas(plain, true, true);
      canvas.Pen().SetWidth(4);
      canvas.Pen().SetColor(shape.pen);
      canvas.Pen().SetAlpha(200);
      // Only the pen is set, since a polyline is stroked and never filled here.
      canvas.Polyline(shape.points);
    }
    benchmark::DoNotOptimize(page.Bits());
  }
  state.counters["shapes/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * kShapes,
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SmoothedPolylinesWithAlpha)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quill
