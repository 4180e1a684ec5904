// Painting and coordinate conversion: what is drawn where, and the
// conversions agreeing with it.
#include <cmath>
#include <cstring>
#include <vector>

#include "imageview_fixture.h"

namespace quill {
namespace {

struct ZoomCase {
  double zoom;
  double scrollFraction;  // of the scroll limits
};

const std::vector<ZoomCase> kZoomCases = {
    {27.972626176218991, 0},  // the fit zoom of the A4 page
    {37.5, 0.5},
    {100, 0},
    {100, 0.37},
    {133.3, 0.61},
    {400, 1},
};

void ShowAt(TPxImageView& view, const ZoomCase& c) {
  view.SetZoomPercent(c.zoom);
  view.SetScrollX(static_cast<int>(view.MaxScrollX() * c.scrollFraction));
  view.SetScrollY(static_cast<int>(view.MaxScrollY() * c.scrollFraction));
}

TEST_F(ImageViewTest, EveryClientPixelShowsTheBitmapPixelItConvertsTo) {
  LoadCodedPage();
  for (const ZoomCase& c : kZoomCases) {
    SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << ", scrolled " << c.scrollFraction);
    ShowAt(view, c);
    const TPxBitmap& buffer = host.PaintAll();
    const TRect shown = view.VisibleBitmapRect();
    ASSERT_FALSE(shown.IsEmpty());
    int mismatches = 0;
    for (int y = shown.Top; y < shown.Bottom; ++y)
      for (int x = shown.Left; x < shown.Right; ++x)
        mismatches += Decode(buffer.PixelRGB(x, y)) != TPoint{view.ScreenToBitmapX(x), view.ScreenToBitmapY(y)};
    EXPECT_EQ(mismatches, 0);
  }
}

TEST_F(ImageViewTest, ClientToBitmapToClientComesBackToTheFirstPixelShowingIt) {
  LoadCodedPage();
  for (const ZoomCase& c : kZoomCases) {
    SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << ", scrolled " << c.scrollFraction);
    ShowAt(view, c);
    const TRect shown = view.VisibleBitmapRect();
    const int pixel = static_cast<int>(std::ceil(view.ZoomFactorX()));
    for (int x = shown.Left; x < shown.Right; ++x) {
      const int bx = view.ScreenToBitmapX(x);
      const int back = view.BitmapToScreenX(bx);
      if (c.zoom <= 100) {
        ASSERT_EQ(back, x) << "client " << x << " -> bitmap " << bx;
      } else {
        // An enlarged pixel covers several client columns; it comes back to
        // the first of them, which shows the same bitmap column unless it
        // lies left of the view, cut by the scroll offset. The room scrolled
        // past the page's end repeats its last column.
        ASSERT_LE(back, x) << "client " << x;
        if (bx < kPageWidth - 1) {
          ASSERT_GT(back + pixel, x) << "client " << x;
        }
        if (back >= shown.Left) {
          ASSERT_EQ(view.ScreenToBitmapX(back), bx) << "client " << x;
        }
      }
    }
    for (int y = shown.Top; y < shown.Bottom; ++y) {
      const int by = view.ScreenToBitmapY(y);
      const int back = view.BitmapToScreenY(by);
      if (back >= shown.Top) {
        ASSERT_EQ(view.ScreenToBitmapY(back), by) << "client row " << y;
      }
    }
  }
}

