// The easel on screens of every density: the page, its objects and the grips
// are composed in device pixels while positions, hit tests and input stay
// logical.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "easel/pxvectview.h"
#include "pixeltesting.h"
#include "platform/control/testhost.h"

namespace quill {
namespace {

using testing::InkBounds;
using testing::SamePixels;

constexpr TRGB kWhite{255, 255, 255};
constexpr TRGB kBlack{0, 0, 0};
constexpr TColor kBackground = RGBColor(40, 40, 40);

// An easel of 400 × 300 client pixels with a 300 × 200 white page at 100 %
// (centred at (50, 50)), on a screen of the parameter's ratio.
class EaselDensityTest : public ::testing::TestWithParam<double> {
 protected:
  static constexpr int kOffset = 50;
  TPxVectView view;
  TTestHost host{Prepared(view), 400, 300};

  static TPxVectView& Prepared(TPxVectView& v) {
    v.SetBorderStyle(bsNone);
    v.SetBackground(kBackground);
    return v;
  }

  EaselDensityTest() {
    host.ratio = GetParam();
    view.ViewBitmap().Allocate(300, 200, pxpf24RGB);
    view.ViewBitmap().Fill(clWhite);
    view.Update();
  }

  double Ratio() const { return GetParam(); }
  TDeviceScale Device() const { return TDeviceScale{Ratio()}; }
  static int C(int page) { return page + kOffset; }

