#include "platform/control/pxbackground.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "common/pxresample.h"

#include "platform/gui/syscolors.h"

namespace quill {

namespace {

// Fills the 24-bit `target` with `colour` except inside `hole`: the rows
// above and below it whole, the rows beside it left and right of it.
void FillAround(TPxBitmap& target, const TRect& hole, TRGB colour) {
  const int width = target.Width(), height = target.Height();
  const TRect kept = Intersect(hole, TRect{0, 0, width, height});
  const std::vector<TRGB> row(static_cast<size_t>(width), colour);
  const auto fill = [&](int top, int bottom, int left, int right) {
    if (left >= right) return;
    for (int y = top; y < bottom; ++y)
      std::memcpy(reinterpret_cast<TRGB*>(target.Scanline(y)) + left, row.data(),
                  static_cast<size_t>(right - left) * sizeof(TRGB));
  };
  if (kept.IsEmpty()) {
    fill(0, height, 0, width);
    return;
  }
  fill(0, kept.Top, 0, width);
  fill(kept.Top, kept.Bottom, 0, kept.Left);
  fill(kept.Top, kept.Bottom, kept.Right, width);
  fill(kept.Bottom, height, 0, width);
}

bool Opaque(const TPxBitmap& picture) {
  const TPxBitmap* alpha = picture.AlphaChannelOrNull();
  return alpha == nullptr || alpha->Full();
}

// Covers `target` with `picture` scaled to its size, each target pixel taken
// from the nearest picture pixel: copied, or blended by the picture's alpha.
void StretchOnto(const TPxBitmap& picture, TPxBitmap& target) {
  const int64_t pw = picture.Width(), ph = picture.Height();
  const int tw = target.Width(), th = target.Height();
  const TPxBitmap* alpha = Opaque(picture) ? nullptr : picture.AlphaChannelOrNull();
  for (int y = 0; y < th; ++y) {
    const int sy = static_cast<int>(y * ph / th);
    const uint8_t* src = picture.Scanline(sy);
    const uint8_t* a = alpha ? alpha->Scanline(sy) : nullptr;
    uint8_t* dst = target.Scanline(y);
    for (int x = 0; x < tw; ++x, dst += 3) {
      const int sx = static_cast<int>(x * pw / tw);
      const uint8_t* s = src + sx * 3;
      if (a == nullptr) {
        std::memcpy(dst, s, 3);
        continue;
      }
      dst[0] = BlendChannel(dst[0], s[0], a[sx]);
      dst[1] = BlendChannel(dst[1], s[1], a[sx]);
      dst[2] = BlendChannel(dst[2], s[2], a[sx]);
    }
  }
}

// Repeats `tile` over `target` from its top-left corner.
void TileOnto(const TPxBitmap& tile, TPxBitmap& target) {
  const int tw = tile.Width(), th = tile.Height();
  if (!Opaque(tile)) {
    for (int y = 0; y < target.Height(); y += th)
      for (int x = 0; x < target.Width(); x += tw) tile.DrawTo(target, x, y);
    return;
  }
  // The first band of rows is drawn; every later row repeats the row one
  // tile height above it.
  for (int x = 0; x < target.Width(); x += tw) tile.DrawTo(target, x, 0);
  const size_t rowBytes = static_cast<size_t>(target.Width()) * 3;
  for (int y = th; y < target.Height(); ++y) std::memcpy(target.Scanline(y), target.Scanline(y - th), rowBytes);
}

}  // namespace

namespace {

void KeepAsColour(TPxBitmap& kept, const TPxBitmap& picture) {
  kept.Assign(picture);
  // A fourth channel is not transparency; only an alpha channel is.
  if (!kept.IsEmpty() && kept.PixelFormat() != pxpf24RGB) kept.ConvertTo(pxpf24RGB);
}

}  // namespace

void TPxWallPaper::SetPicture(const TPxBitmap& picture) {
  KeepAsColour(picture_, picture);
  dense_.clear();
  madeFor_ = 0;
  made_.Free();
}

void TPxWallPaper::SetDenseCopy(int density, const TPxBitmap& picture) {
  if (density < 2) return;
  KeepAsColour(dense_[density], picture);
  madeFor_ = 0;
  made_.Free();
}

const TPxBitmap& TPxWallPaper::ForRatio(double ratio) {
  if (ratio == 1.0 || picture_.IsEmpty() || dense_.empty()) return picture_;
  auto chosen = dense_.lower_bound(static_cast<int>(std::ceil(ratio)));
  if (chosen == dense_.end()) chosen = std::prev(dense_.end());
  if (chosen->first == ratio) return chosen->second;
  if (madeFor_ != ratio) {
    const auto scaled = [ratio](int logical) { return std::max(1, static_cast<int>(std::lround(logical * ratio))); };
    made_.Allocate(scaled(picture_.Width()), scaled(picture_.Height()), pxpf24RGB);
    Resample(chosen->second, made_, rfFastLinear);  // box means: a clean reduction
    if (made_.PixelFormat() != pxpf24RGB) made_.ConvertTo(pxpf24RGB);
    madeFor_ = ratio;
  }
  return made_;
}

void DrawViewBackground(TPxBitmap& target, TColor background, const TPxBitmap& wallPaper, TPxWallPaperStyle style,
                        const TRect& covered) {
  if (target.IsEmpty()) return;
  if (wallPaper.IsEmpty()) {
    FillAround(target, covered, ToRGB(ColorToRGB(background)));
    return;
  }
  const bool wallPaperCovers = Opaque(wallPaper) && style != pxwoNormal;
  if (!wallPaperCovers) target.Fill(ColorToRGB(background));
  switch (style) {
    case pxwoNormal: wallPaper.DrawTo(target, 0, 0); break;
    case pxwoStretch: StretchOnto(wallPaper, target); break;
    case pxwoTile: TileOnto(wallPaper, target); break;
  }
}

}  // namespace quill
