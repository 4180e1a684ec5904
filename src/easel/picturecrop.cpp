#include "easel/picturecrop.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quill {

namespace {

// a x b / c rounded, halves up, in extended precision (a x b may pass
// 2^63). Halves go the same way on both edges of a part, so that a part's
// size does not depend on where it lies.
int64_t Scaled(int64_t a, int64_t b, int64_t c) {
  return static_cast<int64_t>(
      std::floor(static_cast<long double>(a) * static_cast<long double>(b) / static_cast<long double>(c) + 0.5L));
}

int Clamped(int64_t v, int64_t low, int64_t high) { return static_cast<int>(std::clamp(v, low, high)); }

// Whether the picture is wider than the frame, proportionally (w/h >= fw/fh).
bool WiderThanFrame(int w, int h, int64_t fw, int64_t fh) {
  return static_cast<long double>(w) * static_cast<long double>(fh) >=
         static_cast<long double>(fw) * static_cast<long double>(h);
}

}  // namespace

TRect FillCrop(int w, int h, int64_t fw, int64_t fh) {
  if (w <= 0 || h <= 0 || fw <= 0 || fh <= 0) return TRect{0, 0, std::max(w, 0), std::max(h, 0)};
  if (WiderThanFrame(w, h, fw, fh)) {
    const int cw = Clamped(Scaled(h, fw, fh), 1, w);
    const int left = (w - cw) / 2;
    return TRect{left, 0, left + cw, h};
  }
  const int ch = Clamped(Scaled(w, fh, fw), 1, h);
  const int top = (h - ch) / 2;
  return TRect{0, top, w, top + ch};
}

TRect FitCrop(int w, int h, int64_t fw, int64_t fh) {
  if (w <= 0 || h <= 0 || fw <= 0 || fh <= 0) return TRect{0, 0, std::max(w, 0), std::max(h, 0)};
  // The crop never grows past what a whole number of picture pixels holds.
  constexpr int64_t kLargest = int64_t{1} << 30;
  if (WiderThanFrame(w, h, fw, fh)) {
    const int ch = Clamped(Scaled(w, fh, fw), h, std::max<int64_t>(h, kLargest));
    const int top = -((ch - h) / 2);
    return TRect{0, top, w, top + ch};
  }
  const int cw = Clamped(Scaled(h, fw, fh), w, std::max<int64_t>(w, kLargest));
  const int left = -((cw - w) / 2);
  return TRect{left, 0, left + cw, h};
}

std::optional<TShownPart> ShownPart(const TRect& crop, int w, int h, const TRect& frame) {
  if (crop.IsEmpty() || frame.IsEmpty()) return std::nullopt;
  const TRect picture = Intersect(crop, TRect{0, 0, w, h});
  if (picture.IsEmpty()) return std::nullopt;
  const int64_t fw = int64_t{frame.Right} - frame.Left, fh = int64_t{frame.Bottom} - frame.Top;
  const int64_t cw = int64_t{crop.Right} - crop.Left, ch = int64_t{crop.Bottom} - crop.Top;
  const auto x = [&](int px) { return static_cast<int>(frame.Left + Scaled(int64_t{px} - crop.Left, fw, cw)); };
  const auto y = [&](int py) { return static_cast<int>(frame.Top + Scaled(int64_t{py} - crop.Top, fh, ch)); };
  const TRect shown{x(picture.Left), y(picture.Top), x(picture.Right), y(picture.Bottom)};
  if (shown.IsEmpty()) return std::nullopt;
  return TShownPart{picture, shown};
}

TRect TurnedCrop(const TRect& crop, int w, int h, int quarterTurns) {
  TRect turned = crop;
  for (int i = 0; i < ((quarterTurns % 4) + 4) % 4; ++i) {
    turned = TRect{turned.Top, w - turned.Right, turned.Bottom, w - turned.Left};
    std::swap(w, h);
  }
  return turned;
}