TEST_F(ImageViewTest, ConversionsBesideThePageContinueTheMapping) {
  FitPage();  // 27.97 %, the page from client column 40 to 270
  // Left of the page: Trunc(d × inverse + first visible column), d = x - MarginX.
  EXPECT_EQ(view.ScreenToBitmapX(30), static_cast<int>(-10 * view.ZoomInverseX()));
  EXPECT_EQ(view.ScreenToBitmapX(0), -142);
  // Right of it, beyond the last of its 231 columns.
  EXPECT_EQ(view.ScreenToBitmapX(40 + 231 + 10), static_cast<int>(241 * view.ZoomInverseX()));
  // Bitmap positions off the page: Round(position × factor + MarginX).
  EXPECT_EQ(view.BitmapToScreenX(-100), 40 - 28);
  EXPECT_EQ(view.BitmapToScreenX(2000), 40 + 559);
  EXPECT_EQ(view.BitmapToScreenY(1169), 327);

  // A page scrolled at 400 %: the row above the view is one enlarged pixel up.
  view.SetAutoFit(false);
  view.SetZoomPercent(400);
  view.SetScrollY(401);
  const int firstRow = view.ScreenToBitmapY(0);
  EXPECT_EQ(firstRow, 100);
  EXPECT_EQ(view.BitmapToScreenY(firstRow), -1) << "its first client row";
  // Above the view: Round((99 - Round(401 / 4)) × 4), which drops the part
  // of the scroll offset inside an enlarged pixel.
  EXPECT_EQ(view.BitmapToScreenY(firstRow - 1), -4);
}

TEST_F(ImageViewTest, TheConversionTablesAreBuiltForTheCurrentZoomOnly) {
  LoadCodedPage();
  const TPxImageView::TConversionTable* table = &view.ConversionTable(sbHorizontal);
  const std::vector<int> at100 = table->ZoomedToBitmap;
  EXPECT_EQ(table->BitmapSize, kPageWidth);
  EXPECT_EQ(at100.size(), static_cast<size_t>(view.DisplayedWidth() + view.VisibleWidth() + 2));
  EXPECT_EQ(at100[826], 826);
  EXPECT_EQ(at100.back(), 826) << "positions past the page show its last column";

  view.SetZoomPercent(50);
  table = &view.ConversionTable(sbHorizontal);
  EXPECT_DOUBLE_EQ(table->Zoom, 50);
  EXPECT_EQ(table->ZoomedToBitmap[3], 6);
  EXPECT_EQ(table->BitmapToZoomed[7], 3);

  view.SetZoomPercent(250);
  table = &view.ConversionTable(sbHorizontal);
  EXPECT_EQ((std::vector<int>(table->ZoomedToBitmap.begin(), table->ZoomedToBitmap.begin() + 7)),
            (std::vector<int>{0, 0, 0, 1, 1, 2, 2}));
  EXPECT_EQ(table->BitmapToZoomed[2], 5);
}

TEST_F(ImageViewTest, TheTiledWallpaperCoversTheBackgroundFromTheTopLeftCorner) {
  // A 3 × 2 tile of six colours around a 4 × 4 white page at 100 %.
  TPxBitmap tile(3, 2, pxpf24RGB);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      uint8_t* p = tile.Scanline(y) + x * 3;
      p[0] = static_cast<uint8_t>(10 * x);
      p[1] = static_cast<uint8_t>(100 + y);
      p[2] = 7;
    }
  view.SetBackground(clBlack);
  view.SetWallPaper(tile);
  view.SetWallPaperStyle(pxwoTile);
  view.ViewBitmap().Allocate(4, 4, pxpf24RGB);
  view.ViewBitmap().Fill(clWhite);
  view.Update();
  view.SetBounds(20, 11);

  const TPxBitmap& buffer = host.PaintAll();
  ASSERT_EQ(view.VisibleBitmapRect(), (TRect{8, 3, 12, 7}));
  for (int y = 0; y < 11; ++y)
    for (int x = 0; x < 20; ++x) {
      const TRGB expected = view.VisibleBitmapRect().Contains(x, y) ? TRGB{255, 255, 255} : tile.PixelRGB(x % 3, y % 2);
      ASSERT_EQ(buffer.PixelRGB(x, y), expected) << x << "," << y;
    }

  // A half transparent tile shows the background colour through it.
  tile.AlphaChannel().Fill(RGBColor(128, 128, 128));
  tile.AlphaChannel().SetFull(false);
  view.SetBackground(RGBColor(0, 0, 255));
  view.SetWallPaper(tile);
  const TRGB seen = host.PaintAll().PixelRGB(19, 10);
  const TRGB drawn = tile.PixelRGB(19 % 3, 10 % 2);
  EXPECT_EQ(seen, (TRGB{BlendChannel(255, drawn.b, 128), BlendChannel(0, drawn.g, 128), BlendChannel(0, drawn.r, 128)}));
}

