#include "output/pxprint.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/print/recordingprintcanvas.h"

namespace quill {
namespace {

constexpr uint64_t MiB = 1024 * 1024;

// A 24-bit picture with unrelated values in every byte, so that a row or
// column out of place shows.
TPxBitmap Noise(int width, int height, uint32_t seed = 1) {
  TPxBitmap bitmap(width, height, pxpf24RGB);
  for (int y = 0; y < height; ++y)
    for (size_t i = 0; i < bitmap.RowLength(); ++i) {
      seed = seed * 1103515245u + 12345u;
      bitmap.Scanline(y)[i] = static_cast<uint8_t>(seed >> 16);
    }
  return bitmap;
}

bool SamePixels(const TPxBitmap& a, const TPxBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat())
    return false;
  const size_t used = static_cast<size_t>(a.Width()) * a.BitCount() / 8;
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.Scanline(y), b.Scanline(y), used) != 0) return false;
  return true;
}

// The rows of every image drawn, stacked into one picture.
TPxBitmap Stacked(const TRecordingPrintCanvas& canvas) {
  int height = 0;
  for (const TRecordedImage& image : canvas.Images()) height += image.RowCount;
  const TRecordedImage& first = canvas.Images().front();
  TPxBitmap stacked(first.ImageWidth, height, first.Format);
  int y = 0;
  for (const TRecordedImage& image : canvas.Images())
    for (int row = 0; row < image.RowCount; ++row, ++y)
      std::memcpy(stacked.Scanline(y), image.Pixels.Scanline(row), stacked.RowLength());
  return stacked;
}

// How the program prints a page: fitted to the printable area and centred.
void PrintPage(const TPxBitmap& page, TPrintCanvas& canvas) {
  PrintImage(TPrintSource{&page}, &canvas, 0, 0, 0, 0, VerticalCenter, HorizontalCenter, SizeFit,
             0, 0, 1.0);
}

struct PageCase {
  const char* name;
  int dpi, pageWidth, pageHeight;   // the printer
  int bitmapWidth, bitmapHeight;    // the page
  TRect dest;                       // where it is printed
  int sentWidth, sentHeight;        // the image handed to the device
};

// A page fitted and centred on the printable area: enlarged pages go out
// whole for the device to scale, shrunk ones resampled to the device size.
TEST(PrintImage, FitsAndCentresThePage) {
  const PageCase cases[] = {
      // 4.1333 × 5.8467 in enlarged by 1.9355 to 8 × 11.3161 in.
      {"A4 at 600 dpi", 600, 4800, 6800, 2480, 3508, {0, 5, 4800, 6794}, 2480, 3508},
      // The same page shrunk: 2400 × 3394 at top Trunc(300 × 0.0086) = 2.
      {"A4 at 300 dpi", 300, 2400, 3400, 2480, 3508, {0, 2, 2400, 3396}, 2400, 3394},
      // Landscape on a portrait sheet: full width, centred vertically;
      // height Trunc(600 × 5.6556) = 3393, top Trunc(600 × 2.8389) = 1703.
      {"landscape", 600, 4800, 6800, 3508, 2480, {0, 1703, 4800, 5096}, 3508, 2480},
      // Portrait on a landscape sheet: full height, centred horizontally.
      {"portrait on landscape", 100, 1000, 500, 200, 400, {375, 0, 625, 500}, 200, 400},
      // Shrunk in both directions by a half.
      {"shrunk by half", 100, 500, 1000, 1000, 2000, {0, 0, 500, 1000}, 500, 1000},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    TPxBitmap page(c.bitmapWidth, c.bitmapHeight, pxpf24RGB);
    page.SetMemoryBudget(512 * MiB);
    TRecordingPrintCanvas canvas(c.dpi, c.dpi, c.pageWidth, c.pageHeight);
    PrintPage(page, canvas);
    ASSERT_EQ(canvas.Images().size(), 1u);
    const TRecordedImage& sent = canvas.Images()[0];
    EXPECT_EQ(sent.Dest, c.dest);
    EXPECT_EQ(sent.ImageWidth, c.sentWidth);
    EXPECT_EQ(sent.ImageHeight, c.sentHeight);
    EXPECT_EQ(sent.FirstRow, 0);
    EXPECT_EQ(sent.RowCount, c.sentHeight);
    EXPECT_EQ(sent.Format, pxpf24RGB);
  }
}

