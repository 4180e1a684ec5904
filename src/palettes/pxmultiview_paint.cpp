// TPxMultiView: composing the client area. The background and wallpaper
// stay fixed to the control; every cell that meets the client is drawn over
// them with its thumbnail, captions, outline and selection frame.
#include <algorithm>
#include <cstdlib>

#include "common/numbers.h"
#include "common/pxresample.h"
#include "common/win1252.h"
#include "palettes/pxmultiview.h"
#include "platform/gui/platformcanvas.h"
#include "platform/gui/platformgraphics.h"
#include "platform/gui/syscolors.h"

namespace quill {

namespace {

// The rounded corners of the smooth selection frame: quarters of a 4 × 4
// ellipse.
constexpr double kCornerSize = 4.0;

// An outline of 1-pixel lines in `color` through the pixels (left, top) to
// (right, bottom) inclusive.
void Outline(TPlatformCanvas& canvas, TColor color, int left, int top, int right, int bottom) {
  canvas.Pen() = TCanvasPen{color, 1, psSolid, pmCopy};
  canvas.Brush().Style = bsClear;
  canvas.Rectangle(left, top, right + 1, bottom + 1);
}

void Fill(TPlatformCanvas& canvas, TColor color, const TRect& rect) {
  if (rect.IsEmpty()) return;
  canvas.Brush() = TCanvasBrush{color, bsSolid};
  canvas.FillRect(rect);
}

uint32_t OpaqueArgb(TColor color) {
  const TColor rgb = ColorToRGB(color);
  return 0xFF000000u | uint32_t{RedOf(rgb)} << 16 | uint32_t{GreenOf(rgb)} << 8 | BlueOf(rgb);
}

}  // namespace

std::string FitCaptionText(TPlatformCanvas& canvas, const std::string& text, int width, bool cutAtStart) {
  if (canvas.TextWidth(text) <= width) return text;
  const size_t length = text.size();
  std::string shortened = text;
  for (size_t k = 1; k <= length; ++k) {
    shortened = cutAtStart ? "..." + text.substr(k) : text.substr(0, length - k) + "...";
    if (canvas.TextWidth(shortened) <= width || length - k < 2) break;
  }
  return shortened;
}

void TPxMultiView::Paint(const TRect& area) {
  if (updateLock_ > 0) return;
  TPxView::Paint(area);
}

void TPxMultiView::ComposeBackBuffer() {
  TPxBitmap& target = BackBuffer();
  // Background and wallpaper stay fixed to the control, so they are the same
  // picture at every scroll position: composed once per client size.
  if (backgroundCache_.Width() != target.Width() || backgroundCache_.Height() != target.Height()) {
    backgroundCache_.Allocate(target.Width(), target.Height(), pxpf24RGB);
    DrawViewBackground(backgroundCache_, Background(), wallPaper_, wallPaperStyle_);
  }
  std::copy_n(backgroundCache_.Bits(), target.ByteSize(), target.Bits());
  // The outline and the selection frame reach outside the cell.
  const int reach = std::max(thumbnailsBorderWidth_, std::max(selectionWidth_, selectionWidthNoFocus_));
  const TRect client{-reach, -reach, target.Width() + reach, target.Height() + reach};
  std::lock_guard guard(lock_);
  for (int k = 0; k < EntryCount(); ++k) {
    const TEntry& entry = *entries_[static_cast<size_t>(k)];
    const int x = entry.x - offset_[sbHorizontal], y = entry.y - offset_[sbVertical];
    if (Intersect(TRect{x, y, x + thumbWidth_, y + thumbHeight_}, client).IsEmpty()) continue;
    DrawCell(target, k, x, y, visibleSelection_ && IsEntrySelected(k));
  }
}

int TPxMultiView::InfoHeight(TEntry& entry) {
  if (!showCaptions_ || entry.info->Caption().empty()) return 0;
  TPxBitmap none;
  TPlatformCanvas canvas(none);
  canvas.Font() = entry.info->Font();
  return canvas.TextHeight(Utf8ToWin1252(entry.info->Caption()));
}

void TPxMultiView::DrawCell(TPxBitmap& target, int index, int x, int y, bool selected) {
  TEntry& entry = *entries_[static_cast<size_t>(index)];
  const int W = thumbWidth_, H = thumbHeight_;
  const int T = showCaptions_ ? upperGap_ : 0, B = showCaptions_ ? bottomGap_ : 0;
  const int I = InfoHeight(entry);
  const int A = H - T - B - I;
  const TColor cellColor = drawImageBackground_ ? entry.background : thumbnailsBackground_;

  TPlatformCanvas canvas(target);
  if (fillThumbnailCells_) Fill(canvas, cellColor, TRect{x, y, x + W, y + H});

  // The thumbnail: the cached one, or one rendered now from the full image.
  TPxBitmap thumbnail;
  bool have = false;
  if (entry.thumbnail != nullptr) {
    thumbnailStore_->ReadInto(entry.thumbnail, thumbnail);
    have = !thumbnail.IsEmpty();
  } else if (entry.image != nullptr && A > 0) {
    try {
      have = RenderThumbnail(entry, A, thumbnail);
    } catch (const std::exception&) {
      // An image that cannot be read or scaled now (out of memory, a failing
      // disk) leaves its cell empty; painting goes on, and the next paint
      // tries again.
      have = false;
    }
  }
  if (have) {
    const int w = thumbnail.Width(), h = thumbnail.Height();
    const int tx = x + std::abs(W - w) / 2, ty = y + T + std::abs(A - h) / 2;
    if (!enableAlpha_) thumbnail.RemoveAlphaChannel();
    thumbnail.DrawTo(target, tx, ty);
    if (thumbnailsInternalBorder_ && entry.image != nullptr) {
      const TRect& r = entry.imageRect;
      Outline(canvas, thumbnailsInternalBorderColor_, tx + r.Left, ty + r.Top, tx + r.Right - 1, ty + r.Bottom - 1);
    }
    if (fillThumbnailCells_) {
      Fill(canvas, cellColor, TRect{x, y, x + W, ty});
      Fill(canvas, cellColor, TRect{x, ty + h, x + W, y + H});
      Fill(canvas, cellColor, TRect{x, ty, tx, ty + h});
      Fill(canvas, cellColor, TRect{tx + w, ty, x + W, ty + h});
    }
  }

  if (showCaptions_) DrawCaptions(canvas, entry, x, y, I);

  for (int i = 1; i <= thumbnailsBorderWidth_; ++i)
    Outline(canvas, thumbnailsBorderColor_, x - i, y - i, x + W + i - 1, y + H + i - 1);

  if (selected) DrawSelectionFrame(canvas, x, y);
}

// Renders the entry's thumbnail for an image area of the cell's width and
// `areaHeight` rows, keeps it in the ThumbnailStore when caching, and sets
// the entry's image rectangle. False when the entry has no usable image.
bool TPxMultiView::RenderThumbnail(TEntry& entry, int areaHeight, TPxBitmap& thumbnail) {
  const int w0 = imageStore_->Width(entry.image), h0 = imageStore_->Height(entry.image);
  if (w0 < 1 || h0 < 1) return false;
  const double s = std::min(static_cast<double>(areaHeight) / h0, static_cast<double>(thumbWidth_) / w0);
  int w = static_cast<int>(std::max<int64_t>(TruncMul(s, w0), 1));
  int h = static_cast<int>(std::max<int64_t>(TruncMul(s, h0), 1));
  if (!enlargeSmallImages_ && w0 <= thumbWidth_ && h0 <= areaHeight) {
    w = w0;
    h = h0;
  }

  const bool reduced = w < w0 || h < h0;
  const bool bilevelReduced = imageStore_->PixelFormat(entry.image) == pxpf1Bit && reduced;
  TPxBitmap source;
  if (thumbnailFilter_ == rfSmooth && reduced) {
    imageStore_->ReadInto(entry.image, source);
    thumbnail.Allocate(w, h, pxpf24RGB);
    SmoothResample(source, thumbnail);
  } else {
    if (bilevelReduced)
      imageStore_->ReadInto(entry.image, source);
    else
      ReadNearestRows(entry.image, h, source);
    thumbnail.Allocate(w, h, source.PixelFormat());
    Resample(source, thumbnail, bilevelReduced ? rfFastLinear : rfNone);
  }
  source.Free();
  if (thumbnail.PixelFormat() != pxpf24RGB) thumbnail.ConvertTo(pxpf24RGB);

  entry.imageRect = TRect{0, 0, w, h};
  if (thumbnailShadow_.Enabled()) {
    const TPxVSoftShadow& shadow = thumbnailShadow_;
    const int M = SoftShadowMargin(shadow);
    const int m2 = M / 2;
    // The picture with a transparent black margin for the shadow to fall in.
    TPxBitmap framed(w + M, h + M, pxpf24RGB);
    TPxBitmap& alpha = framed.AlphaChannel();
    alpha.Fill(clBlack);
    alpha.SetFull(false);
    for (int row = 0; row < h; ++row) {
      std::copy_n(thumbnail.Scanline(row), static_cast<size_t>(w) * 3, framed.Scanline(row + m2) + m2 * 3);
      uint8_t* a = alpha.Scanline(row + m2) + m2;
      if (const TPxBitmap* source = thumbnail.AlphaChannelOrNull())
        std::copy_n(source->Scanline(row), w, a);
      else
        std::fill_n(a, w, uint8_t{255});
    }
    ApplySoftShadow(framed, TRect{0, 0, framed.Width(), framed.Height()}, shadow);
    TPxBitmap scaled(w, h, pxpf24RGB);
    Resample(framed, scaled, rfTriangle);
    thumbnail = std::move(scaled);
    const double sx = static_cast<double>(w) / (w + M), sy = static_cast<double>(h) / (h + M);
    entry.imageRect = TRect{static_cast<int>(TruncMul(sx, m2)), static_cast<int>(TruncMul(sy, m2)),
                            static_cast<int>(TruncMul(sx, int64_t{w} + m2)) + 1,
                            static_cast<int>(TruncMul(sy, int64_t{h} + m2)) + 1};
  }

  if (cacheThumbnails_) {
    try {
      entry.thumbnail = thumbnailStore_->Add(thumbnail);
      thumbnailStore_->SetFirstUserValue(entry.thumbnail, w0);
      thumbnailStore_->SetSecondUserValue(entry.thumbnail, h0);
    } catch (const std::exception&) {
      // The cache is full (disk full): the thumbnail is drawn uncached.
      entry.thumbnail = nullptr;
    }
  }
  return true;
}

// Nearest-pixel scaling to `height` rows reads only the source rows it
// shows: row j of the thumbnail comes from row Trunc((h0 / height) × j). They
// are copied out of the store (with palette and alpha) into `rows`, so that
// scaling `rows` gives the same thumbnail as scaling the whole image, while
// a large photograph is read a few rows at a time rather than whole.
void TPxMultiView::ReadNearestRows(const TPxImageRecord* record, int height, TPxBitmap& rows) {
  const int w0 = imageStore_->Width(record), h0 = imageStore_->Height(record);
  const TPxPixelFormat format = imageStore_->PixelFormat(record);
  rows.Allocate(w0, height, format);
  const bool alpha = imageStore_->HasAlpha(record);
  if (alpha) rows.AlphaChannel();
  const double rowRatio = static_cast<double>(h0) / height;
  for (int j = 0; j < height; ++j) {
    const int row = static_cast<int>(std::min<int64_t>(TruncMul(rowRatio, j), h0 - 1));
    if (const uint8_t* pixels = imageStore_->PixelPointer(record, row))
      std::copy_n(pixels, rows.RowLength(), rows.Scanline(j));
    if (alpha)
      if (const uint8_t* a = imageStore_->AlphaPointer(record, row))
        std::copy_n(a, w0, rows.AlphaChannel().Scanline(j));
  }
  if (format == pxpf8Palette)
    if (const TRGB* palette = imageStore_->PalettePointer(record)) std::copy_n(palette, 256, rows.Palette().begin());
  if (alpha) rows.AlphaChannel().SyncFull();
}

void TPxMultiView::DrawCaptions(TPlatformCanvas& canvas, TEntry& entry, int x, int y, int infoHeight) {
  const int W = thumbWidth_, H = thumbHeight_, B = bottomGap_;
  for (const TPxMText* caption : {entry.top.get(), entry.info.get(), entry.bottom.get()}) {
    if (caption->Caption().empty()) continue;
    canvas.Font() = caption->Font();
    const std::string text =
        FitCaptionText(canvas, Utf8ToWin1252(caption->Caption()), W, caption->CutAtStart());
    const int tw = canvas.TextWidth(text), th = canvas.TextHeight(text);
    TRect band;
    int tx = 0, ty = 0;
    switch (caption->Position()) {
      case pxmtpTop:
        band = TRect{x, y, x + W, y + th};
        tx = x + (W - tw) / 2;
        ty = y;
        break;
      case pxmtpInfo:
        band = TRect{x, y + H - B - infoHeight, x + W, y + H - B};
        tx = x + (W - tw) / 2;
        ty = y + H - B - infoHeight;
        break;
      case pxmtpBottom:
        band = TRect{x, y + H - th - 1, x + W, y + H};
        tx = x + (W - (tw + 2)) / 2 + 1;
        ty = y + H - th - 1;
        break;
    }
    if (caption->BackgroundStyle() == bsSolid) Fill(canvas, caption->Background(), band);
    canvas.Brush().Style = bsClear;
    canvas.TextOut(tx, ty, text);
  }
}

// The frame is n pixels wide: SelectionWidth with the focus, the unfocused
// width without. Smooth, it is one antialiased rounded outline centred on
// the ring n div 2 pixels outside the cell's edge; plain, n 1-pixel rings
// just outside the cell.
void TPxMultiView::DrawSelectionFrame(TPlatformCanvas& canvas, int x, int y) {
  const int n = focused_ ? selectionWidth_ : selectionWidthNoFocus_;
  if (n <= 0) return;
  const int W = thumbWidth_, H = thumbHeight_;
  if (!smoothSelection_) {
    for (int i = 1; i <= n; ++i) Outline(canvas, selectionColor_, x - i, y - i, x + W + i - 1, y + H + i - 1);
    return;
  }
  const auto graphics = TPlatformGraphics::Create(canvas);
  const auto pen = CreateGraphicsPen(OpaqueArgb(selectionColor_), n);
  if (!graphics || !pen) return;
  const double left = x - n / 2, top = y - n / 2;
  const double right = x + W + n / 2 - 1, bottom = y + H + n / 2 - 1;
  const double d = kCornerSize;
  const TGraphicsArc arcs[] = {
      {left, top, d, d, 180, 90},
      {right - d, top, d, d, 270, 90},
      {right - d, bottom - d, d, d, 0, 90},
      {left, bottom - d, d, d, 90, 90},
  };
  graphics->DrawClosedArcs(*pen, arcs);
}

void TPxMultiView::FocusIn() {
  focused_ = true;
  Repaint();
  TPxView::FocusIn();
}

void TPxMultiView::FocusOut() {
  focused_ = false;
  Repaint();
  TPxView::FocusOut();
}

}  // namespace quill