TEST_F(ImageViewTest, WallpaperStylesAndTheBackgroundColour) {
  TPxBitmap wallPaper(2, 1, pxpf24RGB);
  wallPaper.Scanline(0)[2] = 200;  // red, then
  wallPaper.Scanline(0)[4] = 200;  // green
  view.SetBackground(RGBColor(0, 0, 90));
  view.SetWallPaper(wallPaper);
  view.SetBounds(6, 4);  // the empty bitmap leaves everything to the background

  view.SetWallPaperStyle(pxwoNormal);
  const TPxBitmap& normal = host.PaintAll();
  EXPECT_EQ(normal.PixelRGB(0, 0), (TRGB{0, 0, 200}));
  EXPECT_EQ(normal.PixelRGB(1, 0), (TRGB{0, 200, 0}));
  EXPECT_EQ(normal.PixelRGB(2, 0), (TRGB{90, 0, 0})) << "the background colour beside it";
  EXPECT_EQ(normal.PixelRGB(0, 1), (TRGB{90, 0, 0}));

  view.SetWallPaperStyle(pxwoStretch);
  const TPxBitmap& stretched = host.PaintAll();
  for (int y = 0; y < 4; ++y) {
    EXPECT_EQ(stretched.PixelRGB(2, y), (TRGB{0, 0, 200}));
    EXPECT_EQ(stretched.PixelRGB(3, y), (TRGB{0, 200, 0}));
  }

  view.SetWallPaper(TPxBitmap());
  EXPECT_EQ(host.PaintAll().PixelRGB(3, 3), (TRGB{90, 0, 0}));
}

TEST_F(ImageViewTest, AlphaBlendsTheBitmapOverTheBackgroundWhenEnabled) {
  view.SetBackground(RGBColor(0, 0, 200));
  TPxBitmap& page = view.ViewBitmap();
  page.Allocate(8, 8, pxpf24RGB);
  page.Fill(clWhite);
  TPxBitmap& alpha = page.AlphaChannel();
  alpha.Fill(RGBColor(128, 128, 128));
  alpha.SetFull(false);
  view.Update();

  const TRect shown = view.VisibleBitmapRect();
  const uint8_t blended = BlendChannel(0, 255, 128);
  EXPECT_EQ(host.PaintAll().PixelRGB(shown.Left, shown.Top), (TRGB{BlendChannel(200, 255, 128), blended, blended}));
  view.SetEnableAlphaChannel(false);
  EXPECT_EQ(host.PaintAll().PixelRGB(shown.Left, shown.Top), (TRGB{255, 255, 255}));

  // A replaced page of another size gets a fully opaque channel of its size.
  page.Allocate(10, 10, pxpf24RGB);
  page.AlphaChannel().Allocate(3, 3, pxpf8Grey);
  view.SetEnableAlphaChannel(true);
  view.Update();
  EXPECT_EQ(page.AlphaChannel().Width(), 10);
  EXPECT_TRUE(page.AlphaChannel().Full());
}

TEST_F(ImageViewTest, BitmapsOfOtherFormatsAreDrawnAsColour) {
  TPxBitmap& page = view.ViewBitmap();
  page.Allocate(16, 4, pxpf8Grey);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 16; ++x) page.Scanline(y)[x] = static_cast<uint8_t>(x * 16);
  view.SetZoomPercent(300);
  const TPxBitmap& buffer = host.PaintAll();
  const TRect shown = view.VisibleBitmapRect();
  for (int x = shown.Left; x < shown.Right; ++x) {
    const auto grey = static_cast<uint8_t>(view.ScreenToBitmapX(x) * 16);
    ASSERT_EQ(buffer.PixelRGB(x, shown.Top + 5), (TRGB{grey, grey, grey})) << x;
  }
}