struct PlacementCase {
  const char* name;
  PrintVerticalPosition vertical;
  PrintHorizontalPosition horizontal;
  PrintSizeMode size;
  TRect dest;  // empty: nothing printed
};

// A 100 dpi page of 8 × 10 in with 1 in margins left and top and 1.5 in
// right and bottom: the area between them is 5.5 × 7.5 in. The picture is
// 300 × 400 pixels at 150 dpi of its own.
TEST(PrintImage, PlacesAndSizesByMode) {
  const PlacementCase cases[] = {
      {"given, top left", VerticalTop, HorizontalLeft, SizeGiven, {100, 100, 300, 400}},
      {"given, centred", VerticalCenter, HorizontalCenter, SizeGiven, {275, 325, 475, 625}},
      {"given, bottom right", VerticalBottom, HorizontalRight, SizeGiven, {450, 550, 650, 850}},
      {"unknown positions give 0", PrintVerticalPosition(3), PrintHorizontalPosition(-1),
       SizeGiven, {0, 0, 200, 300}},
      {"natural, at the image's resolution", VerticalTop, HorizontalLeft, SizeNatural,
       {100, 100, 300, 366}},
      {"stretched over the area", VerticalTop, HorizontalLeft, SizeStretch, {100, 100, 650, 850}},
      {"fitted", VerticalBottom, HorizontalRight, SizeFit, {100, 116, 650, 849}},
      {"unknown size mode", VerticalTop, HorizontalLeft, PrintSizeMode(4), {}},
  };
  TPxBitmap picture(300, 400, pxpf24RGB);
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(c.name);
    TRecordingPrintCanvas canvas(100, 100, 800, 1000);
    canvas.SetPrintsInStrips(false);
    PrintImage(TPrintSource{&picture, 150, 150}, &canvas, 1.0, 1.0, 1.5, 1.5, c.vertical,
               c.horizontal, c.size, 2.0, 3.0, 1.0);
    if (c.dest.IsEmpty()) {
      EXPECT_TRUE(canvas.Images().empty());
      continue;
    }
    ASSERT_EQ(canvas.Images().size(), 1u);
    EXPECT_EQ(canvas.Images()[0].Dest, c.dest);
  }
}

// An image resolution of 1 or less stands for the printer's; a different
// resolution in each direction changes the proportions.
TEST(PrintImage, NaturalSizeFallsBackToThePrinterResolution) {
  TPxBitmap picture(300, 400, pxpf24RGB);
  TRecordingPrintCanvas canvas(100, 200, 800, 2000);
  PrintImage(TPrintSource{&picture, 1, 0}, &canvas, 0, 0, 0, 0, VerticalTop, HorizontalLeft,
             SizeNatural, 0, 0, 1.0);
  PrintImage(TPrintSource{&picture, 300, 100}, &canvas, 0, 0, 0, 0, VerticalTop, HorizontalLeft,
             SizeNatural, 0, 0, 1.0);
  ASSERT_EQ(canvas.Images().size(), 2u);
  EXPECT_EQ(canvas.Images()[0].Dest, (TRect{0, 0, 300, 400}));
  EXPECT_EQ(canvas.Images()[1].Dest, (TRect{0, 0, 100, 800}));
}

