#include "easel/pxcanvas.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <vector>

#include "pixeltesting.h"
#include "platform/gui/syscolors.h"
#include "system/errors.h"

namespace quill {
namespace {

using testing::CountPixels;
using testing::Filled;
using testing::InkBounds;
using testing::Picture;

// The three ways a TPxCanvas draws.
enum class TPath { Plain, Smoothed, SmoothedAliased };

const char* Name(TPath path) {
  switch (path) {
    case TPath::Plain: return "plain";
    case TPath::Smoothed: return "smoothed";
    default: return "smoothed without antialiasing";
  }
}

constexpr std::array kAllPaths{TPath::Plain, TPath::Smoothed, TPath::SmoothedAliased};

// Holds the library in use, as a view does, and restores its switch.
class PxCanvasTest : public ::testing::Test {
 protected:
  ~PxCanvasTest() override { TPxCanvasLibrary::SetEnabled(true); }

  // Draws on `bitmap` through a TPxCanvas of the given path. The plain
  // canvas starts with a black one-pixel pen and a clear brush.
  static void Draw(TPxBitmap& bitmap, TPath path, const std::function<void(TPxCanvas&)>& draw) {
    TPlatformCanvas plain(bitmap);
    plain.Brush().Style = bsClear;
    TPxCanvas canvas(plain, path != TPath::Plain, path == TPath::Smoothed);
    ASSERT_EQ(canvas.UsesLibrary(), path != TPath::Plain);
    draw(canvas);
  }

  static TPxBitmap Drawn(TPath path, int width, int height, const std::function<void(TPxCanvas&)>& draw) {
    TPxBitmap bitmap = Filled(width, height, clWhite);
    Draw(bitmap, path, draw);
    return bitmap;
  }