TEST_F(ImageViewTest, TheBackBufferIsRecomposedOnlyWhenDirty) {
  LoadCodedPage();
  int composed = 0;
  view.OnDrawBackBuffer = [&](TPxView* sender) { composed += sender == &view; };
  host.PaintAll();
  host.PaintAll();
  EXPECT_EQ(composed, 1);
  view.InvalidateRect(TRect{1, 2, 3, 4});
  EXPECT_EQ(host.invalidated.back(), (TRect{1, 2, 3, 4}));
  host.PaintAll();
  EXPECT_EQ(composed, 2);
  view.SetScrollY(30);
  host.PaintAll();
  EXPECT_EQ(composed, 3) << "scrolling recomposes";
  EXPECT_EQ(host.invalidated.back(), view.ClientRect()) << "and repaints the whole client";
}

// Rows of the same pixels as the row before are drawn by copying it: here
// rows repeat in fours over the first 400 columns and differ beyond, so they
// may be copied when only those columns are in view, and must not be
// otherwise.
TEST_F(ImageViewTest, RowsRepeatingThePreviousRowShowTheirOwnPixels) {
  LoadCodedPage();
  TPxBitmap& page = view.ViewBitmap();
  for (int y = 0; y < kPageHeight; ++y) {
    uint8_t* p = page.Scanline(y);
    for (int x = 0; x < 400; ++x, p += 3) {
      const uint32_t code = static_cast<uint32_t>(x) | static_cast<uint32_t>(y / 4 * 4) << 12;
      p[0] = static_cast<uint8_t>(code);
      p[1] = static_cast<uint8_t>(code >> 8);
      p[2] = static_cast<uint8_t>(code >> 16);
    }
  }
  view.Update();
  for (const ZoomCase& c : {ZoomCase{100, 0}, ZoomCase{80, 0}, ZoomCase{27.972626176218991, 0}, ZoomCase{300, 0.2}}) {
    SCOPED_TRACE(testing::Message() << "zoom " << c.zoom);
    ShowAt(view, c);
    const TPxBitmap& buffer = host.PaintAll();
    const TRect shown = view.VisibleBitmapRect();
    int mismatches = 0;
    for (int y = shown.Top; y < shown.Bottom; ++y)
      for (int x = shown.Left; x < shown.Right; ++x) {
        const int bx = view.ScreenToBitmapX(x), by = view.ScreenToBitmapY(y);
        mismatches += Decode(buffer.PixelRGB(x, y)) != TPoint{bx, bx < 400 ? by / 4 * 4 : by};
      }
    EXPECT_EQ(mismatches, 0);
  }
}

