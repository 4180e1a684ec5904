// TPxVectView: drawing one object by its kind onto a destination, the layer's
// colour plane or the layer's alpha plane.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "common/numbers.h"
#include "common/pxresample.h"
#include "common/rowbands.h"
#include "easel/picturecrop.h"
#include "easel/pxvectview.h"
#include "easel/pxvectview_draw_internal.h"
#include "platform/gui/platformcanvas.h"
#include "platform/gui/syscolors.h"

namespace quill {

using drawing::Grow;
using drawing::Saturate;

namespace {

// Frames larger than this are stretched by the nearest rule even when a
// filter is set: a filtered copy of the whole frame would not fit in memory.
constexpr int64_t kMaxFilteredPixels = int64_t{1} << 24;

TColor Grey(int level) {
  const auto g = static_cast<uint8_t>(level);
  return RGBColor(g, g, g);
}

// ANDs every pixel of `target` inside `rect` with `colour`, channel by channel.
void AndPixels(TPxBitmap& target, const TRect& rect, TColor colour) {
  const TRGB c = ToRGB(ColorToRGB(colour));
  for (int y = rect.Top; y < rect.Bottom; ++y) {
    auto* p = reinterpret_cast<TRGB*>(target.Scanline(y)) + rect.Left;
    for (int x = 0; x < rect.Width(); ++x) {
      p[x].b &= c.b;
      p[x].g &= c.g;
      p[x].r &= c.r;
    }
  }
}

}  // namespace

void TPxVectView::DrawKind(TDrawPass& pass, int hobj, TPxVObject& object, TPxBitmap& target, bool alphaPlane) {
  const bool intoLayer = &target != pass.Destination;
  const int opacity = std::clamp(object.Transparency, 0, 255);
  const TPxVFrame raw = DestinationFrame(pass, object);
  const TPxVFrame f = Normalized(raw);
  const TRect destRect{f.X1, f.Y1, Saturate(int64_t{f.X2} + 1), Saturate(int64_t{f.Y2} + 1)};
  const int penWidth = ScaledPenWidth(pass, object);
  object.DrawnMargin = penWidth;

  bool handled = false;
  if (OnBeforeDrawObject) OnBeforeDrawObject(this, hobj, target, destRect, alphaPlane, handled);
  if (!handled) {
    TPxBitmap* picture = object.Kind == pxvkPicture ? pictures_.Picture(object.Picture) : nullptr;
    if (picture != nullptr) {
      DrawPicture(pass, object, f, target, intoLayer);
      Grow(object.DrawnBounds, TPoint{f.X1, f.Y1});
      Grow(object.DrawnBounds, TPoint{f.X2, f.Y2});
    } else {
      // In the layer the alpha plane carries the transparency, so the shapes
      // go there opaque; straight onto the destination they carry it in
      // their pens and brushes.
      const int alpha = intoLayer ? 255 : opacity;
      const TColor pen = alphaPlane ? Grey(opacity) : object.PenColor;
      const TColor brush = alphaPlane ? Grey(opacity) : object.BrushColor;
      TPlatformCanvas plain(target);
      TPxCanvas canvas(plain, true, pass.Smooth);
      canvas.Pen().SetStyle(object.PenStyle);
      canvas.Pen().SetWidth(penWidth);
      canvas.Pen().SetColor(pen);
      canvas.Pen().SetAlpha(alpha);
      canvas.Brush().SetAlpha(alpha);
      const TRect clip = Intersect(TRect{0, 0, target.Width(), target.Height()}, destRect);
      switch (object.Kind) {
        case pxvkLine:
          canvas.Line(raw.X1, raw.Y1, raw.X2, raw.Y2);
          Grow(object.DrawnBounds, TPoint{raw.X1, raw.Y1});
          Grow(object.DrawnBounds, TPoint{raw.X2, raw.Y2});
          break;
        case pxvkBox:
          if (object.Highlight) {
            // The alpha plane takes the box's coverage; the colour plane (or
            // the destination) the pixels under it ANDed with the brush.
            if (alphaPlane) {
              for (int y = clip.Top; y < clip.Bottom; ++y)
                std::memset(target.Scanline(y) + clip.Left, opacity, static_cast<size_t>(clip.Width()));
            } else {
              AndPixels(target, clip, object.BrushColor);
            }
          } else {
            canvas.Brush().SetColor(brush);
            canvas.Brush().SetStyle(object.BrushStyle);
            canvas.Pen().SetLineJoin(ljMiter);
            canvas.Rectangle(destRect.Left, destRect.Top, destRect.Right, destRect.Bottom);
          }
          Grow(object.DrawnBounds, TPoint{f.X1, f.Y1});
          Grow(object.DrawnBounds, TPoint{f.X2, f.Y2});
          break;
        case pxvkEllipse:
          canvas.Brush().SetColor(brush);
          canvas.Brush().SetStyle(object.BrushStyle);
          canvas.Ellipse(destRect.Left, destRect.Top, destRect.Right, destRect.Bottom);
          Grow(object.DrawnBounds, TPoint{f.X1, f.Y1});
          Grow(object.DrawnBounds, TPoint{f.X2, f.Y2});
          break;
        case pxvkPicture:
          // No picture: the placeholder, the frame and its two diagonals.
          canvas.Brush().SetStyle(bsClear);
          canvas.Rectangle(destRect.Left, destRect.Top, destRect.Right, destRect.Bottom);
          canvas.Line(f.X1, f.Y1, f.X2, f.Y2);
          canvas.Line(f.X2, f.Y1, f.X1, f.Y2);
          Grow(object.DrawnBounds, TPoint{f.X1, f.Y1});
          Grow(object.DrawnBounds, TPoint{f.X2, f.Y2});
          break;
        case pxvkCurve:
          canvas.Brush().SetColor(brush);
          canvas.Brush().SetStyle(object.BrushStyle);
          canvas.Pen().SetLineJoin(ljRound);
          DrawCurve(pass, object, raw, canvas);
          break;
        case pxvkText:
          canvas.Pen().SetLineJoin(ljMiter);
          canvas.Brush().SetColor(brush);
          canvas.Brush().SetStyle(object.BrushStyle);
          DrawText(pass, object, f, canvas, alphaPlane);
          break;
        case pxvkNone: break;
      }
    }
  }
  if (OnAfterDrawObject) OnAfterDrawObject(this, hobj, target, destRect, alphaPlane, handled);
}

// --- pictures ----------------------------------------------------------------------

void TPxVectView::DrawPicture(TDrawPass& pass, const TPxVObject& object, const TPxVFrame& objectFrame,
                              TPxBitmap& target, bool intoLayer) {
  const TPxBitmap* stored = pictures_.Picture(object.Picture);
  if (stored == nullptr || stored->IsEmpty()) return;
  // The part of the picture shown (all of it unless cropped) and the part
  // of the frame it is stretched over.
  const TRect whole{0, 0, stored->Width(), stored->Height()};
  TRect crop = whole;
  TPxVFrame frame = objectFrame;
  if (object.Crop && *object.Crop != whole) {
    const TRect frameRect{objectFrame.X1, objectFrame.Y1, Saturate(int64_t{objectFrame.X2} + 1),
                          Saturate(int64_t{objectFrame.Y2} + 1)};
    const std::optional<TShownPart> shown = ShownPart(*object.Crop, stored->Width(), stored->Height(), frameRect);
    if (!shown) return;
    crop = shown->Picture;
    frame = TPxVFrame{shown->Frame.Left, shown->Frame.Top, shown->Frame.Right - 1, shown->Frame.Bottom - 1};
  }
  const int64_t dw = int64_t{frame.X2} - frame.X1 + 1, dh = int64_t{frame.Y2} - frame.Y1 + 1;
  const TRect clip = Intersect(
      TRect{0, 0, target.Width(), target.Height()},
      TRect{frame.X1, frame.Y1, Saturate(int64_t{frame.X2} + 1), Saturate(int64_t{frame.Y2} + 1)});
  const int opacity = std::clamp(object.Transparency, 0, 255);
  if (clip.IsEmpty() || (opacity == 0 && !intoLayer)) return;

  // Which source pixel each destination column and row of the clip shows.
  std::vector<int> columns(static_cast<size_t>(clip.Width()));
  std::vector<int> rows(static_cast<size_t>(clip.Height()));
  const TPxBitmap* source = stored;
  TPxBitmap converted;
  TPxBitmap filtered;
  const bool quiet = !objectDragging_ && !pass.Preview;
  const bool reduced = dw < crop.Width() || dh < crop.Height();
  if (bitmapResampleFilter_ == rfSmooth && quiet && reduced && pass.ScaledPictures != nullptr && dw <= INT32_MAX &&
      dh <= INT32_MAX) {
    // Scaled smoothly to the frame (on screen kept between redraws), then
    // copied one to one.
    const TRect drawn{clip.Left - frame.X1, clip.Top - frame.Y1, clip.Right - frame.X1, clip.Bottom - frame.Y1};
    const TPxScaledPart part = pass.ScaledPictures->Scaled(*stored, pictures_.Stamp(object.Picture), crop,
                                                           static_cast<int>(dw), static_cast<int>(dh), drawn);
    source = part.Pixels;
    for (int x = clip.Left; x < clip.Right; ++x)
      columns[static_cast<size_t>(x - clip.Left)] = x - frame.X1 - part.Origin.X;
    for (int y = clip.Top; y < clip.Bottom; ++y) rows[static_cast<size_t>(y - clip.Top)] = y - frame.Y1 - part.Origin.Y;
  } else {
    // The source as 24-bit colour, stretched to the frame first when another
    // filter is set and no object is being dragged.
    if (source->PixelFormat() != pxpf24RGB) {
      converted.Assign(*source);
      converted.ConvertTo(pxpf24RGB);
      source = &converted;
    }
    if (bitmapResampleFilter_ != rfNone && bitmapResampleFilter_ != rfSmooth && quiet &&
        dw * dh <= kMaxFilteredPixels && (dw != crop.Width() || dh != crop.Height())) {
      filtered.Allocate(static_cast<int>(dw), static_cast<int>(dh), pxpf24RGB);
      if (crop == whole)
        Resample(*source, filtered, bitmapResampleFilter_);
      else
        Resample(PicturePart(*source, crop), filtered, bitmapResampleFilter_);
      if (filtered.PixelFormat() != pxpf24RGB) filtered.ConvertTo(pxpf24RGB);
      source = &filtered;
      crop = TRect{0, 0, filtered.Width(), filtered.Height()};
    }
    // Each destination pixel takes one pixel of the shown part: the offset
    // into the frame times part size over frame size, in 16.16 fixed point,
    // truncated.
    const int64_t stepX = (int64_t{crop.Width()} << 16) / dw;
    const int64_t stepY = (int64_t{crop.Height()} << 16) / dh;
    for (int x = clip.Left; x < clip.Right; ++x)
      columns[static_cast<size_t>(x - clip.Left)] =
          crop.Left + static_cast<int>(std::min<int64_t>(((int64_t{x} - frame.X1) * stepX) >> 16, crop.Width() - 1));
    for (int y = clip.Top; y < clip.Bottom; ++y)
      rows[static_cast<size_t>(y - clip.Top)] =
          crop.Top + static_cast<int>(std::min<int64_t>(((int64_t{y} - frame.Y1) * stepY) >> 16, crop.Height() - 1));
  }
  const TPxBitmap* sourceAlpha = source->AlphaChannelOrNull();
  if (sourceAlpha != nullptr && sourceAlpha->Full()) sourceAlpha = nullptr;

  TPxBitmap* layerAlpha = intoLayer ? &target.AlphaChannel() : nullptr;
  // Rows are independent of one another: a large frame is drawn in bands
  // side by side.
  RunInBands(clip.Height(), BandsFor(int64_t{clip.Width()} * clip.Height()), [&](int firstBandRow, int endBandRow) {
    for (int y = clip.Top + firstBandRow; y < clip.Top + endBandRow; ++y) {
      const int sy = rows[static_cast<size_t>(y - clip.Top)];
      const auto* src = reinterpret_cast<const TRGB*>(source->Scanline(sy));
      const uint8_t* a = sourceAlpha != nullptr ? sourceAlpha->Scanline(sy) : nullptr;
      auto* dst = reinterpret_cast<TRGB*>(target.Scanline(y)) + clip.Left;
      if (intoLayer) {
        uint8_t* da = layerAlpha->Scanline(y) + clip.Left;
        for (int i = 0; i < clip.Width(); ++i) {
          const int sx = columns[static_cast<size_t>(i)];
          dst[i] = src[sx];
          da[i] = static_cast<uint8_t>(a != nullptr ? std::min<int>(opacity, a[sx]) : opacity);
        }
      } else if (a == nullptr && opacity == 255) {
        for (int i = 0; i < clip.Width(); ++i) dst[i] = src[columns[static_cast<size_t>(i)]];
      } else {
        for (int i = 0; i < clip.Width(); ++i) {
          const int sx = columns[static_cast<size_t>(i)];
          const int w = a != nullptr ? std::min<int>(opacity, a[sx]) : opacity;
          dst[i].b = BlendChannel(dst[i].b, src[sx].b, w);
          dst[i].g = BlendChannel(dst[i].g, src[sx].g, w);
          dst[i].r = BlendChannel(dst[i].r, src[sx].r, w);
        }
      }
    }
  });
}

// --- curves ------------------------------------------------------------------------

void TPxVectView::DrawCurve(TDrawPass& pass, TPxVObject& object, const TPxVFrame& frame, TPxCanvas& canvas) {
  const TPxVFrame& ref = object.CurveReferenceBox;
  if (object.CurvePoints.empty() || (ref.X1 == ref.X2 && ref.Y1 == ref.Y2)) return;
  const TPxVFrame& page = object.Frame;
  const long double sx =
      ref.X2 != ref.X1 ? static_cast<long double>(int64_t{page.X2} - page.X1) / (int64_t{ref.X2} - ref.X1) : 1.0L;
  const long double sy =
      ref.Y2 != ref.Y1 ? static_cast<long double>(int64_t{page.Y2} - page.Y1) / (int64_t{ref.Y2} - ref.Y1) : 1.0L;
  std::vector<TPoint>& points = object.CurveScreenPoints;
  const size_t count = object.CurvePoints.size();
  if (points.capacity() < count) points.reserve(2 * count);
  points.clear();
  for (const TPoint& p : object.CurvePoints) {
    const int32_t x = Saturate(page.X1 + Round((int64_t{p.X} - ref.X1) * sx));
    const int32_t y = Saturate(page.Y1 + Round((int64_t{p.Y} - ref.Y1) * sy));
    points.push_back(DestinationPoint(pass, x, y));
  }
  canvas.Polyline(points);
  Grow(object.DrawnBounds, TPoint{frame.X1, frame.Y1});
  Grow(object.DrawnBounds, TPoint{frame.X2, frame.Y2});
}

}  // namespace quill
