#pragma once
// Printing one bitmap on a print canvas: where it goes on the page, at what
// size, and how it reaches the device.
//
//   PrintImage       reads the canvas's resolution and printable area
//   PrintImageEx     lays the image out on a page of a given size in inches
//   PrintImagePosEx  turns inches into device pixels and picks the filter
//   RenderToCanvas   hands the bitmap to the device: whole, for the device to
//                    enlarge, or resampled once to the device size when it
//                    shrinks, then sent in strips (PrintPict)
//
// A page goes out scaled to fit the printable area, centred, with gamma 1:
//   PrintImage(source, canvas, 0, 0, 0, 0, VerticalCenter, HorizontalCenter,
//              SizeFit, 0, 0, 1.0);
#include <cstdint>

#include "common/pxbitmap.h"
#include "common/pxresample.h"
#include "platform/print/printcanvas.h"

namespace quill {

enum PrintVerticalPosition : int { VerticalTop = 0, VerticalCenter = 1, VerticalBottom = 2 };
enum PrintHorizontalPosition : int { HorizontalLeft = 0, HorizontalCenter = 1, HorizontalRight = 2 };
enum PrintSizeMode : int {
  SizeNatural = 0,  // the image's own resolution decides its size
  SizeFit = 1,      // as large as fits between the margins, proportions kept
  SizeStretch = 2,  // the whole area between the margins
  SizeGiven = 3,    // the given width and height in inches
};

// What is printed: the bitmap (nothing is printed without one), its own
// resolution in pixels per inch (1 or less: the printer's; used only for
// SizeNatural), and the filter that shrinks it for the device.
struct TPrintSource {
  const TPxBitmap* Bitmap = nullptr;
  int DpiX = 0;
  int DpiY = 0;
  TResampleFilter ShrinkFilter = rfFastLinear;
};

// Prints on `canvas`, or on the printer's canvas of the running job when it
// is null (EPrinter when no job runs). Margins, width and height in inches.
void PrintImage(const TPrintSource& source, TPrintCanvas* canvas, double marginLeft,
                double marginTop, double marginRight, double marginBottom,
                PrintVerticalPosition vertical, PrintHorizontalPosition horizontal,
                PrintSizeMode size, double givenWidth, double givenHeight, double gamma);

// Prints on a page of pageWidth × pageHeight inches at dpiX × dpiY pixels
// per inch, the page's top-left corner at the canvas's origin.
void PrintImageEx(const TPrintSource& source, TPrintCanvas* canvas, int dpiX, int dpiY,
                  double pageWidth, double pageHeight, double marginLeft, double marginTop,
                  double marginRight, double marginBottom, PrintVerticalPosition vertical,
                  PrintHorizontalPosition horizontal, PrintSizeMode size, double givenWidth,
                  double givenHeight, double gamma);

// Prints into the rectangle (x, y, width, height) in inches.
void PrintImagePosEx(const TPrintSource& source, TPrintCanvas* canvas, int dpiX, int dpiY,
                     double x, double y, double width, double height, double gamma);

// Draws `bitmap` into the device rectangle (x, y, width, height). Without a
// filter the whole bitmap goes to the device, which scales it; with one it
// is resampled to the rectangle's size first and sent in strips. A gamma
// above 0 other than 1 maps every channel c to 255 × (c / 255)^(1 / gamma).
// Nothing is drawn for an empty bitmap or rectangle.
void RenderToCanvas(const TPxBitmap& bitmap, TPrintCanvas& canvas, int x, int y, int width,
                    int height, TResampleFilter filter, double gamma);

// Rows per strip for a 24-bit image `width` pixels wide and `height` rows
// high: what fits in a quarter of `memoryBudget`, at most `height`, at
// least 1, and no more than fit in 40 MiB.
int PrintStripRows(int width, int height, uint64_t memoryBudget);

// Draws `image` 1:1 with its top-left corner at (left, top), in strips of
// PrintStripRows(…, memoryBudget) rows from the top, or in one piece when the
// canvas takes whole images.
void PrintPict(const TPxBitmap& image, TPrintCanvas& canvas, int left, int top,
               uint64_t memoryBudget);

}  // namespace quill
