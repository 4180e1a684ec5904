/*
 * Checks TPxMultiIO::PrintPageImage against a recording print canvas. An entry's full bitmap is
 * drawn into a destination rectangle set by the alignment and size mode, with its natural size
 * taken from the record's resolution. A device failure propagates to the caller without damaging
 * the entry, and indexes outside the palette, or a MultiIO with no palette, draw nothing.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "palettes/pxmultiio.h"
#include "palettes/pxmultiview.h"
#include "platform/print/recordingprintcanvas.h"

namespace quill {
namespace {

// Each byte is i × 7 + y × 13, truncated to eight bits, so every row and column differs and any
// reordering of pixels shows up.
TPxBitmap Gradient(int width, int height) {
  TPxBitmap bitmap(width, height, pxpf24RGB);
  for (int y = 0; y < height; ++y)
    for (size_t i = 0; i < bitmap.RowLength(); ++i)
      bitmap.Scanline(y)[i] = static_cast<uint8_t>(i * 7 + y * 13);
  return bitmap;
}

// A canvas whose device fails while drawing.
class TFailingCanvas : public TRecordingPrintCanvas {
 public:
  using TRecordingPrintCanvas::TRecordingPrintCanvas;
  // Every draw fails, simulating a device error partway through the job.
  void DrawImage(const TRect&, const TPxBitmap&, int, int) override {
    throw EPrinter("The printer could not finish the job");
  }
};

// Centred both ways and fitted to the canvas at scale 1.0.
void PrintFitted(TPxMultiIO& io, int index, TPrintCanvas* canvas) {
  io.PrintPageImage(index, canvas, 0, 0, 0, 0, VerticalCenter, HorizontalCenter, SizeFit, 0, 0,
                    1.0);
}

// An entry is printed from its full image, fitted and centred, and lent
// only while it prints: after a failure it prints again, unchanged.
TEST(PrintPageImage, PrintsTheEntryAndGivesItsImageBack) {
  TPxMultiView palette;
  TPxMultiIO io(&palette);
  const TPxBitmap first = Gradient(40, 20);
  const TPxBitmap second = Gradient(20, 40);
  palette.AddEntryFromBitmap(first);
  palette.AddEntryFromBitmap(second);

  // The entry's image must come back even when printing throws.
  TFailingCanvas failing(100, 100, 200, 200);
  EXPECT_THROW(PrintFitted(io, 1, &failing), EPrinter);

  TRecordingPrintCanvas canvas(100, 100, 200, 200);
  canvas.SetKeepPixels(true);
  PrintFitted(io, 1, &canvas);
  PrintFitted(io, 0, &canvas);
  ASSERT_EQ(canvas.Images().size(), 2u);
  // A 20 × 40 image fitted into the 200 × 200 area becomes 100 × 200, centred from 50 to 150. The
  // 40 × 20 image becomes 200 × 100, centred vertically.
  EXPECT_EQ(canvas.Images()[0].Dest, (TRect{50, 0, 150, 200}));
  EXPECT_EQ(canvas.Images()[1].Dest, (TRect{0, 50, 200, 150}));
  for (int i = 0; i < 2; ++i) {
    const TPxBitmap& expected = i == 0 ? second : first;
    const TPxBitmap& sent = canvas.Images()[i].Pixels;
    ASSERT_EQ(sent.Width(), expected.Width());
    ASSERT_EQ(sent.Height(), expected.Height());
    for (int y = 0; y < sent.Height(); ++y)
      EXPECT_EQ(std::memcmp(sent.Scanline(y), expected.Scanline(y), expected.RowLength()), 0);
  }
  // After three prints, one of them failing, the entry still has its own width.
  EXPECT_EQ(palette.EntryWidth(1), 20);
}

// The image's own resolution comes from the entry's record.
TEST(PrintPageImage, TakesTheResolutionFromTheRecord) {
  TPxMultiView palette;
  TPxMultiIO io(&palette);
  palette.AddEntryFromBitmap(Gradient(40, 20));
  io.EntryParams(0)->DpiX = 200;
  io.EntryParams(0)->DpiY = 50;
  TRecordingPrintCanvas canvas(100, 100, 200, 200);
  // At natural size, 40 px at 200 dpi is 0.2 inch and 20 px at 50 dpi is 0.4 inch. The expected 20
  // × 40 box shows the canvas working at 100 units per inch.
  io.PrintPageImage(0, &canvas, 0, 0, 0, 0, VerticalTop, HorizontalLeft, SizeNatural, 0, 0, 1.0);
  ASSERT_EQ(canvas.Images().size(), 1u);
  EXPECT_EQ(canvas.Images()[0].Dest, (TRect{0, 0, 20, 40}));
}

TEST(PrintPageImage, PrintsNothingWithoutAnEntry) {
  TPxMultiView palette;
  TPxMultiIO io(&palette);
  TPxMultiIO detached;
  palette.AddEntryFromBitmap(Gradient(4, 4));
  TRecordingPrintCanvas canvas(100, 100, 200, 200);
  // -1 is below range, and 1 is past the single entry.
  PrintFitted(io, -1, &canvas);
  PrintFitted(io, 1, &canvas);
  PrintFitted(detached, 0, &canvas);
  EXPECT_TRUE(canvas.Images().empty());
}

}  // namespace
}  // namespace quill
