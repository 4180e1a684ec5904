/*
 * Implements the pixel canvas: a process-wide switch and user count decide whether smoothing is
 * available, and the pen and brush copy each change into the plain canvas pen or brush and, while
 * smoothing, into a library pen or brush. The canvas sends each shape to the smoothing graphics
 * when it holds one, or else to the plain canvas. Members are built in declaration order, so
 * `smoothing_` is settled before `pen_` and `brush_` are built, and those two make library objects
 * only when it is true. The canvas keeps its own pen position, because smoothed lines do not move
 * the plain canvas pen.
 */
#include "easel/pxcanvas.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "platform/gui/syscolors.h"
#include "system/errors.h"

namespace quill {

// --- the library ------------------------------------------------------------

namespace {
int libraryUsers = 0;
bool libraryEnabled = true;
}  // namespace

void TPxCanvasLibrary::AddUser() { ++libraryUsers; }
void TPxCanvasLibrary::RemoveUser() {
  // An unmatched removal leaves the count at zero instead of making it negative.
  if (libraryUsers > 0) --libraryUsers;
}
int TPxCanvasLibrary::UseCount() { return libraryUsers; }
bool TPxCanvasLibrary::Enabled() { return libraryEnabled; }
void TPxCanvasLibrary::SetEnabled(bool on) { libraryEnabled = on; }
// Needs both the switch and at least one user; a lone switch-on with no live view still draws
// plain.
bool TPxCanvasLibrary::Available() { return libraryEnabled && libraryUsers > 0; }

// System colours are resolved first. For example, red 0x12, green 0x34, blue 0x56 with alpha 255
// gives 0xFF123456.
uint32_t ArgbColor(TColor color, uint8_t alpha) {
  const TColor rgb = ColorToRGB(color);
  return static_cast<uint32_t>(alpha) << 24 | static_cast<uint32_t>(RedOf(rgb)) << 16 |
         static_cast<uint32_t>(GreenOf(rgb)) << 8 | BlueOf(rgb);
}

namespace {

int ClampAlpha(int alpha) { return std::clamp(alpha, 0, 255); }

TGraphicsDash DashOf(TPenStyle style) {
  switch (style) {
    case psDash: return gdDash;
    case psDot: return gdDot;
    case psDashDot: return gdDashDot;
    case psDashDotDot: return gdDashDotDot;
    default: return gdSolid;  // solid, clear (made invisible) and inside-frame
  }
}

// The plain pen's whole width; widths beyond int range are held at its ends.
int PlainWidth(double width) {
  // NaN gives 0. The clamp bounds are int's ends as doubles, so the cast is defined. Finite widths
  // are truncated, so 3.7 becomes 3.
  if (std::isnan(width)) return 0;
  return static_cast<int>(std::clamp(width, -2147483648.0, 2147483647.0));
}

}  // namespace

// --- pen --------------------------------------------------------------------

TPxPen::TPxPen(TPlatformCanvas& canvas, bool smoothing)
    : canvas_(canvas), color_(canvas.Pen().Color), width_(canvas.Pen().Width), style_(canvas.Pen().Style) {
  // Without smoothing there is no library pen, so GraphicsPen must not be called.
  if (!smoothing) return;
  graphics_ = CreateGraphicsPen(0, width_);
  if (!graphics_) throw EQuillError("Cannot create TPxPen. GdipCreatePen1 failed.");
  // The pen is created with colour 0, and the real colour is set here so that alpha and a clear
  // style are applied the same way as in the setters.
  UpdateGraphicsColor();
  graphics_->Dash = DashOf(style_);
  graphics_->Join = join_;
}

void TPxPen::UpdateGraphicsColor() {
  if (!graphics_) return;
  // A clear pen stays in the smoothing pen as an invisible solid one.
  graphics_->Argb = ArgbColor(color_, style_ == psClear ? 0 : static_cast<uint8_t>(alpha_));
}

void TPxPen::SetColor(TColor color) {
  color_ = color;
  canvas_.Pen().Color = color;
  UpdateGraphicsColor();
}

void TPxPen::SetAlpha(int alpha) {
  // Out-of-range values are held at the ends: 300 becomes 255 and −5 becomes 0.
  alpha_ = ClampAlpha(alpha);
  UpdateGraphicsColor();
}

void TPxPen::SetWidth(double width) {
  width_ = width;
  canvas_.Pen().Width = PlainWidth(width);
  // The plain pen always takes the new width; the smoothing pen takes only finite, non-negative
  // widths and otherwise keeps its old one.
  if (graphics_ && std::isfinite(width) && width >= 0) graphics_->Width = width;
}

void TPxPen::SetStyle(TPenStyle style) {
  style_ = style;
  canvas_.Pen().Style = style;
  if (!graphics_) return;
  graphics_->Dash = DashOf(style);
  // The colour is reapplied because switching to or from a clear style changes the alpha the
  // smoothing pen uses.
  UpdateGraphicsColor();
}

void TPxPen::SetLineJoin(TPxLineJoin join) {
  join_ = join;
  // The join is stored even when drawing plain, so LineJoin reports it either way.
  if (graphics_) graphics_->Join = join;
}

// --- brush ------------------------------------------------------------------

namespace {
// Between hatch lines: transparent black.
constexpr uint32_t kHatchBackground = 0;
}  // namespace

TPxBrush::TPxBrush(TPlatformCanvas& canvas, bool smoothing)
    : canvas_(canvas), smoothing_(smoothing), color_(canvas.Brush().Color), style_(canvas.Brush().Style) {
  MakeGraphicsBrush();
}

void TPxBrush::MakeGraphicsBrush() {
  // Each call replaces the library brush, so the colour, alpha and style changes all go through
  // here.
  if (!smoothing_) return;
  const uint32_t argb = ArgbColor(color_, static_cast<uint8_t>(alpha_));
  if (style_ == bsSolid) {
    graphics_ = CreateSolidFill(argb);
  } else if (style_ == bsClear) {
    // Masking keeps red, green and blue but sets alpha to 0, so the fill is invisible.
    graphics_ = CreateSolidFill(argb & 0x00FFFFFF);
  } else {
    // The hatch kind is the style's offset from bsHorizontal. Only this branch checks for a failed
    // creation and throws.
    graphics_ = CreateHatchBrush(style_ - bsHorizontal, argb, kHatchBackground);
    if (!graphics_) throw EQuillError("Cannot create TPxBrush. GdipCreateHatchBrush failed.");
  }
}

void TPxBrush::SetColor(TColor color) {
  color_ = color;
  canvas_.Brush().Color = color;
  MakeGraphicsBrush();
}

void TPxBrush::SetAlpha(int alpha) {
  alpha_ = ClampAlpha(alpha);
  MakeGraphicsBrush();
}

void TPxBrush::SetStyle(TBrushStyle style) {
  style_ = style;
  canvas_.Brush().Style = style;
  MakeGraphicsBrush();
}

// --- canvas -----------------------------------------------------------------

TPxCanvas::TPxCanvas(TPlatformCanvas& canvas, bool useLibrary, bool antialias)
    : canvas_(canvas),
      smoothing_(useLibrary && TPxCanvasLibrary::Available()),
      pen_(canvas, smoothing_),
      brush_(canvas, smoothing_) {
  // Plain drawing leaves `graphics_` null, which UsesLibrary and every shape method test.
  if (!smoothing_) return;
  graphics_ = TPlatformGraphics::Create(canvas);
  if (!graphics_) throw EQuillError("Cannot create TPxCanvas. GdipCreateFromHDC failed.");
  graphics_->SetAntialias(antialias);
}

TPxCanvas::~TPxCanvas() = default;

namespace {

// A frame as the smoothing library takes it: normalised, then (left, top,
// width − 1, height − 1), in doubles so that no extent overflows. None for
// an empty frame.
struct TSmoothRect {
  double X, Y, W, H;
};

std::optional<TSmoothRect> SmoothRect(int left, int top, int right, int bottom) {
  const double l = std::min(left, right), t = std::min(top, bottom);
  const double r = std::max(left, right), b = std::max(top, bottom);
  if (r <= l || b <= t) return std::nullopt;
  // For example, (10, 20, 4, 8) is normalised to l = 4, t = 8, r = 10, b = 20 and gives {4, 8, 5,
  // 11}. A frame with equal left and right, or equal top and bottom, gives none.
  return TSmoothRect{l, t, r - l - 1, b - t - 1};
}

}  // namespace

void TPxCanvas::MoveTo(int x, int y) {
  penPos_ = TPoint{x, y};
  // When smoothing, only `penPos_` moves; the next LineTo starts from it.
  if (!graphics_) canvas_.MoveTo(x, y);
}

void TPxCanvas::LineTo(int x, int y) {
  // A smoothed line runs from the stored position; either way the position then becomes the end
  // point.
  if (graphics_)
    graphics_->DrawLine(pen_.GraphicsPen(), penPos_.X, penPos_.Y, x, y);
  else
    canvas_.LineTo(x, y);
  penPos_ = TPoint{x, y};
}

void TPxCanvas::Line(int x1, int y1, int x2, int y2) {
  if (graphics_) {
    graphics_->DrawLine(pen_.GraphicsPen(), x1, y1, x2, y2);
    return;
  }
  // A closed two-point figure: the way back draws the end the line leaves out.
  const std::array<TPoint, 2> ends{TPoint{x1, y1}, TPoint{x2, y2}};
  canvas_.Polygon(ends);
}

void TPxCanvas::FillRect(const TRect& rect) {
  if (!graphics_) {
    canvas_.FillRect(rect);
    return;
  }
  // An empty or zero-sized frame fills nothing on the smoothed path.
  if (const auto r = SmoothRect(rect.Left, rect.Top, rect.Right, rect.Bottom))
    graphics_->FillRectangle(brush_.GraphicsBrush(), r->X, r->Y, r->W, r->H);
}

void TPxCanvas::Rectangle(int left, int top, int right, int bottom) {
  if (!graphics_) {
    canvas_.Rectangle(left, top, right, bottom);
    return;
  }
  const auto r = SmoothRect(left, top, right, bottom);
  if (!r) return;
  // The fill goes first so that the outline is drawn over its edge.
  graphics_->FillRectangle(brush_.GraphicsBrush(), r->X, r->Y, r->W, r->H);
  graphics_->DrawRectangle(pen_.GraphicsPen(), r->X, r->Y, r->W, r->H);
}

void TPxCanvas::Ellipse(int left, int top, int right, int bottom) {
  if (!graphics_) {
    canvas_.Ellipse(left, top, right, bottom);
    return;
  }
  // Normalised like the plain canvas does, so both paths draw the same
  // ellipse for a frame given in either order.
  const auto r = SmoothRect(left, top, right, bottom);
  if (!r) return;
  graphics_->FillEllipse(brush_.GraphicsBrush(), r->X, r->Y, r->W, r->H);
  graphics_->DrawEllipse(pen_.GraphicsPen(), r->X, r->Y, r->W, r->H);
}

void TPxCanvas::Polygon(std::span<const TPoint> points) {
  if (!graphics_) {
    canvas_.Polygon(points);
    return;
  }
  graphics_->DrawPolygon(pen_.GraphicsPen(), points);
  graphics_->FillPolygon(brush_.GraphicsBrush(), points);
}

void TPxCanvas::Polyline(std::span<const TPoint> points) {
  if (graphics_)
    graphics_->DrawLines(pen_.GraphicsPen(), points);
  else
    canvas_.Polyline(points);
}

void TPxCanvas::RoundRect(int left, int top, int right, int bottom, int cornerWidth, int cornerHeight) {
  if (!graphics_) {
    canvas_.RoundRect(left, top, right, bottom, cornerWidth, cornerHeight);
    return;
  }
  const auto r = SmoothRect(left, top, right, bottom);
  if (!r) return;
  const double x = r->X, y = r->Y, w = r->W, h = r->H;
  // Corner sizes use their absolute value, capped at the frame's extent. For example, a
  // cornerWidth of −30 with w = 19 gives 19, so the two arcs of an edge never overlap.
  const double cw = std::min(std::abs(double(cornerWidth)), w);
  const double ch = std::min(std::abs(double(cornerHeight)), h);
  // Clockwise from the top-left corner: each arc a quarter of the corner
  // ellipse, the straight edges joining them.
  const std::array<TGraphicsArc, 4> corners{
      TGraphicsArc{x, y, cw, ch, 180, 90},
      TGraphicsArc{x + w - cw, y, cw, ch, 270, 90},
      TGraphicsArc{x + w - cw, y + h - ch, cw, ch, 0, 90},
      TGraphicsArc{x, y + h - ch, cw, ch, 90, 90},
  };
  // The fill comes before the outline, as in Rectangle and Ellipse.
  graphics_->FillClosedArcs(brush_.GraphicsBrush(), corners);
  graphics_->DrawClosedArcs(pen_.GraphicsPen(), corners);
}

}  // namespace quill
