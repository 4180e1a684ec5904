// TPxMultiView: composing the client area. The background and wallpaper
// stay fixed to the control; every cell that meets the client is drawn over
// them with its thumbnail, captions, outline and selection frame.
//
// The cells are laid out in logical pixels and drawn in the device pixels of
// the BackBuffer: each logical rectangle covers the device pixels between
// the device positions of its edges, so that neighbouring areas meet without
// a gap at any ratio; lines one logical pixel wide are Device().Length(1)
// device pixels wide, thumbnails are made at the device size of their place
// and captions are written with fonts of the device size.
#include <algorithm>
#include <cstdlib>
#include <span>
#include <vector>

#include "common/numbers.h"
#include "common/pxresample.h"
#include "common/pxsoftshadow.h"
#include "palettes/pxmultiview.h"
#include "platform/gui/platformcanvas.h"
#include "platform/gui/platformgraphics.h"
#include "platform/gui/syscolors.h"
#include "platform/gui/unicodetext.h"
#include "system/sysfacts.h"

namespace quill {

namespace {

// The rounded corners of the smooth selection frame: quarters of a 4 × 4
// ellipse.
constexpr double kCornerSize = 4.0;

void Fill(TPlatformCanvas& canvas, TColor color, const TRect& rect) {
  if (rect.IsEmpty()) return;
  canvas.Brush() = TCanvasBrush{color, bsSolid};
  canvas.FillRect(rect);
}

// Fills the ring between `outer` and `inner` (inner lies inside outer); all
// of `outer` when `inner` is empty.
void FillRing(TPlatformCanvas& canvas, TColor color, const TRect& outer, const TRect& inner) {
  if (inner.IsEmpty()) {
    Fill(canvas, color, outer);
    return;
  }
  Fill(canvas, color, TRect{outer.Left, outer.Top, outer.Right, inner.Top});
  Fill(canvas, color, TRect{outer.Left, inner.Bottom, outer.Right, outer.Bottom});
  Fill(canvas, color, TRect{outer.Left, inner.Top, inner.Left, inner.Bottom});
  Fill(canvas, color, TRect{inner.Right, inner.Top, outer.Right, inner.Bottom});
}

TRect Grown(const TRect& r, int by) { return TRect{r.Left - by, r.Top - by, r.Right + by, r.Bottom + by}; }

// The rectangle of a thumbnail that shows the picture itself, when a shadow
// of margin M was added around a w × h picture and the whole scaled back to
// w × h.
TRect ShadowedImageRect(int w, int h, int M) {
  const int m2 = M / 2;
  const double sx = static_cast<double>(w) / (w + M), sy = static_cast<double>(h) / (h + M);
  return TRect{static_cast<int>(TruncMul(sx, m2)), static_cast<int>(TruncMul(sy, m2)),
               static_cast<int>(TruncMul(sx, int64_t{w} + m2)) + 1, static_cast<int>(TruncMul(sy, int64_t{h} + m2)) + 1};
}

uint32_t OpaqueArgb(TColor color) {
  const TColor rgb = ColorToRGB(color);
  return 0xFF000000u | uint32_t{RedOf(rgb)} << 16 | uint32_t{GreenOf(rgb)} << 8 | BlueOf(rgb);
}

}  // namespace

// `count` rings of one logical pixel around the device rectangle `cell`,
// each Device().Length(1) device pixels wide: at every ratio the same width
// on all four sides, and the first ring touching the cell.
void TPxMultiView::DrawRings(TPlatformCanvas& canvas, TColor color, const TRect& cell, int count) const {
  const int line = Device().Length(1);
  for (int i = 1; i <= count; ++i) FillRing(canvas, color, Grown(cell, i * line), Grown(cell, (i - 1) * line));
}

std::string FitCaptionText(TPlatformCanvas& canvas, const std::string& caption, int width, bool cutAtStart) {
  const std::string text = ValidUtf8(caption);
  if (canvas.TextWidth(text) <= width) return text;
  // Whole characters as a reader sees them are dropped, never a part of one.
  const std::vector<size_t> at = GraphemeBoundaries(text);
  const size_t length = at.size() - 1;
  std::string shortened = text;
  for (size_t k = 1; k <= length; ++k) {
    shortened = cutAtStart ? "..." + text.substr(at[k]) : text.substr(0, at[length - k]) + "...";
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
    DrawViewBackground(backgroundCache_, Background(), wallPaper_.ForRatio(DevicePixelRatio()), wallPaperStyle_);
  }
  std::copy_n(backgroundCache_.Bits(), target.ByteSize(), target.Bits());
  // The outline and the selection frame reach outside the cell.
  const int reach = std::max(thumbnailsBorderWidth_, std::max(selectionWidth_, selectionWidthNoFocus_));
  const TRect client{-reach, -reach, ClientWidth() + reach, ClientHeight() + reach};
  std::lock_guard guard(lock_);
  const auto meetsClient = [&](const TEntry& entry) {
    const int x = entry.x - offset_[sbHorizontal], y = entry.y - offset_[sbVertical];
    return !Intersect(TRect{x, y, x + thumbWidth_, y + thumbHeight_}, client).IsEmpty();
  };
  if (cacheThumbnails_) MakeShownThumbnails(meetsClient);
  for (int k = 0; k < EntryCount(); ++k) {
    const TEntry& entry = *entries_[static_cast<size_t>(k)];
    if (!meetsClient(entry)) continue;
    DrawCell(target, k, entry.x - offset_[sbHorizontal], entry.y - offset_[sbVertical],
             visibleSelection_ && IsEntrySelected(k));
  }
  DrawDropMarker(target);
}

// The store holds the decoded pixels of only its last few pictures kept as
// their file's bytes (those just read); the others are decoded again when
// read, one at a time. Made in cell order, the thumbnail of an earlier cell
// could have a later cell's pixels let go, to be decoded again for its own.
// So the thumbnails of the cells shown are made before they are drawn:
// first those of pictures held decoded, then the others, decoded side by
// side, as many at once as there are cores.
void TPxMultiView::MakeShownThumbnails(const std::function<bool(const TEntry&)>& shown) {
  std::vector<TEntry*> waiting;
  for (const std::unique_ptr<TEntry>& owned : entries_) {
    TEntry& entry = *owned;
    if (entry.thumbnail != nullptr || entry.image == nullptr || !shown(entry)) continue;
    if (!imageStore_->IsEncoded(entry.image)) continue;
    if (imageStore_->IsDecoded(entry.image))
      TryRenderThumbnail(entry, nullptr);
    else
      waiting.push_back(&entry);
  }
  // A picture decoded beforehand serves the smooth filter, which reads it
  // whole; the others read rows through the store.
  if (thumbnailFilter_ != rfSmooth || waiting.size() < 2) return;
  const size_t group = static_cast<size_t>(std::max(platform::ProcessorCount(), 1));
  for (size_t first = 0; first < waiting.size(); first += group) {
    const std::span<TEntry* const> entries(waiting.data() + first, std::min(group, waiting.size() - first));
    std::vector<const TPxImageRecord*> records;
    for (const TEntry* entry : entries) records.push_back(entry->image);
    const std::vector<TPxBitmap> pictures = imageStore_->DecodeSideBySide(records);
    for (size_t i = 0; i < entries.size(); ++i)
      if (!pictures[i].IsEmpty()) TryRenderThumbnail(*entries[i], &pictures[i]);
  }
}

// Makes and keeps the entry's thumbnail, from `decoded` when given. One that
// cannot be made now is left to the cell's drawing, which tries again.
void TPxMultiView::TryRenderThumbnail(TEntry& entry, const TPxBitmap* decoded) {
  const int area = ImageAreaHeight(InfoHeight(entry));
  if (area <= 0) return;
  TPxBitmap thumbnail;
  try {
    RenderThumbnail(entry, area, thumbnail, decoded);
  } catch (const std::exception&) {
  }
}

int TPxMultiView::ImageAreaHeight(int infoHeight) const {
  const int T = showCaptions_ ? upperGap_ : 0, B = showCaptions_ ? bottomGap_ : 0;
  return thumbHeight_ - T - B - infoHeight;
}

// Thumbnails and the background were made for the former density.
void TPxMultiView::DevicePixelRatioChanged() {
  std::lock_guard guard(lock_);
  DropAllThumbnails();
  backgroundCache_.Free();
}

int TPxMultiView::InfoHeight(TEntry& entry) {
  if (!showCaptions_ || entry.info->Caption().empty()) return 0;
  TPxBitmap none;
  TPlatformCanvas canvas(none);
  canvas.Font() = entry.info->Font();
  return canvas.TextHeight(entry.info->Caption());
}

void TPxMultiView::DrawCell(TPxBitmap& target, int index, int x, int y, bool selected) {
  TEntry& entry = *entries_[static_cast<size_t>(index)];
  const TDeviceScale& device = Device();
  const int W = thumbWidth_, H = thumbHeight_;
  const int T = showCaptions_ ? upperGap_ : 0;
  const int I = InfoHeight(entry);
  const int A = ImageAreaHeight(I);
  const TColor cellColor = drawImageBackground_ ? entry.background : thumbnailsBackground_;
  const TRect cell = device.Rect(TRect{x, y, x + W, y + H});

  TPlatformCanvas canvas(target);
  if (fillThumbnailCells_) Fill(canvas, cellColor, cell);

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
    // Placed by its logical size; drawn at its device size from the device
    // position of that place.
    const int w = entry.thumbnailSize.X, h = entry.thumbnailSize.Y;
    const int tx = x + std::abs(W - w) / 2, ty = y + T + std::abs(A - h) / 2;
    const TRect shown{device.Edge(tx), device.Edge(ty), device.Edge(tx) + thumbnail.Width(),
                      device.Edge(ty) + thumbnail.Height()};
    if (!enableAlpha_) thumbnail.RemoveAlphaChannel();
    thumbnail.DrawTo(target, shown.Left, shown.Top);
    if (thumbnailsInternalBorder_ && entry.image != nullptr) {
      const TRect& r = entry.deviceImageRect;
      const TRect frame{shown.Left + r.Left, shown.Top + r.Top, shown.Left + r.Right, shown.Top + r.Bottom};
      FillRing(canvas, thumbnailsInternalBorderColor_, frame, Intersect(frame, Grown(frame, -device.Length(1))));
    }
    if (fillThumbnailCells_) FillRing(canvas, cellColor, cell, Intersect(cell, shown));
  }

