// TPxImageView: painting. The view composes background and bitmap into its
// BackBuffer only when it is dirty; the host copies the buffer to the screen.
#include <algorithm>
#include <cstring>

#include "common/pxbitmap_rows.h"
#include "common/rowbands.h"
#include "easel/pximageview.h"

namespace quill {

namespace {

// One row of the bitmap as drawn: each target pixel copies the source pixel
// at its byte offset.
void SampleRow(const uint8_t* __restrict src, const uint32_t* __restrict offsets, int count,
               uint8_t* __restrict dst) {
  for (int x = 0; x < count; ++x, dst += 3) std::memcpy(dst, src + offsets[x], 3);
}

// The same, blending each source pixel by its alpha over what is there.
void BlendRow(const uint8_t* src, const uint8_t* alpha, const uint32_t* offsets, int count, uint8_t* dst) {
  for (int x = 0; x < count; ++x, dst += 3) {
    const uint32_t offset = offsets[x];
    const uint8_t* s = src + offset;
    const int weight = alpha[offset / 3];
    dst[0] = BlendChannel(dst[0], s[0], weight);
    dst[1] = BlendChannel(dst[1], s[1], weight);
    dst[2] = BlendChannel(dst[2], s[2], weight);
  }
}

// Whether rows `a` and `b` of `bitmap` hold the same `bytes` bytes from
// byte `first` on (no bytes: not compared, so not the same). A difference
// usually shows in the first bytes, so the test costs little when it fails.
bool SameSpan(const TPxBitmap& bitmap, int a, int b, size_t first, size_t bytes) {
  return bytes > 0 && std::memcmp(bitmap.Scanline(a) + first, bitmap.Scanline(b) + first, bytes) == 0;
}

}  // namespace

// --- painting ---------------------------------------------------------------

void TPxImageView::Paint(const TRect& area) {
  if (updateLock_ > 0) return;
  if (!cursorAssigned_ && Host() != nullptr) {
    // From the first paint in a window on, the cross-hair is the default.
    cursorAssigned_ = true;
    SetCursor(shownCursor_);
  }
  TPxView::Paint(area);
}

void TPxImageView::ComposeBackBuffer() {
  Compose(BackBuffer());
  if (OnDrawBackBuffer) OnDrawBackBuffer(this);
}

void TPxImageView::Compose(TPxBitmap& target) {
  if (!BitmapCovers(target)) {
    bool handled = false;
    if (OnDrawBackground) OnDrawBackground(this, target, handled);
    if (!handled) DrawBackground(target);
  }
  DrawVisibleBitmap(target);
}

// --- background -------------------------------------------------------------

bool TPxImageView::BlendsAlpha() const {
  const TPxBitmap* alpha = bitmap_.AlphaChannelOrNull();
  return enableAlpha_ && alpha != nullptr && !alpha->Full() && alpha->Width() == bitmap_.Width() &&
         alpha->Height() == bitmap_.Height();
}

// Whether the drawn bitmap hides every pixel of the background.
bool TPxImageView::BitmapCovers(const TPxBitmap& target) const {
  const TRect shown = DeviceVisibleBitmapRect();
  return shown.Left == 0 && shown.Top == 0 && shown.Right >= target.Width() && shown.Bottom >= target.Height() &&
         !BlendsAlpha();
}

// The background is not filled where the bitmap's opaque pixels go next.
void TPxImageView::DrawBackground(TPxBitmap& target) {
  const TRect covered = bitmap_.IsEmpty() || BlendsAlpha() ? TRect{} : DeviceVisibleBitmapRect();
  DrawViewBackground(target, Background(), wallPaper_.ForRatio(DevicePixelRatio()), wallPaperStyle_, covered);
}

// --- the bitmap -------------------------------------------------------------

// Draws the part of the bitmap in view at the device position of (MarginX,
// MarginY), each device pixel taken from the bitmap pixel the device tables
// give for it.
void TPxImageView::DrawVisibleBitmap(TPxBitmap& target) {
  const TAxisState columnAxis = DeviceAxis(sbHorizontal), rowAxis = DeviceAxis(sbVertical);
  const int left = columnAxis.margin, top = rowAxis.margin;
  const int width = std::min(columnAxis.visible, target.Width() - left);
  const int height = std::min(rowAxis.visible, target.Height() - top);
  if (width <= 0 || height <= 0 || bitmap_.IsEmpty()) return;
  if (zoomFilter_ != rfNone && columnAxis.zoom != 100) {
    DrawFilteredBitmap(target, columnAxis, rowAxis, width, height);
    return;
  }
  const TConversionTable& columnTable = DeviceConversionTable(sbHorizontal);
  const TConversionTable& rowTable = DeviceConversionTable(sbVertical);

  columnOffsets_.resize(static_cast<size_t>(width));
  bool contiguous = true;
  for (int x = 0; x < width; ++x) {
    columnOffsets_[x] = static_cast<uint32_t>(columnTable.ToBitmap(int64_t{columnAxis.scroll} + x)) * 3;
    contiguous = contiguous && columnOffsets_[x] == columnOffsets_[0] + static_cast<uint32_t>(x) * 3;
  }
  const bool blend = BlendsAlpha();
  const bool converted = bitmap_.PixelFormat() != pxpf24RGB;
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  // The bytes of a bitmap row that the columns in view read.
  const size_t spanFirst = columnOffsets_.front();
  const size_t spanBytes = converted ? 0 : columnOffsets_.back() + 3 - spanFirst;

  // Rows are independent of one another: a large view is drawn in bands
  // side by side.
  RunInBands(height, BandsFor(int64_t{width} * height), [&](int firstRow, int endRow) {
    std::vector<uint8_t> convertedRow(converted ? static_cast<size_t>(bitmap_.Width()) * 3 : 0);
    int previousSource = -1;
    const uint8_t* previousRow = nullptr;
    for (int y = firstRow; y < endRow; ++y) {
      const int source = rowTable.ToBitmap(int64_t{rowAxis.scroll} + y);
      uint8_t* dst = target.Scanline(top + y) + static_cast<size_t>(left) * 3;
      if (!blend && previousRow != nullptr &&
          (source == previousSource || SameSpan(bitmap_, source, previousSource, spanFirst, spanBytes))) {
        // An enlarged bitmap row covers several client rows, and a row of
        // the same pixels as the last one (a plain page) is drawn the same.
        std::memcpy(dst, previousRow, rowBytes);
        continue;
      }
      const uint8_t* src = bitmap_.Scanline(source);
      if (converted) {
        rows::ToRGB24(src, bitmap_.PixelFormat(), bitmap_.Width(), bitmap_.Palette(), convertedRow.data());
        src = convertedRow.data();
      }
      if (blend)
        BlendRow(src, bitmap_.AlphaChannelOrNull()->Scanline(source), columnOffsets_.data(), width, dst);
      else if (contiguous)
        std::memcpy(dst, src + columnOffsets_[0], rowBytes);
      else
        SampleRow(src, columnOffsets_.data(), width, dst);
      previousSource = source;
      previousRow = dst;
    }
  });
}

// Resamples the bitmap pixels in view, the same span the tables give, to the
// device size they cover, then copies or blends them in.
void TPxImageView::DrawFilteredBitmap(TPxBitmap& target, const TAxisState& columnAxis, const TAxisState& rowAxis,
                                      int width, int height) {
  const TConversionTable& columnTable = DeviceConversionTable(sbHorizontal);
  const TConversionTable& rowTable = DeviceConversionTable(sbVertical);
  const int left = columnTable.ToBitmap(columnAxis.scroll);
  const int right = columnTable.ToBitmap(int64_t{columnAxis.scroll} + width - 1);
  const int top = rowTable.ToBitmap(rowAxis.scroll);
  const int bottom = rowTable.ToBitmap(int64_t{rowAxis.scroll} + height - 1);
  const bool blend = BlendsAlpha();

  TPxBitmap part(right - left + 1, bottom - top + 1, pxpf24RGB);
  convertedRow_.resize(static_cast<size_t>(bitmap_.Width()) * 3);
  for (int y = 0; y < part.Height(); ++y) {
    rows::ToRGB24(bitmap_.Scanline(top + y), bitmap_.PixelFormat(), bitmap_.Width(), bitmap_.Palette(),
                  convertedRow_.data());
    std::memcpy(part.Scanline(y), convertedRow_.data() + static_cast<size_t>(left) * 3, static_cast<size_t>(part.Width()) * 3);
    if (blend)
      std::memcpy(part.AlphaChannel().Scanline(y), bitmap_.AlphaChannelOrNull()->Scanline(top + y) + left,
                  static_cast<size_t>(part.Width()));
  }
  if (blend) part.AlphaChannel().SetFull(false);

  TPxBitmap scaled(width, height, pxpf24RGB);
  Resample(part, scaled, zoomFilter_);
  scaled.DrawTo(target, columnAxis.margin, rowAxis.margin);
}

}  // namespace quill