namespace {

// Copies the rows of `part` of `from`, whose pixels take whole bytes, into
// `to`, which has the part's size and `from`'s format.
void CopyRows(const TPxBitmap& from, const TRect& part, TPxBitmap& to) {
  const size_t pixelBytes = static_cast<size_t>(from.BitCount()) / 8;
  const size_t rowBytes = pixelBytes * static_cast<size_t>(part.Width());
  for (int y = part.Top; y < part.Bottom; ++y)
    std::memcpy(to.Scanline(y - part.Top), from.Scanline(y) + pixelBytes * static_cast<size_t>(part.Left), rowBytes);
}

}  // namespace

TPxBitmap PicturePart(const TPxBitmap& picture, const TRect& part) {
  const TRect inside = Intersect(part, TRect{0, 0, picture.Width(), picture.Height()});
  TPxBitmap result;
  if (inside.IsEmpty()) return result;
  const TPxBitmap* source = &picture;
  TPxBitmap bytewise;
  if (picture.BitCount() % 8 != 0) {
    bytewise.Assign(picture);
    bytewise.ConvertTo(pxpf24RGB);
    source = &bytewise;
  }
  result.Allocate(inside.Width(), inside.Height(), source->PixelFormat());
  result.Palette() = source->Palette();
  CopyRows(*source, inside, result);
  if (const TPxBitmap* alpha = source->AlphaChannelOrNull()) {
    TPxBitmap& partAlpha = result.AlphaChannel();
    CopyRows(*alpha, inside, partAlpha);
    partAlpha.SetFull(alpha->Full());
  }
  return result;
}

// --- moving the crop with the mouse ---------------------------------------------------

TCropPlace CropPlace(const TRect& crop) {
  return TCropPlace{static_cast<long double>(crop.Left), static_cast<long double>(crop.Top),
                    static_cast<long double>(crop.Width()), static_cast<long double>(crop.Height())};
}

TRect RoundedCrop(const TCropPlace& place) {
  const auto rounded = [](long double v) {
    return static_cast<int>(std::clamp<long double>(std::floor(v + 0.5L), INT32_MIN / 2, INT32_MAX / 2));
  };
  const int left = rounded(place.Left), top = rounded(place.Top);
  const int right = std::max(left + 1, rounded(place.Left + place.Width));
  const int bottom = std::max(top + 1, rounded(place.Top + place.Height));
  return TRect{left, top, right, bottom};
}

namespace {

// Along one axis: a crop no larger than the picture stays inside it, a
// larger one keeps the picture inside itself.
long double KeptStart(long double start, long double length, int pictureLength) {
  const long double room = static_cast<long double>(pictureLength) - length;
  return std::clamp(start, std::min<long double>(0, room), std::max<long double>(0, room));
}

}  // namespace

TCropPlace PannedCrop(const TCropPlace& place, long double dx, long double dy, int w, int h) {
  TCropPlace moved = place;
  moved.Left = KeptStart(place.Left + dx, place.Width, w);
  moved.Top = KeptStart(place.Top + dy, place.Height, h);
  return moved;
}

TCropPlace ZoomedCrop(const TCropPlace& place, long double factor, long double fx, long double fy, int w, int h) {
  if (!(factor > 0) || !(place.Width > 0) || !(place.Height > 0)) return place;
  if (factor > 1) {
    // Growing stops where the crop holds the whole picture.
    const long double whole = std::max(static_cast<long double>(w) / place.Width, static_cast<long double>(h) / place.Height);
    factor = std::min(factor, std::max<long double>(1, whole));
  } else {
    const long double smallest = 1 / std::min(place.Width, place.Height);
    factor = std::max(factor, std::min<long double>(1, smallest));
  }
  TCropPlace zoomed;
  zoomed.Width = place.Width * factor;
  zoomed.Height = place.Height * factor;
  // The picture point under the pointer stays under it.
  zoomed.Left = place.Left + fx * (place.Width - zoomed.Width);
  zoomed.Top = place.Top + fy * (place.Height - zoomed.Height);
  return PannedCrop(zoomed, 0, 0, w, h);
}

}  // namespace quill