  TPxCanvasLibraryUse library_;
};

constexpr TRGB kWhite{255, 255, 255};
constexpr TRGB kBlack{0, 0, 0};
constexpr TRGB kRed{0, 0, 255};

// --- the library ------------------------------------------------------------

TEST(PxCanvasLibrary, AvailableWhileSwitchedOnAndInUse) {
  TPxBitmap bitmap(4, 4, pxpf24RGB);
  TPlatformCanvas plain(bitmap);
  const int before = TPxCanvasLibrary::UseCount();
  EXPECT_FALSE(TPxCanvasLibrary::Available()) << "no view holds it yet";
  EXPECT_FALSE(TPxCanvas(plain, true, true).UsesLibrary());
  {
    TPxCanvasLibraryUse first, second;
    EXPECT_EQ(TPxCanvasLibrary::UseCount(), before + 2);
    EXPECT_TRUE(TPxCanvasLibrary::Available());
    EXPECT_TRUE(TPxCanvas(plain, true, true).UsesLibrary());
    EXPECT_FALSE(TPxCanvas(plain, false, true).UsesLibrary()) << "the caller may ask for the plain canvas";

    TPxCanvasLibrary::SetEnabled(false);
    EXPECT_FALSE(TPxCanvasLibrary::Available());
    EXPECT_FALSE(TPxCanvas(plain, true, true).UsesLibrary());
    TPxCanvasLibrary::SetEnabled(true);
  }
  EXPECT_EQ(TPxCanvasLibrary::UseCount(), before);
  EXPECT_FALSE(TPxCanvasLibrary::Available());
}

TEST(PxCanvasLibrary, ColoursResolveSystemColoursThenCarryAlphaOnTop) {
  EXPECT_EQ(ArgbColor(RGBColor(0x12, 0x34, 0x56), 0x80), 0x80123456u);
  EXPECT_EQ(ArgbColor(clRed, 255), 0xFFFF0000u);
  const TColor face = ColorToRGB(clBtnFace);
  EXPECT_EQ(ArgbColor(clBtnFace, 7), ArgbColor(face, 7));
}

// --- geometry -----------------------------------------------------------------

TEST_F(PxCanvasTest, RectangleOutlineCoversItsFrameOnEveryPath) {
  // Corners given in either order; right and bottom are exclusive.
  const std::array<std::array<int, 4>, 2> frames{{{2, 3, 9, 8}, {9, 8, 2, 3}}};
  for (TPath path : kAllPaths)
    for (const auto& f : frames) {
      const TPxBitmap b = Drawn(path, 12, 12, [&](TPxCanvas& c) {
        c.Pen().SetLineJoin(ljMiter);  // the initial round join rounds the corners
        c.Rectangle(f[0], f[1], f[2], f[3]);
      });
      SCOPED_TRACE(Name(path) + Picture(b, clWhite));
      EXPECT_EQ(InkBounds(b, clWhite), (TRect{2, 3, 9, 8}));
      // The one-pixel outline is crisp on every path, and the inside is left alone.
      for (const auto& [x, y] : std::array<std::pair<int, int>, 5>{{{2, 3}, {8, 3}, {2, 7}, {8, 7}, {5, 3}}})
        EXPECT_EQ(b.PixelRGB(x, y), kBlack) << x << "," << y;
      EXPECT_EQ(b.PixelRGB(5, 5), kWhite);
    }
}

TEST_F(PxCanvasTest, FillRectSmoothedFillsBetweenTheCentresOfTheEdgePixels) {
  struct Case {
    TPath path;
    TRect ink;
    bool halfEdges;
  };
  // The smoothed fill spans (left, top, width − 1, height − 1) between pixel
  // centres: half-covered edge pixels with smoothing, one pixel less without.
  const Case cases[] = {
      {TPath::Plain, {2, 3, 9, 8}, false},
      {TPath::Smoothed, {2, 3, 9, 8}, true},
      {TPath::SmoothedAliased, {2, 3, 8, 7}, false},
  };
  for (const Case& c : cases) {
    const TPxBitmap b = Drawn(c.path, 12, 12, [](TPxCanvas& canvas) {
      canvas.Brush().SetColor(clRed);
      canvas.Brush().SetStyle(bsSolid);
      canvas.FillRect(TRect{9, 8, 2, 3});
    });
    SCOPED_TRACE(Name(c.path) + Picture(b, clWhite));
    EXPECT_EQ(InkBounds(b, clWhite), c.ink);
    EXPECT_EQ(b.PixelRGB(5, 5), kRed);
    const TRGB edge = b.PixelRGB(2, 5);
    EXPECT_EQ(edge != kRed, c.halfEdges);
  }
}

TEST_F(PxCanvasTest, EllipseIsInscribedInItsFrame) {
  for (TPath path : kAllPaths) {
    const TPxBitmap b = Drawn(path, 20, 16, [](TPxCanvas& c) { c.Ellipse(16, 12, 2, 2); });
    SCOPED_TRACE(Name(path) + Picture(b, clWhite));
    EXPECT_EQ(InkBounds(b, clWhite), (TRect{2, 2, 16, 12}));
    EXPECT_EQ(b.PixelRGB(2, 2), kWhite) << "the corners of the frame stay clear";
    EXPECT_EQ(b.PixelRGB(9, 7), kWhite);
  }
}

TEST_F(PxCanvasTest, LineDrawsBothEndsAndLineToLeavesOutTheLastOnThePlainPath) {
  const TPxBitmap line = Drawn(TPath::Plain, 14, 4, [](TPxCanvas& c) { c.Line(2, 1, 10, 1); });
  EXPECT_EQ(InkBounds(line, clWhite), (TRect{2, 1, 11, 2})) << Picture(line, clWhite);
  EXPECT_EQ(CountPixels(line, kBlack), 9);

  const TPxBitmap lineTo = Drawn(TPath::Plain, 14, 4, [](TPxCanvas& c) {
    c.MoveTo(2, 1);
    c.LineTo(10, 1);
    EXPECT_EQ(c.PenPos(), (TPoint{10, 1}));
  });
  EXPECT_EQ(InkBounds(lineTo, clWhite), (TRect{2, 1, 10, 2})) << Picture(lineTo, clWhite);

  // Smoothed, a line runs from centre to centre with flat ends: the two end
  // pixels are half covered.
  const TPxBitmap smooth = Drawn(TPath::Smoothed, 14, 4, [](TPxCanvas& c) { c.Line(2, 1, 10, 1); });
  EXPECT_EQ(InkBounds(smooth, clWhite), (TRect{2, 1, 11, 2})) << Picture(smooth, clWhite);
  EXPECT_NE(smooth.PixelRGB(2, 1), kBlack);
  EXPECT_EQ(smooth.PixelRGB(6, 1), kBlack);
}

TEST_F(PxCanvasTest, PolygonFillsByTheAlternateRule) {
  // A five-pointed star drawn in one stroke: its centre is inside twice.
  std::vector<TPoint> star;
  for (int i = 0; i < 5; ++i) {
    const double a = (-90 + i * 144) * std::numbers::pi / 180;
    star.push_back(TPoint{static_cast<int>(std::lround(20 + 18 * std::cos(a))),
                          static_cast<int>(std::lround(20 + 18 * std::sin(a)))});
  }
  for (TPath path : kAllPaths) {
    const TPxBitmap b = Drawn(path, 40, 40, [&](TPxCanvas& c) {
      c.Pen().SetStyle(psClear);
      c.Brush().SetColor(clRed);
      c.Brush().SetStyle(bsSolid);
      c.Polygon(star);
    });
    SCOPED_TRACE(Name(path) + Picture(b, clWhite));
    EXPECT_EQ(b.PixelRGB(20, 21), kWhite) << "the centre is left out";
    EXPECT_EQ(b.PixelRGB(20, 8), kRed) << "a point is filled";
  }
}

TEST_F(PxCanvasTest, RoundRectCutsItsCornersAndLimitsThemToTheRectangle) {
  for (TPath path : kAllPaths) {
    const TPxBitmap b = Drawn(path, 32, 32, [](TPxCanvas& c) { c.RoundRect(2, 2, 30, 30, 12, 12); });
    SCOPED_TRACE(Name(path) + Picture(b, clWhite));
    EXPECT_EQ(InkBounds(b, clWhite), (TRect{2, 2, 30, 30}));
    EXPECT_EQ(b.PixelRGB(2, 2), kWhite);
    EXPECT_GT(b.PixelRGB(3, 3).g, 240) << "at most a smoothed fringe";
    EXPECT_EQ(b.PixelRGB(16, 2), kBlack);
    EXPECT_EQ(b.PixelRGB(29, 16), kBlack);
  }
  // Corners larger than the rectangle make it an ellipse.
  const TPxBitmap round = Drawn(TPath::Smoothed, 32, 24, [](TPxCanvas& c) { c.RoundRect(2, 2, 30, 22, 1000, 1000); });
  const TPxBitmap ellipse = Drawn(TPath::Smoothed, 32, 24, [](TPxCanvas& c) { c.Ellipse(2, 2, 30, 22); });
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 32; ++x) {
      const TRGB a = round.PixelRGB(x, y), e = ellipse.PixelRGB(x, y);
      ASSERT_LE(std::abs(a.g - e.g), 24) << x << "," << y << Picture(round, clWhite) << Picture(ellipse, clWhite);
    }
}

// --- pens -----------------------------------------------------------------------

// The runs of ink along row y.
int InkRuns(const TPxBitmap& b, int y) {
  int runs = 0;
  bool inRun = false;
  for (int x = 0; x < b.Width(); ++x) {
    const bool ink = b.PixelRGB(x, y) != kWhite;
    runs += ink && !inRun;
    inRun = ink;
  }
  return runs;
}

TEST_F(PxCanvasTest, PenStylesDashClearAndInsideFrame) {
  struct Case {
    TPenStyle style;
    bool dashed;
    bool visible;
  };
  const Case cases[] = {
      {psSolid, false, true},     {psDash, true, true},    {psDot, true, true},     {psDashDot, true, true},
      {psDashDotDot, true, true}, {psClear, false, false}, {psInsideFrame, false, true},
  };
  for (TPath path : kAllPaths) {
    std::vector<std::vector<TRGB>> dashRows;
    for (const Case& c : cases) {
      // One-pixel dashes of the smoothed pen have half-covered gaps; two
      // pixels leave whole gaps to count. (A plain Line is a closed
      // two-point figure whose way back dashes over the gaps.)
      const std::array<TPoint, 2> ends{TPoint{1, 2}, TPoint{78, 2}};
      const TPxBitmap b = Drawn(path, 80, 5, [&](TPxCanvas& canvas) {
        canvas.Pen().SetWidth(path == TPath::Plain ? 1 : 2);
        canvas.Pen().SetStyle(c.style);
        canvas.Polyline(ends);
      });
      SCOPED_TRACE(std::string(Name(path)) + " style " + std::to_string(c.style) + Picture(b, clWhite));
      const int runs = InkRuns(b, 2);
      if (!c.visible) {
        EXPECT_EQ(runs, 0);
      } else if (!c.dashed) {
        EXPECT_EQ(runs, 1);
      } else {
        EXPECT_GT(runs, 3);
        std::vector<TRGB> row;
        for (int x = 0; x < 80; ++x) row.push_back(b.PixelRGB(x, 2));
        for (const auto& other : dashRows) EXPECT_NE(row, other) << "each dash style has its own pattern";
        dashRows.push_back(row);
      }
    }
  }
}

TEST_F(PxCanvasTest, LineJoinsShapeTheOuterCornerOfSmoothedOutlines) {
  // A right-angled turn of a 10-pixel pen about (20, 20): the outer corner
  // square reaches (25, 25), a bevel cuts it along x + y = 45 and a round
  // join is a circle of radius 5. Pixel (24, 24) lies inside only the
  // mitre; pixel (24, 22) inside the mitre and mostly inside the circle.
  enum TCover { kNone, kPart, kFull };
  struct Case {
    TPxLineJoin join;
    TCover at24x24, at24x22;
  };
  const Case cases[] = {
      {ljMiter, kFull, kFull}, {ljMiterClipped, kFull, kFull}, {ljBevel, kNone, kNone}, {ljRound, kPart, kPart}};
  const auto cover = [](TRGB p) { return p == kWhite ? kNone : p == kBlack ? kFull : kPart; };
  const std::array<TPoint, 3> turn{TPoint{4, 20}, TPoint{20, 20}, TPoint{20, 4}};
  for (const Case& c : cases) {
    const TPxBitmap b = Drawn(TPath::Smoothed, 32, 32, [&](TPxCanvas& canvas) {
      EXPECT_EQ(canvas.Pen().LineJoin(), ljRound) << "the initial join";
      canvas.Pen().SetWidth(10);
      canvas.Pen().SetLineJoin(c.join);
      canvas.Polyline(turn);
    });
    SCOPED_TRACE("join " + std::to_string(c.join) + Picture(b, clWhite));
    EXPECT_EQ(cover(b.PixelRGB(24, 24)), c.at24x24);
    EXPECT_EQ(cover(b.PixelRGB(24, 22)), c.at24x22);
  }

  // A turn so sharp that the mitre would pass ten pen widths: a mitre join
  // is bevelled there, a clipped mitre is cut off at the limit.
  const std::array<TPoint, 3> spike{TPoint{0, 30}, TPoint{60, 27}, TPoint{0, 24}};
  for (const auto& [join, inked] : {std::pair{ljMiter, false}, std::pair{ljMiterClipped, true}}) {
    const TPxBitmap b = Drawn(TPath::Smoothed, 90, 40, [&](TPxCanvas& canvas) {
      canvas.Pen().SetWidth(2);
      canvas.Pen().SetLineJoin(join);
      canvas.Polyline(spike);
    });
    SCOPED_TRACE("join " + std::to_string(join) + Picture(b, clWhite));
    EXPECT_EQ(b.PixelRGB(64, 27) != kWhite, inked);
  }
}

TEST_F(PxCanvasTest, PenWidthIsTruncatedForThePlainPenAndBadWidthsAreHarmless) {
  TPxBitmap b = Filled(30, 12, clWhite);
  TPlatformCanvas plain(b);
  TPxCanvas canvas(plain, true, false);
  canvas.Pen().SetWidth(2.7);
  EXPECT_EQ(plain.Pen().Width, 2);
  EXPECT_DOUBLE_EQ(canvas.Pen().GraphicsPen().Width, 2.7);

  for (double bad : {std::numeric_limits<double>::quiet_NaN(), -3.0, std::numeric_limits<double>::infinity()}) {
    canvas.Pen().SetWidth(bad);
    EXPECT_DOUBLE_EQ(canvas.Pen().GraphicsPen().Width, 2.7) << bad << ": the smoothing pen keeps its width";
  }
  EXPECT_EQ(plain.Pen().Width, std::numeric_limits<int>::max());
  canvas.Line(2, 5, 27, 5);
  EXPECT_EQ(b.PixelRGB(10, 5), kBlack) << "still drawn at the last good width";
}

TEST_F(PxCanvasTest, PenModeActsOnThePlainPathOnly) {
  TPxBitmap b = Filled(16, 16, clWhite);
  {
    TPlatformCanvas plain(b);
    plain.Brush().Style = bsClear;
    TPxCanvas canvas(plain, false, true);
    canvas.Pen().SetMode(pmNot);
    EXPECT_EQ(plain.Pen().Mode, pmNot);
    canvas.Rectangle(2, 2, 12, 12);
    EXPECT_EQ(b.PixelRGB(2, 2), kBlack) << "white inverted";
    canvas.Rectangle(2, 2, 12, 12);
    EXPECT_EQ(InkBounds(b, clWhite), TRect{}) << "drawing twice restores the picture";
  }
  Draw(b, TPath::Smoothed, [](TPxCanvas& canvas) {
    canvas.Pen().SetMode(pmNot);
    canvas.Pen().SetColor(clRed);
    canvas.Rectangle(2, 2, 12, 12);
  });
  EXPECT_EQ(b.PixelRGB(6, 2), kRed) << "the smoothed pen paints in its colour";
}

// --- brushes and alpha -------------------------------------------------------------

TEST_F(PxCanvasTest, ClearBrushDrawsNothingSmoothedButKeepsItsColourForThePlainCanvas) {
  TPxBitmap b = Filled(32, 32, clWhite);
  TPlatformCanvas plain(b);
  {
    TPxCanvas canvas(plain, true, true);
    canvas.Pen().SetStyle(psClear);
    canvas.Brush().SetColor(clRed);
    canvas.Brush().SetStyle(bsClear);
    canvas.FillRect(TRect{1, 1, 30, 30});
    canvas.Rectangle(1, 1, 30, 30);
    canvas.Ellipse(1, 1, 30, 30);
    canvas.RoundRect(1, 1, 30, 30, 8, 8);
    const std::array<TPoint, 3> triangle{TPoint{1, 1}, TPoint{30, 1}, TPoint{1, 30}};
    canvas.Polygon(triangle);
  }
  EXPECT_EQ(InkBounds(b, clWhite), TRect{}) << Picture(b, clWhite);
  EXPECT_EQ(plain.Brush().Color, clRed);
  EXPECT_EQ(plain.Brush().Style, bsClear);

  TPxCanvas canvas(plain, false, true);
  EXPECT_EQ(canvas.Brush().Color(), clRed);
  canvas.Brush().SetStyle(bsSolid);
  canvas.FillRect(TRect{4, 4, 8, 8});
  EXPECT_EQ(b.PixelRGB(5, 5), kRed);
}

TEST_F(PxCanvasTest, ClearPenWithFullAlphaDrawsNoOutline) {
  for (TPath path : kAllPaths) {
    const TPxBitmap b = Drawn(path, 20, 20, [](TPxCanvas& c) {
      c.Pen().SetAlpha(255);
      c.Pen().SetWidth(3);
      c.Pen().SetStyle(psClear);
      c.Rectangle(2, 2, 18, 18);
      c.Ellipse(2, 2, 18, 18);
      c.Line(0, 0, 19, 19);
      const std::array<TPoint, 3> corner{TPoint{1, 10}, TPoint{10, 10}, TPoint{10, 1}};
      c.Polyline(corner);
    });
    EXPECT_EQ(InkBounds(b, clWhite), TRect{}) << Name(path) << Picture(b, clWhite);
  }
}

TEST_F(PxCanvasTest, AlphaHasNoEffectOnThePlainPath) {
  const auto scene = [](int alpha) {
    return [alpha](TPxCanvas& c) {
      c.Pen().SetAlpha(alpha);
      c.Pen().SetWidth(2);
      c.Brush().SetAlpha(alpha);
      c.Brush().SetColor(clRed);
      c.Brush().SetStyle(bsSolid);
      c.Ellipse(2, 2, 20, 14);
      c.Rectangle(12, 6, 28, 18);
    };
  };
  const TPxBitmap opaque = Drawn(TPath::Plain, 30, 20, scene(255));
  const TPxBitmap invisible = Drawn(TPath::Plain, 30, 20, scene(0));
  EXPECT_NE(InkBounds(opaque, clWhite), TRect{});
  EXPECT_TRUE(testing::SamePixels(opaque, invisible)) << Picture(invisible, clWhite);

  // Smoothed, alpha 0 hides everything and alpha 128 blends half.
  EXPECT_EQ(InkBounds(Drawn(TPath::Smoothed, 30, 20, scene(0)), clWhite), TRect{});
  const TPxBitmap half = Drawn(TPath::Smoothed, 30, 20, [](TPxCanvas& c) {
    c.Pen().SetStyle(psClear);
    c.Brush().SetColor(clRed);
    c.Brush().SetStyle(bsSolid);
    c.Brush().SetAlpha(128);
    c.FillRect(TRect{0, 0, 30, 20});
  });
  const TRGB p = half.PixelRGB(10, 10);
  EXPECT_EQ(p.r, 255);
  EXPECT_NEAR(p.g, 127, 1);
  EXPECT_NEAR(p.b, 127, 1);
}

// The 8 × 8 hatch tiles, up to where the pattern starts.
bool HatchInk(TBrushStyle style, int x, int y) {
  const bool row = y == 0, column = x == 0, forward = x == y, backward = x + y == 7;
  switch (style) {
    case bsHorizontal: return row;
    case bsVertical: return column;
    case bsFDiagonal: return forward;
    case bsBDiagonal: return backward;
    case bsCross: return row || column;
    default: return forward || backward;
  }
}

// Whether the 8 × 8 tile of `b` at (8, 8) is the style's tile moved by some
// offset, with hatch pixels in `ink` and the rest untouched `background`.
bool ShowsHatch(const TPxBitmap& b, TBrushStyle style, TRGB ink, TRGB background) {
  for (int dy = 0; dy < 8; ++dy)
    for (int dx = 0; dx < 8; ++dx) {
      bool match = true;
      for (int y = 0; y < 8 && match; ++y)
        for (int x = 0; x < 8 && match; ++x)
          match = b.PixelRGB(8 + x, 8 + y) == (HatchInk(style, (x + dx) % 8, (y + dy) % 8) ? ink : background);
      if (match) return true;
    }
  return false;
}

TEST_F(PxCanvasTest, HatchesDrawTheirLinesAndLeaveTheBackgroundTransparent) {
  const TBrushStyle hatches[] = {bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross};
  for (TPath path : kAllPaths)
    for (TBrushStyle style : hatches) {
      TPxBitmap b = Filled(24, 24, clBlue);
      Draw(b, path, [&](TPxCanvas& c) {
        c.Pen().SetStyle(psClear);
        c.Brush().SetColor(clRed);
        c.Brush().SetStyle(style);
        c.FillRect(TRect{-4, -4, 30, 30});
      });
      EXPECT_TRUE(ShowsHatch(b, style, kRed, ToRGB(clBlue)))
          << Name(path) << " style " << int(style) << Picture(b, clBlue);
    }
}

// --- text -----------------------------------------------------------------------------

TEST_F(PxCanvasTest, TextGoesThroughThePlainCanvas) {
  TPxBitmap b = Filled(60, 30, clWhite);
  TPlatformCanvas plain(b);
  TPxCanvas canvas(plain, true, true);
  canvas.Font().LogFont.SetFace("Arial");
  canvas.Font().LogFont.Height = -20;
  canvas.Font().Color = clRed;
  canvas.Brush().SetStyle(bsClear);
  EXPECT_EQ(canvas.TextWidth("Hi"), plain.TextWidth("Hi"));
  EXPECT_GT(canvas.TextWidth("Hi"), 10);
  EXPECT_EQ(canvas.TextHeight("Hi"), plain.TextMetrics().Height);
  canvas.TextOut(2, 2, "Hi");
  EXPECT_GT(CountPixels(b, kRed), 20);
}

// --- failures ------------------------------------------------------------------------------

TEST_F(PxCanvasTest, CreationFailuresRaiseTheirMessages) {
  const auto message = [](const std::function<void()>& create) -> std::string {
    try {
      create();
    } catch (const EQuillError& e) {
      return e.what();
    }
    return "no error";
  };

  // A bilevel bitmap takes no smoothed drawing; the plain canvas leaves it be.
  TPxBitmap bilevel(16, 16, pxpf1Bit);
  TPlatformCanvas onBilevel(bilevel);
  EXPECT_EQ(message([&] { TPxCanvas(onBilevel, true, true); }), "Cannot create TPxCanvas. GdipCreateFromHDC failed.");
  TPxCanvas plainOnBilevel(onBilevel, false, true);
  plainOnBilevel.Rectangle(0, 0, 16, 16);
  EXPECT_EQ(bilevel.Scanline(3)[0], 0);

  TPxBitmap b = Filled(8, 8, clWhite);
  TPlatformCanvas plain(b);
  plain.Pen().Width = -1;
  EXPECT_EQ(message([&] { TPxCanvas(plain, true, true); }), "Cannot create TPxPen. GdipCreatePen1 failed.");
  EXPECT_FALSE(TPxCanvas(plain, false, true).UsesLibrary()) << "the plain pen takes any width";
  plain.Pen().Width = 1;

  plain.Brush().Style = static_cast<TBrushStyle>(9);
  EXPECT_EQ(message([&] { TPxCanvas(plain, true, true); }), "Cannot create TPxBrush. GdipCreateHatchBrush failed.");
  plain.Brush().Style = bsSolid;
  TPxCanvas canvas(plain, true, true);
  EXPECT_EQ(message([&] { canvas.Brush().SetStyle(static_cast<TBrushStyle>(8)); }),
            "Cannot create TPxBrush. GdipCreateHatchBrush failed.");
}

// Shapes reaching to the ends of the int range are drawn as the part of them
// that falls on the bitmap: each one's ink lies exactly where its geometry
// crosses the 16 × 16 bitmap, on every path.
TEST_F(PxCanvasTest, ExtremeCoordinatesAndWidthsAreClippedToTheBitmap) {
  constexpr int kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
  const std::array<TPoint, 3> far{TPoint{kMin, 0}, TPoint{kMax, 8}, TPoint{0, kMax}};
  auto black = [](TRGB p) { return p.r < 60 && p.g < 60 && p.b < 60; };
  auto red = [](TRGB p) { return p.r > 200 && p.g < 60 && p.b < 60; };
  auto white = [](TRGB p) { return p == kWhite; };
  // What a row holds: B all black, R all red, W all white, r red but no
  // black (a hatch), ? not checked (the antialiased edge of a wide pen).
  struct Case {
    const char* what;
    std::function<void(TPxCanvas&)> draw;
    const char* rows;
  };
  const Case cases[] = {
      // An outline far outside, a hatch over the whole bitmap.
      {"rectangle", [](TPxCanvas& c) { c.Rectangle(kMin, kMin, kMax, kMax); }, "rrrrrrrrrrrrrrrr"},
      // The far ends of the top and bottom lie beyond the bitmap: there the
      // ellipse is a band from row 0 to row 10, its 3-pixel edges included.
      {"ellipse", [](TPxCanvas& c) {
         c.Brush().SetStyle(bsSolid);
         c.Ellipse(kMin, 0, kMax, 10);
       }, "BBRRRRRRBBBWWWWW"},
      {"round rectangle", [](TPxCanvas& c) {
         c.Brush().SetStyle(bsSolid);
         c.RoundRect(kMin, kMin, kMax, kMax, kMax, kMin);
       }, "RRRRRRRRRRRRRRRR"},
      // The edge from (kMin, 0) to (kMax, 8) crosses the bitmap at row 4; the
      // triangle lies below it.
      {"triangle", [&](TPxCanvas& c) { c.Polygon(far); }, "WWWB??rrrrrrrrrr"},
      {"open triangle", [&](TPxCanvas& c) { c.Polyline(far); }, "WWWBBBWWWWWWWWWW"},
  };
  for (TPath path : kAllPaths) {
    for (const Case& k : cases) {
      const TPxBitmap b = Drawn(path, 16, 16, [&](TPxCanvas& c) {
        c.Pen().SetWidth(3);
        c.Brush().SetColor(clRed);
        c.Brush().SetStyle(bsDiagCross);
        k.draw(c);
      });
      SCOPED_TRACE(std::string(k.what) + ", " + Name(path) + Picture(b, clWhite));
      for (int y = 0; y < 16; ++y) {
        int blacks = 0, reds = 0, whites = 0;
        for (int x = 0; x < 16; ++x) {
          blacks += black(b.PixelRGB(x, y));
          reds += red(b.PixelRGB(x, y));
          whites += white(b.PixelRGB(x, y));
        }
        switch (k.rows[y]) {
          case 'B': EXPECT_EQ(blacks, 16) << "row " << y; break;
          case 'R': EXPECT_EQ(reds, 16) << "row " << y; break;
          case 'W': EXPECT_EQ(whites, 16) << "row " << y; break;
          case 'r':
            EXPECT_GT(reds, 0) << "row " << y;
            EXPECT_EQ(blacks, 0) << "row " << y;
            EXPECT_EQ(reds + whites, 16) << "row " << y;
            break;
          default: break;
        }
      }
    }

    // The diagonal from corner to corner of the int range runs through the
    // bitmap's diagonal, 3 pixels wide.
    const TPxBitmap line = Drawn(path, 16, 16, [](TPxCanvas& c) {
      c.Pen().SetWidth(3);
      c.Line(kMin, kMin, kMax, kMax);
    });
    SCOPED_TRACE(std::string("line, ") + Name(path) + Picture(line, clWhite));
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        if (x == y) {
          EXPECT_TRUE(black(line.PixelRGB(x, y))) << x << "," << y;
        } else if (std::abs(x - y) >= 4) {
          EXPECT_TRUE(white(line.PixelRGB(x, y))) << x << "," << y;
        }
      }

    // A pen two billion pixels wide covers the bitmap between the square ends
    // of the line at (0, 0) and (10, 10), up to the pixels their edges run
    // through.
    const TPxBitmap wide = Drawn(path, 16, 16, [](TPxCanvas& c) {
      c.Pen().SetWidth(2e9);
      c.Line(0, 0, 10, 10);
    });
    for (int y = 0; y < 16; ++y)
      for (int x = std::max(0, 2 - y); x + y <= 18 && x < 16; ++x)
        EXPECT_TRUE(black(wide.PixelRGB(x, y))) << Name(path) << " wide pen at " << x << "," << y;
  }
}

TEST_F(PxCanvasTest, DrawingOnAnEmptyBitmapDoesNothing) {
  TPxBitmap empty;
  for (TPath path : kAllPaths) Draw(empty, path, [](TPxCanvas& c) { c.Rectangle(0, 0, 10, 10); });
  EXPECT_TRUE(empty.IsEmpty());
}

}  // namespace
}  // namespace quill