// Nothing is printed for a given width or height of 0, for negative sizes,
// for sizes beyond any device, for an empty bitmap or without one.
TEST(PrintImage, PrintsNothingForEmptySizes) {
  TPxBitmap picture(300, 400, pxpf24RGB);
  TPxBitmap empty;
  struct {
    const TPxBitmap* bitmap;
    double width, height;
  } cases[] = {{&picture, 0, 3}, {&picture, 2, 0}, {&picture, -2, 3},
               {&picture, 1e300, 3}, {&empty, 2, 3}, {nullptr, 2, 3}};
  for (const auto& c : cases) {
    TRecordingPrintCanvas canvas(100, 100, 800, 1000);
    PrintImage(TPrintSource{c.bitmap}, &canvas, 0, 0, 0, 0, VerticalCenter, HorizontalCenter,
               SizeGiven, c.width, c.height, 1.0);
    EXPECT_TRUE(canvas.Images().empty()) << c.width << " × " << c.height;
  }
}

// A shrunk page is resampled once and sent in strips of at most a quarter of
// the page's memory budget: with 32 MiB, 8 MiB / 7200 bytes = 1165 rows.
TEST(RenderToCanvas, SendsAShrunkPageInStrips) {
  TPxBitmap page = Noise(2480, 3508);
  page.SetMemoryBudget(32 * MiB);
  TRecordingPrintCanvas canvas(300, 300, 2400, 3400);
  canvas.SetKeepPixels(true);
  PrintPage(page, canvas);

  ASSERT_EQ(canvas.Images().size(), 3u);
  const int rows[] = {1165, 1165, 1064};
  const int tops[] = {2, 1167, 2332};
  for (int i = 0; i < 3; ++i) {
    const TRecordedImage& strip = canvas.Images()[i];
    EXPECT_EQ(strip.Dest, (TRect{0, tops[i], 2400, tops[i] + rows[i]})) << "strip " << i;
    EXPECT_EQ(strip.RowCount, rows[i]);
    EXPECT_EQ(strip.ImageWidth, 2400);
  }
  // Together the strips are the page resampled once with the fast linear filter.
  TPxBitmap expected(2400, 3394, pxpf24RGB);
  Resample(page, expected, rfFastLinear);
  EXPECT_TRUE(SamePixels(Stacked(canvas), expected));

  // A canvas that takes whole images gets the same picture in one piece.
  TRecordingPrintCanvas whole(300, 300, 2400, 3400);
  whole.SetPrintsInStrips(false);
  whole.SetKeepPixels(true);
  PrintPage(page, whole);
  ASSERT_EQ(whole.Images().size(), 1u);
  EXPECT_EQ(whole.Images()[0].Dest, (TRect{0, 2, 2400, 3396}));
  EXPECT_TRUE(SamePixels(whole.Images()[0].Pixels, expected));
}

TEST(RenderToCanvas, StripsStayWithinBothBounds) {
  // 3394 rows of 7200 bytes fit a quarter of 512 MiB and 40 MiB: one strip.
  EXPECT_EQ(PrintStripRows(2400, 3394, 512 * MiB), 3394);
  // Rows of 30000 bytes: a quarter of 1 TiB holds all 5000, 40 MiB only
  // 41943040 div 30000 = 1398.
  EXPECT_EQ(PrintStripRows(10000, 5000, 1024 * 1024 * MiB), 1398);
  // A budget too small for one row still sends one row at a time.
  EXPECT_EQ(PrintStripRows(2400, 10, 100), 1);
  // Rows wider than 40 MiB go one at a time.
  EXPECT_EQ(PrintStripRows(15000000, 3, 1024 * 1024 * MiB), 1);
}