// The background is filled around the page only, and a large view draws
// the page in bands side by side: whatever the back buffer held before, each
// compose draws every pixel of it afresh, the same at every density, zoom
// and scroll position, with the page opaque, blended or filtered.
TEST(ImageViewRecompose, EveryBackBufferPixelIsDrawnAfresh) {
  TPxImageView view;
  view.SetBorderStyle(bsNone);
  TTestHost host{view, 1280, 900};
  TPxBitmap& page = view.ViewBitmap();
  page.Allocate(2480, 3508, pxpf24RGB);
  for (int y = 0; y < page.Height(); ++y) {
    auto* row = reinterpret_cast<TRGB*>(page.Scanline(y));
    for (int x = 0; x < page.Width(); ++x)
      row[x] = TRGB{static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x ^ y)};
  }
  view.SetBackground(RGBColor(10, 20, 30));
  struct Case {
    double ratio, zoom, scrollFraction;
    bool alpha;
    TResampleFilter filter;
  };
  for (const Case c : {Case{1, 10, 0, false, rfNone}, Case{1.5, 33.7, 0.5, false, rfNone},
                       Case{2, 33.7, 0, false, rfNone}, Case{2, 150, 0.7, false, rfNone},
                       Case{2, 20, 0, true, rfNone}, Case{1.5, 25, 0.3, false, rfTriangle}}) {
    SCOPED_TRACE(testing::Message() << "ratio " << c.ratio << ", zoom " << c.zoom << ", alpha " << c.alpha
                                    << ", filter " << c.filter);
    host.ratio = c.ratio;
    if (c.alpha)
      page.AlphaChannel().Fill(RGBColor(128, 128, 128));
    else
      page.RemoveAlphaChannel();
    view.SetZoomFilter(c.filter);
    view.SetZoomPercent(c.zoom);
    view.Update();
    view.SetScrollX(static_cast<int>(view.MaxScrollX() * c.scrollFraction));
    view.SetScrollY(static_cast<int>(view.MaxScrollY() * c.scrollFraction));

    view.Invalidate();
    const TPxBitmap first(host.PaintAll());
    view.BackBuffer().Fill(clFuchsia);
    view.Invalidate();
    const TPxBitmap& second = host.PaintAll();
    ASSERT_EQ(second.ByteSize(), first.ByteSize());
    EXPECT_EQ(std::memcmp(second.Bits(), first.Bits(), first.ByteSize()), 0);
    if (c.zoom <= 33.7) {
      EXPECT_EQ(second.PixelRGB(second.Width() - 1, second.Height() - 1), (TRGB{30, 20, 10}))
          << "the background beside and below the page";
    }
  }
}

TEST_F(ImageViewTest, OnDrawBackgroundMayReplaceTheBackground) {
  view.SetBackground(clBlack);
  view.OnDrawBackground = [](TPxView*, TPxBitmap& target, bool& handled) {
    target.Fill(RGBColor(1, 2, 3));
    handled = true;
  };
  EXPECT_EQ(host.PaintAll().PixelRGB(5, 5), (TRGB{3, 2, 1}));
}

TEST_F(ImageViewTest, ClearBitmapFillsThePageWithTheBackground) {
  LoadCodedPage(50, 40);
  view.ViewBitmap().AlphaChannel();
  view.SetBackground(RGBColor(9, 8, 7));
  view.ClearBitmap();
  EXPECT_FALSE(view.ViewBitmap().HasAlphaChannel());
  EXPECT_EQ(view.ViewBitmap().PixelRGB(49, 39), (TRGB{7, 8, 9}));
  EXPECT_TRUE(view.Dirty());
}

}  // namespace
}  // namespace quill

namespace quill {
namespace {

// A 4 × 4 checker of black and white pixels.
TPxBitmap Checker() {
  TPxBitmap checker(4, 4, pxpf24RGB);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) std::memset(checker.Scanline(y) + x * 3, ((x + y) % 2) * 255, 3);
  return checker;
}

TEST(ImageViewZoomFilter, NoneSamplesPixelsAndAFilterAveragesThem) {
  for (TResampleFilter filter : {rfNone, rfFastLinear}) {
    TPxImageView view;
    view.SetBorderStyle(bsNone);
    TTestHost host(view, 2, 2);
    view.ViewBitmap() = Checker();
    view.SetZoomFilter(filter);
    view.SetZoomPercent(50);
    view.Update();
    const TRGB pixel = host.PaintAll().PixelRGB(0, 0);
    if (filter == rfNone)
      EXPECT_TRUE(pixel.g == 0 || pixel.g == 255) << "a sampled pixel is black or white";
    else
      EXPECT_TRUE(pixel.g > 0 && pixel.g < 255) << "neighbouring pixels are averaged: " << int(pixel.g);
  }
}

}  // namespace
}  // namespace quill
