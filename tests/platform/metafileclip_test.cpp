// Figures reaching far beyond the bitmap are cut to what can show before the
// painter sees them, and draw the same pixels.
#include "platform/gui/metafileclip.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "common/pxbitmap.h"
#include "platform/gui/metafilecanvas.h"

namespace quill {
namespace {

const TMfRect kReach{-20, -20, 120, 120};

std::vector<TMfPoint> PointsOf(const TMfPath& path) { return {path.Points().begin(), path.Points().end()}; }

void ExpectWithin(const TMfPath& path, const TMfRect& reach) {
  for (const TMfPoint& p : path.Points()) {
    EXPECT_GE(p.X, reach.Left - 1e-9);
    EXPECT_LE(p.X, reach.Right + 1e-9);
    EXPECT_GE(p.Y, reach.Top - 1e-9);
    EXPECT_LE(p.Y, reach.Bottom + 1e-9);
  }
}

TEST(MetafileClip, AFigureWithinReachIsLeftAlone) {
  TMfPath path;
  path.MoveTo({0, 0});
  path.CubicTo({30, -10}, {60, 110}, {100, 100});
  EXPECT_TRUE(FigureWithin(path, kReach));
  path.LineTo({121, 50});
  EXPECT_FALSE(FigureWithin(path, kReach));
  TMfPath nan;
  nan.MoveTo({0, 0});
  nan.LineTo({NAN, 4});
  EXPECT_FALSE(FigureWithin(nan, kReach));
}

TEST(MetafileClip, LinesAreCutWhereTheyLeaveTheReachKeepingTheirCourse) {
  // Down through the middle from three hundred million pixels above, as a
  // flipped byte makes it; then on to the right and out again.
  TMfPath path;
  path.MoveTo({50, -3e8});
  path.LineTo({50, 60});
  path.LineTo({50 + 1e9, 60 + 1e9});
  const TMfCutFigure cut = CutFigure(path, kReach);
  ExpectWithin(cut.Outline, kReach);
  const std::vector<TMfPoint> points = PointsOf(cut.Outline);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_DOUBLE_EQ(points[0].X, 50);
  EXPECT_DOUBLE_EQ(points[0].Y, -20);
  EXPECT_DOUBLE_EQ(points[1].X, 50);
  EXPECT_DOUBLE_EQ(points[1].Y, 60);
  // The diagonal keeps its slope of 1 up to the reach's right side.
  EXPECT_DOUBLE_EQ(points[2].Y - points[1].Y, points[2].X - points[1].X);
  EXPECT_DOUBLE_EQ(points[2].Y, 120);
  EXPECT_EQ(cut.Outline.Segments().front(), TMfPath::sgMove);
  // A line that runs past the reach entirely leaves nothing to outline.
  TMfPath away;
  away.MoveTo({-1e6, -1e6});
  away.LineTo({1e6, -1e6});
  EXPECT_TRUE(CutFigure(away, kReach).Outline.Empty());
}

// A circle of a hundred million pixels' radius whose top runs through the
// bitmap: its arc there is nearly straight. Drawn through the canvas it
// fills below that arc and nothing above it.
TEST(MetafileClip, AHugeCircleFillsWhatItCoversOfTheBitmap) {
  const double r = 1e8, cx = 50, cy = 50 + r;
  const double k = 0.5522847498 * r;  // the cubic quarter-circle's handle
  TMfPath circle;
  circle.MoveTo({cx, cy - r});
  circle.CubicTo({cx + k, cy - r}, {cx + r, cy - k}, {cx + r, cy});
  circle.CubicTo({cx + r, cy + k}, {cx + k, cy + r}, {cx, cy + r});
  circle.CubicTo({cx - k, cy + r}, {cx - r, cy + k}, {cx - r, cy});
  circle.CubicTo({cx - r, cy - k}, {cx - k, cy - r}, {cx, cy - r});
  circle.Close();

  const TMfCutFigure cut = CutFigure(circle, kReach);
  ExpectWithin(cut.Fill, kReach);
  ExpectWithin(cut.Outline, kReach);
  // Only the arc near the bitmap was divided finely.
  EXPECT_LT(cut.Fill.Points().size(), 2000u);

  TPxBitmap bitmap(100, 100, pxpf24RGB);
  bitmap.Fill(clWhite);
  {
    TMetafileCanvas canvas(bitmap);
    TMfFill fill;
    fill.Color = clRed;
    TMfStroke stroke;
    stroke.Color = clBlue;
    stroke.Width = 3;
    stroke.Dash = mdDash;
    canvas.Draw(circle, &fill, &stroke);
  }
  for (int x = 0; x < 100; x += 9) {
    EXPECT_EQ(bitmap.PixelRGB(x, 40), (TRGB{255, 255, 255})) << x;  // above the arc
    EXPECT_EQ(bitmap.PixelRGB(x, 60), (TRGB{0, 0, 255})) << x;      // inside: red
  }
  // The dashed outline runs along the arc, row 50.
  int blue = 0;
  for (int x = 0; x < 100; ++x) blue += bitmap.PixelRGB(x, 50) == TRGB{255, 0, 0};
  EXPECT_GT(blue, 40);
  EXPECT_LT(blue, 100);
}

// A line toward a point two thousand million pixels away keeps its course
// across the bitmap: cut where it leaves the reach, not bent by points
// clamped one coordinate at a time.
TEST(MetafileClip, AFarLineCrossesTheBitmapOnItsOwnCourse) {
  TMfPath line;
  line.MoveTo({0, 0});
  line.LineTo({1e9, 2e9});  // y = 2x
  TPxBitmap bitmap(100, 100, pxpf24RGB);
  bitmap.Fill(clWhite);
  {
    TMetafileCanvas canvas(bitmap);
    TMfStroke stroke;
    stroke.Color = clBlack;
    stroke.Width = 3;
    canvas.Draw(line, nullptr, &stroke);
  }
  for (int x = 5; x < 50; x += 5) {
    EXPECT_EQ(bitmap.PixelRGB(x, 2 * x), (TRGB{0, 0, 0})) << x;               // on y = 2x
    EXPECT_EQ(bitmap.PixelRGB(x + 20, 2 * x), (TRGB{255, 255, 255})) << x;    // off it
  }
}

TEST(MetafileClip, APolygonReachingOutKeepsItsAreaInside) {
  // A triangle with one corner far to the right: inside the reach it is the
  // band between its two long sides.
  TMfPath triangle;
  triangle.MoveTo({0, 0});
  triangle.LineTo({1e9, 50});
  triangle.LineTo({0, 100});
  triangle.Close();
  const TMfCutFigure cut = CutFigure(triangle, kReach);
  ExpectWithin(cut.Fill, kReach);
  TPxBitmap bitmap(100, 100, pxpf24RGB);
  bitmap.Fill(clWhite);
  {
    TMetafileCanvas canvas(bitmap);
    TMfFill fill;
    fill.Color = clBlack;
    canvas.Draw(triangle, &fill, nullptr);
  }
  // At x the sides lie at y = x × 50e-9 and 100 - x × 50e-9: all but the
  // top and bottom rows are covered.
  for (int y = 2; y < 98; y += 5)
    for (int x = 0; x < 100; x += 11) EXPECT_EQ(bitmap.PixelRGB(x, y), (TRGB{0, 0, 0})) << x << "," << y;
}

}  // namespace
}  // namespace quill
