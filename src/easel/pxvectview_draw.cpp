// TPxVectView: drawing the objects over the page. One pass draws every object
// bottom to top, each either straight onto the destination through the
// antialiased canvas, or first into the layer (colour plane plus alpha plane)
// that is then given its soft shadow and composited. After the objects the
// compose step draws the grips of the selected objects.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/numbers.h"
#include "common/pxresample.h"
#include "common/pxsoftshadow.h"
#include "easel/pxvectview.h"
#include "easel/pxvectview_draw_internal.h"
#include "platform/gui/rasterworker.h"
#include "platform/gui/syscolors.h"

namespace quill {

using drawing::Grow;
using drawing::kNoBounds;
using drawing::Saturate;
using drawing::Widen;

// --- geometry of one pass ----------------------------------------------------

TPoint TPxVectView::DestinationPoint(const TDrawPass& pass, int32_t x, int32_t y) const {
  if (pass.Page) return TPoint{Saturate(int64_t{x} * pass.Scale), Saturate(int64_t{y} * pass.Scale)};
  if (pass.Logical) return TPoint{BitmapToScreenX(x), BitmapToScreenY(y)};
  return TPoint{BitmapToDeviceX(x), BitmapToDeviceY(y)};
}

TPxVFrame TPxVectView::DestinationFrame(const TDrawPass& pass, const TPxVObject& object) const {
  TPxVFrame page = object.Frame;
  if (object.Kind != pxvkPicture) {
    const TPoint a = DestinationPoint(pass, page.X1, page.Y1);
    const TPoint b = DestinationPoint(pass, page.X2, page.Y2);
    return TPxVFrame{a.X, a.Y, b.X, b.Y};
  }
  // A zoomed picture ends where its next page pixel would start, so it
  // covers whole destination pixels.
  page = Normalized(page);
  const TPoint a = DestinationPoint(pass, page.X1, page.Y1);
  const TPoint b = DestinationPoint(pass, page.X2, page.Y2);
  const int32_t nextX = Saturate(int64_t{page.X2} + 1), nextY = Saturate(int64_t{page.Y2} + 1);
  const TPoint next = DestinationPoint(pass, nextX, nextY);
  return TPxVFrame{a.X, a.Y, pass.Zx != 1 ? Saturate(int64_t{next.X} - 1) : b.X,
                   pass.Zy != 1 ? Saturate(int64_t{next.Y} - 1) : b.Y};
}

TPxVFrame TPxVectView::ViewFrame(const TPxVObject& object) const {
  TDrawPass pass;
  pass.Logical = true;
  pass.Zx = ZoomFactorX();
  pass.Zy = ZoomFactorY();
  return DestinationFrame(pass, object);
}

// --- passes --------------------------------------------------------------------

void TPxVectView::DrawObjectsTo(TPxBitmap& destination, TPxDrawCoords coords, bool antialias, int hobj) {
  if (hobj != kAllObjects) {
    hobj = SlotOf(hobj);
    if (hobj < 0) return;
  }
  if (destination.IsEmpty()) return;
  if (coords == pxdcView) {
    // Pens, shadows and text grow with the screen's density as they do with
    // the zoom: the same picture as at ratio 1, drawn with more pixels.
    TDrawPass pass;
    pass.Destination = &destination;
    pass.Smooth = antialias && !dragPreview_;
    pass.Preview = dragPreview_;
    pass.Zx = DeviceZoomFactorX();
    pass.Zy = DeviceZoomFactorY();
    pass.ShadowScale = DevicePixelRatio();
    pass.ScaledPictures = &smoothPictures_;
    DrawPass(pass, hobj);
    // Smoothly scaled pictures that a whole redraw did not show are let go.
    if (hobj == kAllObjects) smoothPictures_.Sweep();
    return;
  }

  DrawPageObjects(destination, hobj, antialias, antialias && !TPxCanvasLibrary::Available());
}

void TPxVectView::DrawPageObjects(TPxBitmap& destination, int hobj, bool smooth, bool supersample) {
  // At page resolution the low-quality drawing of a drag never applies.
  struct TPreviewSuspension {
    bool& flag;
    bool saved;
    ~TPreviewSuspension() { flag = saved; }
  } suspension{dragPreview_, dragPreview_};
  dragPreview_ = false;

  TPxBitmap working;
  const bool converted = destination.PixelFormat() != pxpf24RGB;
  if (converted) {
    working.Assign(destination);
    working.RemoveAlphaChannel();
    working.ConvertTo(pxpf24RGB);
  }
  TPxBitmap& target = converted ? working : destination;
  // Pictures scaled to the page serve this pass only (an object through the
  // layer draws its picture twice); the screen's copies stay for the screen.
  TPxSmoothPictures pagePictures;
  TDrawPass pass;
  pass.Destination = &target;
  pass.Page = true;
  pass.ScaledPictures = &pagePictures;
  if (supersample) {
    // Without a smoothing backend the plain canvas draws every object at
    // twice the size into the layer, and each is shrunk to half with box
    // filtering when it is composited: the averaging smooths the edges.
    pass.Scale = 2;
    pass.ShadowScale = 2;
    pass.Supersampled = true;
    pass.Zx = pass.Zy = 2.0;
  } else {
    pass.Smooth = smooth;
  }
  DrawPass(pass, hobj);
  if (converted) {
    working.ConvertTo(destination.PixelFormat());
    destination.Palette() = working.Palette();
    const size_t rowBytes = std::min(working.RowLength(), destination.RowLength());
    for (int y = 0; y < destination.Height(); ++y)
      std::memcpy(destination.Scanline(y), working.Scanline(y), rowBytes);
  }
}

void TPxVectView::DrawPass(TDrawPass& pass, int hobj) {
  if (hobj != kAllObjects) {
    DrawObject(pass, hobj);
    return;
  }
  // A copy: a drawing event may change the z-order.
  const std::vector<int> order = zOrder_;
  for (const int handle : order)
    if (SlotOf(handle) == handle) DrawObject(pass, handle);
}

void TPxVectView::DrawObject(TDrawPass& pass, int hobj) {
  TPxVObject* object = Object(hobj);
  if (object == nullptr || (object->Style & pxvsVisible) == 0) return;
  if (!pass.Page) {
    const TPxVFrame f = Normalized(DestinationFrame(pass, *object));
    const TRect shown = DeviceVisibleBitmapRect();
    if (f.X2 < shown.Left || f.X1 >= shown.Right || f.Y2 < shown.Top || f.Y1 >= shown.Bottom) return;
  }
  if (object->Highlight) object->PenWidth = 1;
  // On screen the in-place editor shows the text of the object it has open.
  if (!pass.Page && object->Kind == pxvkText && hobj == edited_) return;

  object->DrawnBounds = kNoBounds;
  const bool highlightBox = object->Kind == pxvkBox && object->Highlight;
  const bool direct = pass.Preview || (!pass.Supersampled && !object->SoftShadow.Enabled() && !highlightBox &&
                                       !(object->Kind == pxvkText && object->Transparency < 255));
  if (direct)
    DrawKind(pass, hobj, *object, *pass.Destination, false);
  else
    DrawObjectThroughLayer(pass, hobj, *object);
}

// --- the layer -------------------------------------------------------------------

namespace {

// Composites `rect` of the layer onto the same rectangle of `dest`, each pixel
// blended by its alpha.
void CompositeLayer(const TPxBitmap& layer, const TRect& rect, TPxBitmap& dest) {
  const TPxBitmap& alpha = *layer.AlphaChannelOrNull();
  for (int y = rect.Top; y < rect.Bottom; ++y) {
    const uint8_t* s = layer.Scanline(y) + static_cast<size_t>(rect.Left) * 3;
    const uint8_t* a = alpha.Scanline(y) + rect.Left;
    uint8_t* d = dest.Scanline(y) + static_cast<size_t>(rect.Left) * 3;
    for (int x = 0; x < rect.Width(); ++x, s += 3, d += 3) {
      const int w = a[x];
      if (w == 0) continue;
      d[0] = BlendChannel(d[0], s[0], w);
      d[1] = BlendChannel(d[1], s[1], w);
      d[2] = BlendChannel(d[2], s[2], w);
    }
  }
}

// Composites `rect` (even edges) of a layer twice the size of `dest` onto
// `dest`: each 2 × 2 block becomes one pixel with the mean alpha and the
// colour averaged by alpha, then blended like CompositeLayer.
void CompositeLayerHalf(const TPxBitmap& layer, const TRect& rect, TPxBitmap& dest) {
  const TPxBitmap& alpha = *layer.AlphaChannelOrNull();
  const TRect target = Intersect(TRect{0, 0, dest.Width(), dest.Height()},
                                 TRect{rect.Left / 2, rect.Top / 2, rect.Right / 2, rect.Bottom / 2});
  for (int y = target.Top; y < target.Bottom; ++y) {
    const uint8_t* s0 = layer.Scanline(2 * y);
    const uint8_t* s1 = layer.Scanline(2 * y + 1);
    const uint8_t* a0 = alpha.Scanline(2 * y);
    const uint8_t* a1 = alpha.Scanline(2 * y + 1);
    uint8_t* d = dest.Scanline(y);
    for (int x = target.Left; x < target.Right; ++x) {
      const int c0 = 2 * x, c1 = 2 * x + 1;
      const int w00 = a0[c0], w01 = a0[c1], w10 = a1[c0], w11 = a1[c1];
      const int sum = w00 + w01 + w10 + w11;
      if (sum == 0) continue;
      const int w = (sum + 2) >> 2;
      uint8_t* p = d + static_cast<size_t>(x) * 3;
      for (int ch = 0; ch < 3; ++ch) {
        const int mean = (w00 * s0[c0 * 3 + ch] + w01 * s0[c1 * 3 + ch] + w10 * s1[c0 * 3 + ch] +
                          w11 * s1[c1 * 3 + ch] + sum / 2) /
                         sum;
        p[ch] = BlendChannel(p[ch], static_cast<uint8_t>(mean), w);
      }
    }
  }
}

// The rectangle grown outward to even edges, for the supersampled layer.
TRect EvenOutward(const TRect& r) {
  return TRect{r.Left & ~1, r.Top & ~1, r.Right + (r.Right & 1), r.Bottom + (r.Bottom & 1)};
}

void FillColour(TPxBitmap& bitmap, const TRect& rect, TRGB colour) {
  for (int y = rect.Top; y < rect.Bottom; ++y) {
    auto* p = reinterpret_cast<TRGB*>(bitmap.Scanline(y)) + rect.Left;
    std::fill(p, p + rect.Width(), colour);
  }
}

void FillGrey(TPxBitmap& bitmap, const TRect& rect, uint8_t level) {
  for (int y = rect.Top; y < rect.Bottom; ++y)
    std::memset(bitmap.Scanline(y) + rect.Left, level, static_cast<size_t>(rect.Width()));
}

}  // namespace

void TPxVectView::DrawObjectThroughLayer(TDrawPass& pass, int hobj, TPxVObject& object) {
  TPxBitmap& dest = *pass.Destination;
  const int s = pass.Scale;
  const int width = Saturate(int64_t{dest.Width()} * s), height = Saturate(int64_t{dest.Height()} * s);
  if (layer_.Width() != width || layer_.Height() != height || layer_.PixelFormat() != pxpf24RGB)
    layer_.Allocate(width, height, pxpf24RGB);
  TPxBitmap& alpha = layer_.AlphaChannel();
  alpha.SetFull(false);
  const TRect whole{0, 0, width, height};

  // The settings of the shadow in layer pixels: doubled when supersampled,
  // times the device pixel ratio on screen.
  const TPxVSoftShadow shadow = ScaledShadow(object.SoftShadow, pass.ShadowScale);
  const int margin = shadow.Enabled() ? SoftShadowMargin(shadow) : 0;

  // What drawing can touch, and what the shadow can reach beyond it: the
  // layer is prepared there only, not over its whole size.
  const TPxVFrame frame = Normalized(DestinationFrame(pass, object));
  const int penWidth = ScaledPenWidth(pass, object);
  const TRect frameRect{frame.X1, frame.Y1, Saturate(int64_t{frame.X2} + 1), Saturate(int64_t{frame.Y2} + 1)};
  TRect drawRect = Intersect(whole, Widen(frameRect, int64_t{penWidth} + 2));
  if (drawRect.IsEmpty()) return;
  TRect workRect = Intersect(whole, Widen(drawRect, margin));
  if (s == 2) {
    drawRect = Intersect(whole, EvenOutward(drawRect));
    workRect = Intersect(whole, EvenOutward(workRect));
  }
  FillColour(layer_, drawRect, ToRGB(ColorToRGB(object.PenColor)));
  FillGrey(alpha, workRect, 0);

  if (object.Kind == pxvkBox && object.Highlight) {
    // The highlighter works on what lies under it.
    const TRect under = Intersect(whole, frameRect);
    for (int y = under.Top; y < under.Bottom; ++y)
      for (int x = under.Left; x < under.Right; ++x)
        std::memcpy(layer_.Scanline(y) + static_cast<size_t>(x) * 3, dest.Scanline(y / s) + static_cast<size_t>(x / s) * 3,
                    3);
  }

  // The colour plane; a picture writes its alpha along with its pixels.
  DrawKind(pass, hobj, object, layer_, false);
  if (object.DrawnBounds.IsEmpty()) return;
  if (object.Kind != pxvkPicture || pictures_.Picture(object.Picture) == nullptr)
    DrawKind(pass, hobj, object, alpha, true);

  TRect rect = Intersect(whole, Widen(object.DrawnBounds, penWidth));
  if (shadow.Enabled() && !rect.IsEmpty()) {
    const int m = ApplySoftShadow(layer_, rect, shadow);
    rect = Intersect(whole, Widen(rect, m));
  }
  rect = Intersect(rect, workRect);
  if (rect.IsEmpty()) return;
  if (s == 1)
    CompositeLayer(layer_, rect, dest);
  else
    CompositeLayerHalf(layer_, Intersect(workRect, EvenOutward(rect)), dest);
}

int TPxVectView::ScaledPenWidth(const TDrawPass& pass, const TPxVObject& object) const {
  if (!zoomObjectsWidth_) return object.PenWidth;
  const long double scaled = static_cast<long double>(std::min(pass.Zx, pass.Zy)) * object.PenWidth;
  return Saturate(static_cast<int64_t>(std::ceil(std::clamp(std::max(scaled, 1.0L), 1.0L, 2147483647.0L))));
}

// --- grips ----------------------------------------------------------------------

void TPxVectView::SetObjGripShape(TPxGripShape shape) {
  gripShape_ = shape;
  Redraw();
}

// Grips are drawn in device pixels around the device position of each grip
// point: their size and pen grow with the screen's density, so they cover
// the same logical area as the grip hit test.
void TPxVectView::DrawGrips(TPxBitmap& target) {
  if (selection_.empty()) return;
  const TDeviceScale& device = Device();
  TDrawPass pass;
  pass.Destination = &target;
  pass.Zx = DeviceZoomFactorX();
  pass.Zy = DeviceZoomFactorY();
  const TRect shown = DeviceVisibleBitmapRect();

  TPlatformCanvas plain(target);
  TPxCanvas canvas(plain, true, true);
  canvas.Pen().SetColor(clBlack);
  canvas.Pen().SetWidth(device.Length(1));
  canvas.Pen().SetStyle(psSolid);
  canvas.Pen().SetAlpha(180);
  canvas.Brush().SetColor(0x00BAFFFF);
  canvas.Brush().SetStyle(bsSolid);
  canvas.Brush().SetAlpha(180);
  const TPxBitmap& image = DeviceGripImage();
  const int h = device.Length(gripSize_);

  for (const int hobj : selection_) {
    const TPxVObject* object = Object(hobj);
    // A picture in crop mode shows the mode's frame instead.
    if (object == nullptr || (object->Style & pxvsSelectable) == 0 || hobj == CropModeObject()) continue;
    const TPxVFrame f = GripFrame(pass, *object);
    const TPxVFrame n = Normalized(f);
    if (n.X2 < shown.Left || n.X1 >= shown.Right || n.Y2 < shown.Top || n.Y1 >= shown.Bottom) continue;
    std::vector<TPoint> points;
    if (object->Kind == pxvkLine) {
      points = {TPoint{f.X1, f.Y1}, TPoint{f.X2, f.Y2}};
    } else {
      const int mx = Saturate((int64_t{f.X1} + f.X2) / 2), my = Saturate((int64_t{f.Y1} + f.Y2) / 2);
      points = {TPoint{f.X1, f.Y1}, TPoint{mx, f.Y1}, TPoint{f.X2, f.Y1}, TPoint{f.X2, my},
                TPoint{f.X2, f.Y2}, TPoint{mx, f.Y2}, TPoint{f.X1, f.Y2}, TPoint{f.X1, my}};
    }
    for (const TPoint& p : points) {
      if (!image.IsEmpty()) {
        image.DrawTo(target, p.X - image.Width() / 2, p.Y - image.Height() / 2);
        continue;
      }
      if (gripShape_ == pxgsSquare)
        canvas.Rectangle(p.X - h, p.Y - h, p.X + h + 1, p.Y + h + 1);
      else
        canvas.Ellipse(p.X - h, p.Y - h, p.X + h + 1, p.Y + h + 1);
    }
  }
}

// The grip picture at the BackBuffer's density: the picture itself at ratio
// 1, else a copy enlarged by the ratio, made once per picture and ratio.
const TPxBitmap& TPxVectView::DeviceGripImage() {
  const TDeviceScale& device = Device();
  if (gripImage_.IsEmpty() || device.IsIdentity()) return gripImage_;
  const int w = device.Length(gripImage_.Width()), h = device.Length(gripImage_.Height());
  if (deviceGripImage_.Width() != w || deviceGripImage_.Height() != h) {
    deviceGripImage_.Allocate(w, h, gripImage_.PixelFormat());
    Resample(gripImage_, deviceGripImage_, rfTriangle);
  }
  return deviceGripImage_;
}

int TPxVectView::ObjGripSize() const {
  if (gripImage_.IsEmpty()) return gripSize_;
  return std::max(gripImage_.Width(), gripImage_.Height()) / 2;
}

// --- compose step and the drag preview --------------------------------------------

void TPxVectView::Compose(TPxBitmap& target) {
  StartDragPreviewIfButtonDown();
  TPxImageView::Compose(target);
  if (zOrder_.empty()) return;
  const auto drawObjects = [&] { DrawObjectsTo(target, pxdcView, objAntialias_); };
  // Faster on a raster worker thread (see there), unless the application
  // watches the objects being drawn: its handlers run on this thread.
  if (OnBeforeDrawObject || OnAfterDrawObject)
    drawObjects();
  else
    platform::PaintOnRasterWorker(drawObjects);
  DrawGrips(target);
  DrawCropFrame(target);
}

namespace {
TMouseButton PrimaryButton(const IControlHost& host) { return host.ButtonsSwapped() ? mbRight : mbLeft; }
}  // namespace

void TPxVectView::StartDragPreviewIfButtonDown() {
  IControlHost* host = Host();
  if (host == nullptr || dragPreviewTimer_ || !host->IsButtonDown(PrimaryButton(*host))) return;
  dragPreview_ = true;
  dragPreviewTimer_ = true;
  host->StartTimer(kDragPreviewTimer, 50);
}

void TPxVectView::TimerTick(int id) {
  if (id != kDragPreviewTimer) {
    TPxImageView::TimerTick(id);
    return;
  }
  IControlHost* host = Host();
  if (host != nullptr && host->IsButtonDown(PrimaryButton(*host))) return;
  if (host != nullptr) host->StopTimer(kDragPreviewTimer);
  dragPreviewTimer_ = false;
  dragPreview_ = false;
  Redraw();
}

}  // namespace quill
