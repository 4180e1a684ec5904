// The print chain: layout in inches, device rectangle, filter, and the
// bitmap's way to the device.
#include "output/pxprint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "common/numbers.h"

namespace quill {

namespace {

// Bytes a strip handed to the device may hold.
constexpr uint64_t kMaxStripBytes = 41943040;  // 40 MiB

// A non-null canvas is used as given. Otherwise the running print job's canvas is used, and
// EPrinter is raised when there is none.
TPrintCanvas& CanvasOrPrinter(TPrintCanvas* canvas) {
  if (canvas != nullptr) return *canvas;
  if (TPrintCanvas* printer = PrinterCanvas()) return *printer;
  throw EPrinter("Printer is not currently printing");
}

// Trunc(dpi × inches) into `out`; false when the value is not a number or
// does not fit a device coordinate.
bool ToDevice(int dpi, double inches, int& out) {
  // The product and the range check happen before the cast, because converting an out-of-range
  // value to int is undefined. Truncation goes toward zero: 300 dpi × 1.999 in = 599.7 gives 599.
  const long double pixels = static_cast<long double>(dpi) * static_cast<long double>(inches);
  if (!std::isfinite(pixels)) return false;
  const long double t = std::trunc(pixels);
  if (t < std::numeric_limits<int>::min() || t > std::numeric_limits<int>::max()) return false;
  out = static_cast<int>(t);
  return true;
}

// A gamma of 0 or less, or exactly 1, leaves the pixels unchanged.
bool GammaChangesPixels(double gamma) { return gamma > 0.0 && gamma != 1.0; }

// Maps every channel of a 24-bit bitmap through the gamma curve.
void ApplyGamma(TPxBitmap& bitmap, double gamma) {
  // A 256-entry lookup table of the curve, rounded and clamped. For gamma 2.2, 128 maps to 255 ×
  // (128/255)^(1/2.2) ≈ 186. The values 0 and 255 map to themselves.
  std::array<uint8_t, 256> table{};
  const long double exponent = 1.0L / static_cast<long double>(gamma);
  for (int i = 0; i < 256; ++i) {
    const long double v = 255.0L * std::pow(static_cast<long double>(i) / 255.0L, exponent);
    table[i] = static_cast<uint8_t>(std::clamp<int64_t>(Round(v), 0, 255));
  }
  // Only the 3 × width pixel bytes of each row are mapped, so the bitmap must be 24-bit. Bytes
  // past the pixels in a row are left alone.
  const size_t bytes = static_cast<size_t>(bitmap.Width()) * 3;
  for (int y = 0; y < bitmap.Height(); ++y) {
    uint8_t* row = bitmap.Scanline(y);
    for (size_t i = 0; i < bytes; ++i) row[i] = table[row[i]];
  }
}

}  // namespace

void PrintImage(const TPrintSource& source, TPrintCanvas* canvas, double marginLeft,
                double marginTop, double marginRight, double marginBottom,
                PrintVerticalPosition vertical, PrintHorizontalPosition horizontal,
                PrintSizeMode size, double givenWidth, double givenHeight, double gamma) {
  TPrintCanvas& device = CanvasOrPrinter(canvas);
  const int dpiX = device.PixelsPerInchX();
  const int dpiY = device.PixelsPerInchY();
  // This check comes before the page size is divided by the resolution. For example, 4960 pixels
  // at 600 dpi give 8.27 inches.
  if (dpiX <= 0 || dpiY <= 0) throw EPrinter("The printer reports no resolution");
  const double pageWidth = static_cast<double>(device.PageWidth()) / dpiX;
  const double pageHeight = static_cast<double>(device.PageHeight()) / dpiY;
  PrintImageEx(source, &device, dpiX, dpiY, pageWidth, pageHeight, marginLeft, marginTop,
               marginRight, marginBottom, vertical, horizontal, size, givenWidth, givenHeight,
               gamma);
}

void PrintImageEx(const TPrintSource& source, TPrintCanvas* canvas, int dpiX, int dpiY,
                  double pageWidth, double pageHeight, double marginLeft, double marginTop,
                  double marginRight, double marginBottom, PrintVerticalPosition vertical,
                  PrintHorizontalPosition horizontal, PrintSizeMode size, double givenWidth,
                  double givenHeight, double gamma) {
  if (source.Bitmap == nullptr || source.Bitmap->IsEmpty()) return;
  if (dpiX <= 0 || dpiY <= 0) return;
  const TPxBitmap& bitmap = *source.Bitmap;
  // The available area can be negative when the margins exceed the page. SizeStretch then yields a
  // negative size, which RenderToCanvas draws as nothing.
  const double availableWidth = pageWidth - (marginLeft + marginRight);
  const double availableHeight = pageHeight - (marginTop + marginBottom);

  double width = 0;
  double height = 0;
  switch (size) {
    case SizeNatural: {
      // A source resolution of 1 or less falls back to the device's. For example, 3000 pixels at
      // 300 dpi print 10 inches wide.
      const int imageDpiX = source.DpiX > 1 ? source.DpiX : dpiX;
      const int imageDpiY = source.DpiY > 1 ? source.DpiY : dpiY;
      width = static_cast<double>(bitmap.Width()) / imageDpiX;
      height = static_cast<double>(bitmap.Height()) / imageDpiY;
      break;
    }
    case SizeFit: {
      const double naturalWidth = static_cast<double>(bitmap.Width()) / dpiX;
      const double naturalHeight = static_cast<double>(bitmap.Height()) / dpiY;
      // The smaller ratio keeps the proportions. A 2000 × 1000 bitmap at 600 dpi is 3.33 × 1.67
      // in; in an 8 × 10 in area the ratios are 2.4 and 6, so it prints 8 × 4 in.
      const double ratio =
          std::min(availableWidth / naturalWidth, availableHeight / naturalHeight);
      width = naturalWidth * ratio;
      height = naturalHeight * ratio;
      break;
    }
    case SizeStretch:
      width = availableWidth;
      height = availableHeight;
      break;
    case SizeGiven:
      width = givenWidth;
      height = givenHeight;
      break;
  }

  double x = 0;
  switch (horizontal) {
    case HorizontalLeft: x = marginLeft; break;
    // Centering an image larger than the area gives a position left of the margin.
    case HorizontalCenter: x = marginLeft + (availableWidth - width) / 2; break;
    case HorizontalRight: x = marginLeft + availableWidth - width; break;
  }
  double y = 0;
  switch (vertical) {
    case VerticalTop: y = marginTop; break;
    case VerticalCenter: y = marginTop + (availableHeight - height) / 2; break;
    case VerticalBottom: y = marginTop + availableHeight - height; break;
  }
  PrintImagePosEx(source, canvas, dpiX, dpiY, x, y, width, height, gamma);
}

void PrintImagePosEx(const TPrintSource& source, TPrintCanvas* canvas, int dpiX, int dpiY,
                     double x, double y, double width, double height, double gamma) {
  if (source.Bitmap == nullptr || source.Bitmap->IsEmpty()) return;
  TPrintCanvas& device = CanvasOrPrinter(canvas);
  int left = 0;
  int top = 0;
  int deviceWidth = 0;
  int deviceHeight = 0;
  // If any coordinate is not finite or does not fit an int, nothing is printed.
  if (!ToDevice(dpiX, x, left) || !ToDevice(dpiY, y, top) || !ToDevice(dpiX, width, deviceWidth) ||
      !ToDevice(dpiY, height, deviceHeight))
    return;
  const TPxBitmap& bitmap = *source.Bitmap;
  // Only the width decides whether the bitmap is shrinking. Enlarging, or a 1:1 width, hands the
  // bitmap to the device without a filter.
  const bool shrinking = static_cast<double>(deviceWidth) / bitmap.Width() < 1.0;
  const TResampleFilter filter =
      (source.ShrinkFilter != rfNone && shrinking) ? source.ShrinkFilter : rfNone;
  RenderToCanvas(bitmap, device, left, top, deviceWidth, deviceHeight, filter, gamma);
}

void RenderToCanvas(const TPxBitmap& bitmap, TPrintCanvas& canvas, int x, int y, int width,
                    int height, TResampleFilter filter, double gamma) {
  // A negative size would mirror the picture on some devices: nothing is drawn.
  if (bitmap.IsEmpty() || width <= 0 || height <= 0) return;
  // The right and bottom edges of the rectangle must fit an int.
  if (int64_t{x} + width > std::numeric_limits<int>::max() ||
      int64_t{y} + height > std::numeric_limits<int>::max())
    return;
  const TRect dest{x, y, x + width, y + height};

  if (filter == rfNone) {
    if (!GammaChangesPixels(gamma)) {
      canvas.DrawImage(dest, bitmap, 0, bitmap.Height());
      return;
    }
    // The gamma path works on a copy without alpha, converted to 24-bit, because ApplyGamma walks
    // 3 bytes per pixel.
    TPxBitmap corrected(bitmap);
    corrected.RemoveAlphaChannel();
    if (corrected.PixelFormat() != pxpf24RGB) corrected.ConvertTo(pxpf24RGB);
    ApplyGamma(corrected, gamma);
    canvas.DrawImage(dest, corrected, 0, corrected.Height());
    return;
  }

  // Resampled once to the device rectangle's size, so PrintPict draws it 1:1 at (x, y) using the
  // source bitmap's memory budget.
  TPxBitmap resampled(width, height, pxpf24RGB);
  Resample(bitmap, resampled, filter);
  resampled.RemoveAlphaChannel();
  if (resampled.PixelFormat() != pxpf24RGB) resampled.ConvertTo(pxpf24RGB);
  if (GammaChangesPixels(gamma)) ApplyGamma(resampled, gamma);
  PrintPict(resampled, canvas, x, y, bitmap.MemoryBudget());
}

int PrintStripRows(int width, int height, uint64_t memoryBudget) {
  if (width <= 0 || height <= 0) return 0;
  const uint64_t rowBytes = RowStride(width, 24);
  // Rows that fit in a quarter of the budget. A zero budget gives 0 rows, which the clamp raises
  // to 1. With a 256 MiB budget and a 14400-byte stride, this is 4660 rows, and the 40 MiB cap
  // then lowers it to 2912.
  uint64_t rows = memoryBudget / 4 / rowBytes;
  rows = std::clamp<uint64_t>(rows, 1, static_cast<uint64_t>(height));
  rows = std::min(rows, std::max<uint64_t>(1, kMaxStripBytes / rowBytes));
  return static_cast<int>(rows);
}

void PrintPict(const TPxBitmap& image, TPrintCanvas& canvas, int left, int top,
               uint64_t memoryBudget) {
  if (image.IsEmpty()) return;
  const int width = image.Width();
  const int height = image.Height();
  if (!canvas.PrintsInStrips()) {
    canvas.DrawImage(TRect{left, top, left + width, top + height}, image, 0, height);
    return;
  }
  int strip = PrintStripRows(width, height, memoryBudget);
  // The last strip is cut to the remaining rows. With 5000 rows and 2912-row strips, this sends
  // 2912 rows and then 2088.
  for (int first = 0; first < height;) {
    const int stripTop = top + first;
    canvas.DrawImage(TRect{left, stripTop, left + width, stripTop + strip}, image, first, strip);
    first += strip;
    strip = std::min(strip, height - first);
  }
}

}  // namespace quill