  if (showCaptions_) DrawCaptions(canvas, entry, x, y, I);

  DrawRings(canvas, thumbnailsBorderColor_, cell, thumbnailsBorderWidth_);

  if (selected) DrawSelectionFrame(canvas, x, y);
}

// Renders the entry's thumbnail for an image area of the cell's width and
// `areaHeight` rows, keeps it in the ThumbnailStore when caching, and sets
// the entry's image rectangle. False when the entry has no usable image.
// `decoded`, when given, is the entry's picture as the store reads it.
bool TPxMultiView::RenderThumbnail(TEntry& entry, int areaHeight, TPxBitmap& thumbnail, const TPxBitmap* decoded) {
  const int w0 = imageStore_->Width(entry.image), h0 = imageStore_->Height(entry.image);
  if (w0 < 1 || h0 < 1) return false;
  const double s = std::min(static_cast<double>(areaHeight) / h0, static_cast<double>(thumbWidth_) / w0);
  int w = static_cast<int>(std::max<int64_t>(TruncMul(s, w0), 1));
  int h = static_cast<int>(std::max<int64_t>(TruncMul(s, h0), 1));
  if (!enlargeSmallImages_ && w0 <= thumbWidth_ && h0 <= areaHeight) {
    w = w0;
    h = h0;
  }
  // The cell places the thumbnail by this logical size; it is made at the
  // device size of that place.
  const TDeviceScale& device = Device();
  const TPxVSoftShadow shadow = ScaledShadow(thumbnailShadow_, device.Ratio);
  entry.thumbnailSize = TPoint{w, h};
  entry.imageRect = thumbnailShadow_.Enabled() ? ShadowedImageRect(w, h, SoftShadowMargin(thumbnailShadow_))
                                               : TRect{0, 0, w, h};
  w = device.Length(w);
  h = device.Length(h);

  const bool reduced = w < w0 || h < h0;
  const bool bilevelReduced = imageStore_->PixelFormat(entry.image) == pxpf1Bit && reduced;
  TPxBitmap source;
  if (thumbnailFilter_ == rfSmooth && reduced) {
    // A picture the store holds in memory (one just read) is reduced where
    // it lies rather than copied first.
    const TPxBitmap* picture = decoded != nullptr ? decoded : imageStore_->StoredImageInMemory(entry.image);
    if (picture == nullptr) {
      imageStore_->ReadInto(entry.image, source);
      picture = &source;
    }
    thumbnail.Allocate(w, h, pxpf24RGB);
    SmoothResample(*picture, thumbnail);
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

  entry.deviceImageRect = TRect{0, 0, w, h};
  if (shadow.Enabled()) {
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
    entry.deviceImageRect = ShadowedImageRect(w, h, M);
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

// The captions are fitted and placed in logical pixels with their own fonts,
// then written at the device positions of those places with fonts of the
// device size, kept within the cell.
void TPxMultiView::DrawCaptions(TPlatformCanvas& canvas, TEntry& entry, int x, int y, int infoHeight) {
  const TDeviceScale& device = Device();
  const int W = thumbWidth_, H = thumbHeight_, B = bottomGap_;
  for (const TPxMText* caption : {entry.top.get(), entry.info.get(), entry.bottom.get()}) {
    if (caption->Caption().empty()) continue;
    canvas.Font() = caption->Font();
    const std::string text = FitCaptionText(canvas, caption->Caption(), W, caption->CutAtStart());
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
    if (caption->BackgroundStyle() == bsSolid) Fill(canvas, caption->Background(), device.Rect(band));
    canvas.Brush().Style = bsClear;
    canvas.Font() = ScaledFont(caption->Font(), device.Ratio);
    canvas.SetClipRect(device.Rect(TRect{x, y, x + W, y + H}));
    canvas.TextOut(device.Edge(tx), device.Edge(ty), text);
    canvas.SetClipRect(std::nullopt);
  }
}

// The frame is n pixels wide: SelectionWidth with the focus, the unfocused
// width without. Smooth, it is one antialiased rounded outline centred on
// the ring n div 2 pixels outside the cell's edge; plain, n 1-pixel rings
// just outside the cell. Its geometry is logical, scaled to device pixels
// as a whole.
void TPxMultiView::DrawSelectionFrame(TPlatformCanvas& canvas, int x, int y) {
  const int n = focused_ ? selectionWidth_ : selectionWidthNoFocus_;
  if (n <= 0) return;
  const TDeviceScale& device = Device();
  const int W = thumbWidth_, H = thumbHeight_;
  if (!smoothSelection_) {
    DrawRings(canvas, selectionColor_, device.Rect(TRect{x, y, x + W, y + H}), n);
    return;
  }
  // Pixel (p, q) is drawn about its centre: its device centre is (p + 0.5)
  // times the ratio.
  const double r = device.Ratio;
  const auto at = [r](int v) { return (v + 0.5) * r - 0.5; };
  const auto graphics = TPlatformGraphics::Create(canvas);
  const auto pen = CreateGraphicsPen(OpaqueArgb(selectionColor_), n * r);
  if (!graphics || !pen) return;
  const double left = at(x - n / 2), top = at(y - n / 2);
  const double right = at(x + W + n / 2 - 1), bottom = at(y + H + n / 2 - 1);
  const double d = kCornerSize * r;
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