// Gamma 1 (and 0, and negative values, which mean nothing) leave the pixels
// as they are, on both ways to the device; another gamma maps every channel.
TEST(RenderToCanvas, GammaOneLeavesPixelsUnchanged) {
  const TPxBitmap page = Noise(40, 30, 7);
  TPxBitmap shrunk(20, 15, pxpf24RGB);
  Resample(page, shrunk, rfFastLinear);
  for (const double gamma : {1.0, 0.0, -2.0}) {
    SCOPED_TRACE(gamma);
    TRecordingPrintCanvas canvas(100, 100, 1000, 1000);
    canvas.SetKeepPixels(true);
    RenderToCanvas(page, canvas, 0, 0, 80, 60, rfNone, gamma);
    RenderToCanvas(page, canvas, 0, 0, 20, 15, rfFastLinear, gamma);
    ASSERT_EQ(canvas.Images().size(), 2u);
    EXPECT_TRUE(SamePixels(canvas.Images()[0].Pixels, page));
    EXPECT_TRUE(SamePixels(canvas.Images()[1].Pixels, shrunk));
  }

  // Gamma 2: 64 becomes Round(255 × (64 / 255)^0.5) = Round(127.75) = 128,
  // 0 and 255 stay.
  TPxBitmap grey(4, 2, pxpf24RGB);
  grey.Fill(RGBColor(64, 0, 255));
  TRecordingPrintCanvas canvas(100, 100, 1000, 1000);
  canvas.SetKeepPixels(true);
  RenderToCanvas(grey, canvas, 0, 0, 8, 4, rfNone, 2.0);
  RenderToCanvas(grey, canvas, 0, 0, 2, 1, rfFastLinear, 2.0);
  ASSERT_EQ(canvas.Images().size(), 2u);
  for (const TRecordedImage& sent : canvas.Images())
    EXPECT_EQ(sent.Pixels.PixelRGB(0, 0), (TRGB{255, 0, 128}));
  EXPECT_EQ(grey.PixelRGB(0, 0), (TRGB{255, 0, 64})) << "the page itself is not changed";
}

// Without a filter the bitmap goes whole, in its own format, for the device
// to scale; with one it is resampled to the device size in 24 bits.
TEST(RenderToCanvas, SendsTheBitmapWholeWithoutAFilter) {
  TPxBitmap grey(10, 10, pxpf8Grey);
  TRecordingPrintCanvas canvas(100, 100, 1000, 1000);
  RenderToCanvas(grey, canvas, 5, 7, 100, 50, rfFastLinear, 1.0);
  RenderToCanvas(grey, canvas, 5, 7, 100, 50, rfNone, 1.0);
  ASSERT_EQ(canvas.Images().size(), 2u);
  EXPECT_EQ(canvas.Images()[0].Format, pxpf24RGB);
  EXPECT_EQ(canvas.Images()[0].ImageWidth, 100);
  EXPECT_EQ(canvas.Images()[1].Format, pxpf8Grey);
  EXPECT_EQ(canvas.Images()[1].ImageWidth, 10);
  EXPECT_EQ(canvas.Images()[1].Dest, (TRect{5, 7, 105, 57}));
}

// Without a canvas the image goes to the printer's canvas of the running
// job; with no job running that is an error.
TEST(PrintImage, WithoutACanvasPrintsOnThePrinter) {
  TPxBitmap picture(30, 40, pxpf24RGB);
  EXPECT_THROW(PrintImage(TPrintSource{&picture}, nullptr, 0, 0, 0, 0, VerticalCenter,
                          HorizontalCenter, SizeFit, 0, 0, 1.0),
               EPrinter);
  TRecordingPrintCanvas printer(100, 100, 800, 1000);
  {
    TPrinterCanvasScope scope(printer);
    PrintImage(TPrintSource{&picture}, nullptr, 0, 0, 0, 0, VerticalCenter, HorizontalCenter,
               SizeFit, 0, 0, 1.0);
  }
  ASSERT_EQ(printer.Images().size(), 1u);
  EXPECT_EQ(printer.Images()[0].Dest, (TRect{25, 0, 775, 1000}));
  EXPECT_EQ(PrinterCanvas(), nullptr);
}

}  // namespace
}  // namespace quill
