// A print canvas that keeps what is drawn on it.
#include "platform/print/recordingprintcanvas.h"

#include <cstring>

namespace quill {

// Stores the resolution and printable area as given; none of them is checked, so a check can use
// any size, including zero.
TRecordingPrintCanvas::TRecordingPrintCanvas(int pixelsPerInchX, int pixelsPerInchY, int pageWidth,
                                             int pageHeight)
    : dpiX_(pixelsPerInchX), dpiY_(pixelsPerInchY), pageWidth_(pageWidth), pageHeight_(pageHeight) {}

// Every call is recorded before any test, whatever its arguments, so a check sees exactly what the
// caller asked for. Pixels are copied only after SetKeepPixels(true), and only when rowCount is
// positive.
void TRecordingPrintCanvas::DrawImage(const TRect& dest, const TPxBitmap& image, int firstRow,
                                      int rowCount) {
  TRecordedImage& drawn = images_.emplace_back();
  drawn.Dest = dest;
  drawn.ImageWidth = image.Width();
  drawn.ImageHeight = image.Height();
  drawn.Format = image.PixelFormat();
  drawn.FirstRow = firstRow;
  drawn.RowCount = rowCount;
  if (!keepPixels_ || rowCount <= 0) return;
  // The copy holds just the rows drawn. With firstRow 40 and rowCount 10 it is image-wide by 10
  // rows, and its row 3 is image row 43.
  drawn.Pixels.Allocate(image.Width(), rowCount, image.PixelFormat());
  drawn.Pixels.Palette() = image.Palette();
  for (int row = 0; row < rowCount; ++row)
    std::memcpy(drawn.Pixels.Scanline(row), image.Scanline(firstRow + row), image.RowLength());
}

}  // namespace quill