  // A picture of `width` × `height` pixels whose even columns are black and
  // odd columns white, placed at its own pixel size with its corner at (x, y).
  int AddStripes(int x, int y, int width, int height) {
    TPxBitmap stripes(width, height, pxpf24RGB);
    for (int row = 0; row < height; ++row)
      for (int col = 0; col < width; ++col)
        reinterpret_cast<TRGB*>(stripes.Scanline(row))[col] = col % 2 ? kWhite : kBlack;
    const int h = view.AddObject();
    view.Object(h)->Kind = pxvkPicture;
    view.Object(h)->Frame = TPxVFrame{x, y, x + width - 1, y + height - 1};
    view.SetObjBitmap(h, &stripes);
    return h;
  }
};

INSTANTIATE_TEST_SUITE_P(Ratios, EaselDensityTest, ::testing::Values(1.0, 1.25, 1.5, 1.75, 2.0),
                         [](const ::testing::TestParamInfo<double>& info) {
                           return "x" + std::to_string(static_cast<int>(info.param * 100));
                         });

TEST_P(EaselDensityTest, TheBackBufferHoldsTheClientAreaInDevicePixels) {
  const TPxBitmap& buffer = host.PaintAll();
  EXPECT_EQ(buffer.Width(), Device().Extent(400));
  EXPECT_EQ(buffer.Height(), Device().Extent(300));
  EXPECT_EQ(view.DevicePixelRatio(), Ratio());
  // The logical layout is the one of every ratio.
  EXPECT_EQ(view.VisibleBitmapRect(), (TRect{50, 50, 350, 250}));
  EXPECT_EQ(view.DeviceVisibleBitmapRect(), Device().Rect(view.VisibleBitmapRect()));
}

// At logical zoom 100 / ratio a page pixel is one device pixel: the columns
// of a striped band of the page, and those of a striped picture placed on the
// white page at its own pixel size, alternate in the BackBuffer, neither grey
// nor doubled.
TEST_P(EaselDensityTest, AtZoomOneOverTheRatioEachPagePixelIsOneDevicePixel) {
  TPxBitmap& page = view.ViewBitmap();
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < page.Width(); ++x) reinterpret_cast<TRGB*>(page.Scanline(y))[x] = x % 2 ? kBlack : kWhite;
  view.SetObjAntialias(false);
  AddStripes(11, 11, 40, 6);
  view.SetZoomPercent(100 / Ratio());
  const TPxBitmap& buffer = host.PaintAll();
  const int left = view.BitmapToDeviceX(0);
  EXPECT_EQ(view.BitmapToDeviceX(11) - left, 11);
  EXPECT_EQ(view.BitmapToDeviceX(51) - left, 51);
  // Page columns 0 .. 59 on a row of the band, then on a row of the picture.
  const auto row = [&](int pageRow) {
    std::string shown;
    for (int x = left; x < left + 60; ++x) {
      const TRGB p = buffer.PixelRGB(x, view.BitmapToDeviceY(pageRow));
      shown += p == kBlack ? '#' : p == kWhite ? '.' : '?';
    }
    return shown;
  };
  std::string bandRow, pictureRow;
  for (int col = 0; col < 60; ++col) {
    bandRow += col % 2 ? '#' : '.';
    pictureRow += col >= 11 && col < 51 && (col - 11) % 2 == 0 ? '#' : '.';
  }
  EXPECT_EQ(row(5), bandRow);
  EXPECT_EQ(row(13), pictureRow);
}

// Fractional ratios leave no seam: every device pixel of the page's device
// rectangle shows the page, every one around it the background.
TEST_P(EaselDensityTest, ThePageCoversItsDeviceRectangleWithoutSeams) {
  view.ViewBitmap().Fill(RGBColor(200, 10, 10));
  view.SetZoomPercent(37);
  const TPxBitmap& buffer = host.PaintAll();
  const TRect shown = view.DeviceVisibleBitmapRect();
  EXPECT_EQ(InkBounds(buffer, kBackground), shown);
  for (int y = shown.Top; y < shown.Bottom; ++y)
    for (int x = shown.Left; x < shown.Right; ++x)
      ASSERT_EQ(buffer.PixelRGB(x, y), (TRGB{10, 10, 200})) << x << "," << y;
}

// Objects lie where the page pixels of their frames are drawn, which is
// within a device pixel of the device position of their logical place.
TEST_P(EaselDensityTest, ObjectsLieAtTheDevicePositionsOfTheirFrames) {
  view.SetObjAntialias(false);
  view.SetZoomObjectsWidth(false);  // a pen of one device pixel, inside the frame
  const int h = view.AddObject();
  view.Object(h)->Kind = pxvkBox;
  view.Object(h)->Frame = TPxVFrame{20, 30, 119, 89};
  view.Object(h)->PenColor = clBlack;
  view.Object(h)->BrushColor = clBlack;
  view.Object(h)->BrushStyle = bsSolid;
  const TPxBitmap& buffer = host.PaintAll();
  TRect ink;
  for (int y = 0; y < buffer.Height(); ++y)
    for (int x = 0; x < buffer.Width(); ++x)
      if (buffer.PixelRGB(x, y) == kBlack) ink = Union(ink, TRect{x, y, x + 1, y + 1});
  EXPECT_EQ(ink, (TRect{view.BitmapToDeviceX(20), view.BitmapToDeviceY(30), view.BitmapToDeviceX(119) + 1,
                        view.BitmapToDeviceY(89) + 1}));
  for (int page : {0, 1, 20, 119, 299})
    EXPECT_NEAR(view.BitmapToDeviceX(page), Device().Edge(C(page)), 1) << page;
}

// Grips are hit at the same logical points at every ratio, and drawn
// centred on the device positions of those points, with a device size that
// covers the same logical area.
TEST_P(EaselDensityTest, GripsAreHitAndDrawnAtTheSameLogicalPoints) {
  const int h = view.AddObject();
  view.Object(h)->Kind = pxvkBox;
  view.Object(h)->Frame = TPxVFrame{20, 30, 120, 90};
  view.Object(h)->BrushStyle = bsClear;
  view.SetVectInteract(pxvSelectObjects);
  const TPxBitmap plain = host.PaintAll();
  view.SelectObject(h);
  const TPxBitmap& selected = host.PaintAll();

  struct Case {
    TPoint page;
    int grip;
    bool centre;  // a grip point: its device pixel is drawn over
  };
  const Case cases[] = {
      {{20, 30}, 1, true},  {{120, 90}, 2, true},  {{120, 30}, 4, true}, {{20, 90}, 5, true},
      {{20, 60}, 6, true},  {{120, 60}, 7, true},  {{70, 30}, 8, true},  {{70, 90}, 9, true},
      {{24, 34}, 1, false}, {{15, 25}, 1, false},  {{25, 30}, 3, false}, {{45, 30}, 3, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(view.GripAt(C(c.page.X), C(c.page.Y)), (TPxGripHit{h, c.grip})) << c.page.X << "," << c.page.Y;
    const TPoint centre{view.BitmapToDeviceX(c.page.X), view.BitmapToDeviceY(c.page.Y)};
    if (c.centre) {
      EXPECT_NE(selected.PixelRGB(centre.X, centre.Y), plain.PixelRGB(centre.X, centre.Y)) << c.page.X;
    }
  }

  // Where the grips changed the picture: the device grip half-size around
  // the outermost grip points.
  TRect changed;
  for (int y = 0; y < selected.Height(); ++y)
    for (int x = 0; x < selected.Width(); ++x)
      if (selected.PixelRGB(x, y) != plain.PixelRGB(x, y)) changed = Union(changed, TRect{x, y, x + 1, y + 1});
  const int half = Device().Length(5);
  const TRect expected{view.BitmapToDeviceX(20) - half, view.BitmapToDeviceY(30) - half,
                       view.BitmapToDeviceX(120) + half + 1, view.BitmapToDeviceY(90) + half + 1};
  EXPECT_NEAR(changed.Left, expected.Left, 1);
  EXPECT_NEAR(changed.Top, expected.Top, 1);
  EXPECT_NEAR(changed.Right, expected.Right, 1);
  EXPECT_NEAR(changed.Bottom, expected.Bottom, 1);
}

// A rubber band from logical points is drawn at their device positions and
// erased again.
TEST_P(EaselDensityTest, TheRubberBandRunsThroughTheDevicePositionsOfItsCorners) {
  view.SetVectInteract(pxvSelectObjects);
  const TPxBitmap before = host.PaintAll();
  host.buttonDown[mbLeft] = true;
  view.MouseDown(mbLeft, ssLeft, C(200), C(100));
  view.MouseMove(ssLeft, C(240), C(150));
  const TPxBitmap& band = view.BackBuffer();
  const TDeviceScale d = Device();
  EXPECT_EQ(band.PixelRGB(d.Edge(C(200)), d.Edge(C(120))), kBlack);
  EXPECT_EQ(band.PixelRGB(d.Edge(C(241)) - 1, d.Edge(C(120))), kBlack);
  EXPECT_EQ(band.PixelRGB(d.Edge(C(220)), d.Edge(C(100))), kBlack);
  EXPECT_EQ(band.PixelRGB(d.Edge(C(220)), d.Edge(C(120))), kWhite);
  host.buttonDown[mbLeft] = false;
  view.MouseUp(mbLeft, 0, C(240), C(150));
  EXPECT_TRUE(SamePixels(host.PaintAll(), before));
}

// The editor lays the text out at the device density, while a click at a
// logical point finds the same character and the caret it shows is logical.
TEST_P(EaselDensityTest, TheEditorIsSharpAndItsCaretAndClicksStayLogical) {
  const int h = view.AddObject();
  view.Object(h)->Kind = pxvkText;
  view.Object(h)->Frame = TPxVFrame{10, 10, 210, 80};
  view.Object(h)->Text = "Sharp text on every screen";
  view.StartTextEdit(h);
  ASSERT_NE(host.child, nullptr);
  EXPECT_EQ(host.child->ratio, Ratio());
  const TPxBitmap& editorBuffer = host.child->PaintAll();
  EXPECT_EQ(editorBuffer.Width(), Device().Extent(host.childBounds.Width()));

  TPxTextControl& editor = view.TextEditor();
  host.child->focused = true;
  // "Sharp |text": the click lands in the space before "text".
  const int x = static_cast<int>(std::ceil(editor.CharX(6) / Ratio()));
  editor.MouseDown(mbLeft, ssLeft, x, 5);
  editor.MouseUp(mbLeft, 0, x, 5);
  host.child->PaintAll();
  EXPECT_EQ(editor.Caret(), 6);
  ASSERT_TRUE(host.child->caretVisible);
  const TRect caret = host.child->caret;
  EXPECT_EQ(caret.Width(), 1);
  // The logical caret holds the device caret of the layout, and no more
  // than the logical pixels it touches.
  const TDeviceScale d = Device();
  EXPECT_LE(d.Edge(caret.Left), editor.CaretX());
  EXPECT_GT(d.Edge(caret.Left + 1), editor.CaretX());
  EXPECT_LE(d.Edge(caret.Top), editor.CaretTop());
  EXPECT_GT(d.Edge(caret.Top + 1), editor.CaretTop());
  EXPECT_GE(d.Edge(caret.Bottom), editor.CaretTop() + editor.CaretHeight());
  EXPECT_LT(d.Edge(caret.Bottom - 1), editor.CaretTop() + editor.CaretHeight());
}

// Moving to a screen of another ratio recomposes at the new density.
TEST(EaselDensity, AChangeOfRatioRecomposesAtTheNewDensity) {
  TPxVectView view;
  view.SetBorderStyle(bsNone);
  TTestHost host(view, 200, 100);
  view.ViewBitmap().Allocate(100, 50, pxpf24RGB);
  view.ViewBitmap().Fill(clWhite);
  view.Update();
  EXPECT_EQ(host.PaintAll().Width(), 200);
  host.ratio = 2;
  const TPxBitmap& dense = host.PaintAll();
  EXPECT_EQ(dense.Width(), 400);
  EXPECT_EQ(dense.Height(), 200);
  EXPECT_EQ(dense.PixelRGB(view.BitmapToDeviceX(0), view.BitmapToDeviceY(0)), kWhite);
  EXPECT_EQ(view.BitmapToDeviceX(0), 2 * view.BitmapToScreenX(0));
  host.ratio = std::nan("");
  EXPECT_EQ(host.PaintAll().Width(), 200);  // a ratio that makes no sense counts as 1
}

}  // namespace
}  // namespace quill
