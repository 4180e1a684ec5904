/*
 * Plays metafile drawing calls onto a TMetafileCanvas while keeping a device-context state in dc_:
 * mapping mode, window and viewport, world transform, pen, brush, font, current point and text
 * settings. Each call maps its logical coordinates through ToPixels, which composes world, page
 * and frame transforms and recomputes only when xformValid_ is false; every setter calls
 * Invalidate after a change. SaveDC and RestoreDC keep saved_ and the canvas's own save stack in
 * step. Between BeginPath and a path-consuming call, shapes are appended to path_ instead of
 * drawn. TMfPlayBudget limits a play by record count and by a deadline that grows with file size.
 */
#include "imageformats/metafileplayer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "imageformats/bmp.h"
#include "imageformats/decoding.h"

namespace quill {

// The allowance is two seconds plus one millisecond per hundred bytes of file, so a 1,000,000-byte
// file gets 2000 + 10000 = 12000 ms. The clock is injected, and the deadline is fixed here from
// its first reading.
TMfPlayBudget::TMfPlayBudget(uint64_t fileBytes, std::function<TClock::time_point()> now) : now_(std::move(now)) {
  const auto allowed = std::chrono::milliseconds(2000) + std::chrono::milliseconds(fileBytes * 1000 / 100000);
  deadline_ = now_() + allowed;
}

// Call once before each record. The count keeps rising after the limit is passed, so once this
// returns false it stays false for the record limit. Reaching the deadline also ends the play.
bool TMfPlayBudget::Next() { return ++records_ <= kMaxRecords && now_() < deadline_; }

namespace {

constexpr double kPi = std::numbers::pi;
// Saved states beyond this depth are not kept (a SaveDC loop must not grow
// without end); their RestoreDC finds nothing.
constexpr size_t kMaxSavedStates = 4096;
// Longer texts are cut (a record can claim millions of characters, each
// drawn on its own when advances are given), as are regions of more
// rectangles, which clip to their bounds instead.
constexpr size_t kMaxTextLength = 8192;
constexpr size_t kMaxRegionRects = 4096;
// Pen style bits.
constexpr uint32_t PS_STYLE_MASK = 0x0F, PS_NULL = 5, PS_ENDCAP_MASK = 0xF00, PS_ENDCAP_SQUARE = 0x100,
                   PS_ENDCAP_FLAT = 0x200, PS_JOIN_MASK = 0xF000, PS_JOIN_BEVEL = 0x1000, PS_JOIN_MITER = 0x2000;

// Used on a matrix row to get the length that a unit step along that axis takes in pixels.
double Hypot(double a, double b) { return std::sqrt(a * a + b * b); }

}  // namespace

// Composes so that this transform acts first and n second, with points as row vectors (x' = x·M11
// + y·M21 + Dx). Example: this scales by 2 and n moves by Dx = 5, so x = 1 becomes 2 and then 7.
// The result has r.M11 = 2 and r.Dx = 0·2 + 5 = 5.
TMfXform TMfXform::Then(const TMfXform& n) const {
  TMfXform r;
  r.M11 = M11 * n.M11 + M12 * n.M21;
  r.M12 = M11 * n.M12 + M12 * n.M22;
  r.M21 = M21 * n.M11 + M22 * n.M21;
  r.M22 = M21 * n.M12 + M22 * n.M22;
  r.Dx = Dx * n.M11 + Dy * n.M21 + n.Dx;
  r.Dy = Dx * n.M12 + Dy * n.M22 + n.Dy;
  return r;
}

// Divisions by extents and denominators can produce infinities or NaN, and this lets callers
// reject such a matrix before it is stored or used.
bool TMfXform::IsFinite() const {
  return std::isfinite(M11) && std::isfinite(M12) && std::isfinite(M21) && std::isfinite(M22) && std::isfinite(Dx) &&
         std::isfinite(Dy);
}

// A non-positive device resolution falls back to 300 dots per inch, about 11.81 units per
// millimetre, matching kMetafileDpi. frame_ is applied last to every mapped point.
TMfPlayer::TMfPlayer(TMetafileCanvas& canvas, const TMfXform& frame, double deviceUnitsPerMm)
    : canvas_(canvas), frame_(frame), unitsPerMm_(deviceUnitsPerMm > 0 ? deviceUnitsPerMm : 300 / 25.4) {}

// --- state --------------------------------------------------------------------

void TMfPlayer::SetMapMode(int mode) {
  // A mode outside the range leaves the current mode and the cached transform as they were.
  if (mode < MM_TEXT || mode > MM_ANISOTROPIC) return;
  dc_.MapMode = mode;
  Invalidate();
}

void TMfPlayer::SetWindowOrg(double x, double y) {
  dc_.WinOrgX = x, dc_.WinOrgY = y;
  Invalidate();
}

void TMfPlayer::SetWindowExt(double x, double y) {
  if (x == 0 || y == 0) return;  // refused, as a zero extent would
  dc_.WinExtX = x, dc_.WinExtY = y;
  Invalidate();
}

void TMfPlayer::SetViewportOrg(double x, double y) {
  dc_.VpOrgX = x, dc_.VpOrgY = y;
  Invalidate();
}

void TMfPlayer::SetViewportExt(double x, double y) {
  // A zero viewport extent would make the page scale zero and collapse the whole picture, so it is
  // refused like a zero window extent.
  if (x == 0 || y == 0) return;
  dc_.VpExtX = x, dc_.VpExtY = y;
  Invalidate();
}

// Offsets go through the setters so the cached transform is invalidated the same way.
void TMfPlayer::OffsetWindowOrg(double dx, double dy) { SetWindowOrg(dc_.WinOrgX + dx, dc_.WinOrgY + dy); }
void TMfPlayer::OffsetViewportOrg(double dx, double dy) { SetViewportOrg(dc_.VpOrgX + dx, dc_.VpOrgY + dy); }

// New extent = old × num / denom; for example, 1000 × 1 / 2 gives 500. A zero denominator is
// ignored. A zero numerator yields a zero extent, which the setter then refuses.
void TMfPlayer::ScaleWindowExt(double xNum, double xDenom, double yNum, double yDenom) {
  if (xDenom == 0 || yDenom == 0) return;
  SetWindowExt(dc_.WinExtX * xNum / xDenom, dc_.WinExtY * yNum / yDenom);
}

void TMfPlayer::ScaleViewportExt(double xNum, double xDenom, double yNum, double yDenom) {
  if (xDenom == 0 || yDenom == 0) return;
  SetViewportExt(dc_.VpExtX * xNum / xDenom, dc_.VpExtY * yNum / yDenom);
}

// Mode 1 resets to identity and 4 replaces the transform. Mode 2 applies the given transform
// before the current world, and mode 3 after it. Any other mode, or a result that is non-finite or
// has a zero determinant, keeps the old world transform.
void TMfPlayer::ModifyWorldTransform(const TMfXform& xform, uint32_t mode) {
  TMfXform next = dc_.World;
  switch (mode) {
    case 1: next = TMfXform{}; break;
    case 2: next = xform.Then(dc_.World); break;
    case 3: next = dc_.World.Then(xform); break;
    case 4: next = xform; break;
    default: return;
  }
  // A transform that cannot be inverted is refused.
  if (!next.IsFinite() || next.Determinant() == 0) return;
  dc_.World = next;
  Invalidate();
}

void TMfPlayer::SaveDC() {
  // Past the limit neither stack grows, so a later RestoreDC cannot pop a canvas state that was
  // never saved.
  if (saved_.size() >= kMaxSavedStates) return;
  saved_.push_back(dc_);
  canvas_.Save();
}

// Examples with three saved states: relative −1 pops one; relative 2 gives pops = 3 − 2 + 1 = 2,
// leaving state 1. Relative 0 gives pops = 4, which exceeds the stack and is ignored. Each pop
// also restores the canvas, undoing clipping changes made since that save.
void TMfPlayer::RestoreDC(int32_t relative) {
  // Negative: that many states back; positive: the state of that number.
  int64_t pops = relative < 0 ? -static_cast<int64_t>(relative)
                              : static_cast<int64_t>(saved_.size()) - static_cast<int64_t>(relative) + 1;
  if (pops <= 0 || pops > static_cast<int64_t>(saved_.size())) return;
  for (; pops > 0; --pops) {
    dc_ = saved_.back();
    saved_.pop_back();
    canvas_.Restore();
  }
  Invalidate();
}

// Metric and English modes scale by unitsPerMm_ and negate y, because y grows upwards in those
// modes. At 300 dpi, MM_LOMETRIC gives sx ≈ 1.181 pixels per 0.1 mm. Isotropic example: viewport
// 1000×500 over window 100×100 gives 10 and 5, and both become 5. In every mode, logical point
// WinOrg maps to VpOrg; with WinOrgX = 100, sx = 2 and VpOrgX = 0, Dx is −200.
const TMfXform& TMfPlayer::ToPixels() {
  if (xformValid_) return xform_;
  TMfXform page;
  double sx = 1, sy = 1;
  switch (dc_.MapMode) {
    case MM_LOMETRIC: sx = unitsPerMm_ / 10, sy = -sx; break;
    case MM_HIMETRIC: sx = unitsPerMm_ / 100, sy = -sx; break;
    case MM_LOENGLISH: sx = unitsPerMm_ * 0.254, sy = -sx; break;
    case MM_HIENGLISH: sx = unitsPerMm_ * 0.0254, sy = -sx; break;
    case MM_TWIPS: sx = unitsPerMm_ * 25.4 / 1440, sy = -sx; break;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC:
      sx = dc_.VpExtX / dc_.WinExtX;
      sy = dc_.VpExtY / dc_.WinExtY;
      if (dc_.MapMode == MM_ISOTROPIC) {
        // The same scale both ways: the smaller one, each keeping its sign.
        const double s = std::min(std::abs(sx), std::abs(sy));
        sx = std::copysign(s, sx);
        sy = std::copysign(s, sy);
      }
      break;
    default: break;
  }
  page.M11 = sx;
  page.M22 = sy;
  page.Dx = dc_.VpOrgX - dc_.WinOrgX * sx;
  page.Dy = dc_.VpOrgY - dc_.WinOrgY * sy;
  xform_ = dc_.World.Then(page).Then(frame_);
  // A non-finite composite becomes the all-zero matrix, so every point maps to the origin instead
  // of carrying NaN into the canvas.
  if (!xform_.IsFinite()) xform_ = TMfXform{0, 0, 0, 0, 0, 0};
  xformValid_ = true;
  return xform_;
}

// --- objects --------------------------------------------------------------------

bool TMfPlayer::SetObject(uint32_t index, const TMfObject& object) {
  // Returns false for an index at or past kMaxObjects so the caller can tell the object was
  // dropped; otherwise the table grows to fit the index.
  if (index >= kMaxObjects) return false;
  if (index >= objects_.size()) objects_.resize(index + 1);
  objects_[index] = object;
  return true;
}

// Returns the lowest index below both limits whose slot is empty or past the table's end, or −1
// when none is. Example: with three slots and slot 1 empty it returns 1; with all three filled and
// limit above 3 it returns 3.
int64_t TMfPlayer::FreeSlot(uint32_t limit) const {
  limit = std::min(limit, kMaxObjects);
  for (uint32_t i = 0; i < limit; ++i)
    if (i >= objects_.size() || objects_[i].Kind == TMfObject::okNone) return i;
  return -1;
}

void TMfPlayer::SelectObject(uint32_t index) {
  // The high bit marks a stock object, whose number is the index with that bit cleared.
  if (index & 0x80000000u) {
    SelectStockObject(index & 0x7FFFFFFFu);
    return;
  }
  // An index past the table, an empty slot or any other kind of object leaves the selection
  // unchanged.
  if (index >= objects_.size()) return;
  const TMfObject& o = objects_[index];
  switch (o.Kind) {
    case TMfObject::okPen: dc_.Pen = o.Pen; break;
    case TMfObject::okBrush: dc_.Brush = o.Brush; break;
    case TMfObject::okFont: dc_.Font = o.Font; break;
    default: break;
  }
}

// Numbers follow the GDI stock object indices: 0–4 solid brushes from white to black, 5 the hollow
// brush (style 1), 6–8 pens, and 10–17 fonts reset to the default log font. 9, 15 and anything
// above 17 are ignored.
void TMfPlayer::SelectStockObject(uint32_t stock) {
  switch (stock) {
    case 0: dc_.Brush = {0, clWhite, 0}; break;
    case 1: dc_.Brush = {0, RGBColor(192, 192, 192), 0}; break;
    case 2: dc_.Brush = {0, RGBColor(128, 128, 128), 0}; break;
    case 3: dc_.Brush = {0, RGBColor(64, 64, 64), 0}; break;
    case 4: dc_.Brush = {0, clBlack, 0}; break;
    case 5: dc_.Brush = {1, clWhite, 0}; break;
    case 6: dc_.Pen = {0, 0, clWhite, true}; break;
    case 7: dc_.Pen = {0, 0, clBlack, true}; break;
    case 8: dc_.Pen = {PS_NULL, 0, clBlack, true}; break;
    case 10: case 11: case 12: case 13: case 14: case 16: case 17: dc_.Font = TPxLogFont{}; break;
    default: break;
  }
}

// Emptying the slot lets FreeSlot hand it out again; an index past the table is ignored.
void TMfPlayer::DeleteObject(uint32_t index) {
  if (index < objects_.size()) objects_[index] = TMfObject{};
}

// --- drawing helpers ------------------------------------------------------------

bool TMfPlayer::PenVisible() const { return (dc_.Pen.Style & PS_STYLE_MASK) != PS_NULL; }
bool TMfPlayer::BrushVisible() const { return dc_.Brush.Style != 1; }

// Cosmetic pens and widths of 1 or less keep TMfStroke's default width. A wider geometric pen is
// scaled by √|det|, the mean scale of the transform; width 10 under a scale of 2 both ways gives
// 10·√4 = 20 pixels. Cap and join bits that are zero or unknown give round.
TMfStroke TMfPlayer::StrokeOf() {
  TMfStroke s;
  s.Color = dc_.Pen.Color;
  if (!dc_.Pen.Cosmetic && dc_.Pen.Width > 1) s.Width = dc_.Pen.Width * std::sqrt(std::abs(ToPixels().Determinant()));
  switch (dc_.Pen.Style & PS_STYLE_MASK) {
    case 1: s.Dash = mdDash; break;
    case 2: s.Dash = mdDot; break;
    case 3: s.Dash = mdDashDot; break;
    case 4: s.Dash = mdDashDotDot; break;
    default: break;
  }
  const uint32_t cap = dc_.Pen.Style & PS_ENDCAP_MASK, join = dc_.Pen.Style & PS_JOIN_MASK;
  s.Cap = cap == PS_ENDCAP_SQUARE ? mcSquare : cap == PS_ENDCAP_FLAT ? mcFlat : mcRound;
  s.Join = join == PS_JOIN_BEVEL ? mjBevel : join == PS_JOIN_MITER ? mjMiter : mjRound;
  return s;
}

TMfFill TMfPlayer::FillOf() const {
  TMfFill f;
  f.Color = dc_.Brush.Color;
  f.Winding = dc_.Winding;
  // Only style 2 with hatch 0–5 hatches; the gaps are filled with the background colour only in
  // opaque background mode. Every other brush fills with its plain colour.
  if (dc_.Brush.Style == 2 && dc_.Brush.Hatch <= 5) {
    f.Hatch = static_cast<int>(dc_.Brush.Hatch);
    if (dc_.BkOpaque) f.HatchBack = dc_.BkColor;
  }
  return f;
}

// Inside a path bracket a shape only extends path_ and is neither filled nor stroked. Outside one,
// a hollow brush or null pen turns off that part of the drawing.
void TMfPlayer::Emit(const TMfPath& path, bool fill, bool stroke) {
  if (inPath_) {
    path_.Append(path);
    return;
  }
  const TMfFill f = FillOf();
  const TMfStroke s = StrokeOf();
  canvas_.Draw(path, fill && BrushVisible() ? &f : nullptr, stroke && PenVisible() ? &s : nullptr);
}

// Control points are computed in logical space and then mapped, so a rotated or skewed transform
// bends the ellipse correctly. With move false the start is joined by a line to the previous
// figure.
void TMfPlayer::AppendArc(TMfPath& path, double cx, double cy, double rx, double ry, double start, double sweep,
                          bool move) {
  const TMfXform& m = ToPixels();
  auto at = [&](double t) { return TMfPoint{cx + rx * std::cos(t), cy + ry * std::sin(t)}; };
  if (move)
    path.MoveTo(m.Map(at(start)));
  else
    path.LineTo(m.Map(at(start)));
  // Each piece covers at most a quarter turn; the 1e-9 keeps an exact quarter from becoming two
  // pieces through rounding. A full turn gives four pieces of π/2 with k ≈ 0.5523. Sweeps beyond a
  // turn still use four longer pieces.
  const int pieces = std::clamp(static_cast<int>(std::ceil(std::abs(sweep) / (kPi / 2) - 1e-9)), 1, 4);
  const double step = sweep / pieces;
  const double k = 4.0 / 3.0 * std::tan(step / 4);
  double t = start;
  for (int i = 0; i < pieces; ++i, t += step) {
    const double t2 = t + step;
    const TMfPoint c1{cx + rx * (std::cos(t) - k * std::sin(t)), cy + ry * (std::sin(t) + k * std::cos(t))};
    const TMfPoint c2{cx + rx * (std::cos(t2) + k * std::sin(t2)), cy + ry * (std::sin(t2) - k * std::cos(t2))};
    path.CubicTo(m.Map(c1), m.Map(c2), m.Map(at(t2)));
  }
}

TMfPath TMfPlayer::RectPath(double left, double top, double right, double bottom) {
  TMfPath path;
  path.MoveTo(Px({left, top}));
  path.LineTo(Px({right, top}));
  path.LineTo(Px({right, bottom}));
  path.LineTo(Px({left, bottom}));
  path.Close();
  return path;
}

// --- drawing ----------------------------------------------------------------------

void TMfPlayer::MoveTo(TMfPoint p) {
  dc_.Current = p;
  // Inside a bracket this starts a new figure at the point.
  if (inPath_) path_.MoveTo(Px(p));
}

void TMfPlayer::LineTo(TMfPoint p) {
  if (inPath_) {
    // A line into an empty path first needs a start, which is the current point.
    if (path_.Empty()) path_.MoveTo(Px(dc_.Current));
    path_.LineTo(Px(p));
  } else {
    TMfPath line;
    line.MoveTo(Px(dc_.Current));
    line.LineTo(Px(p));
    Emit(line, false, true);
  }
  dc_.Current = p;
}

void TMfPlayer::Polyline(std::span<const TMfPoint> points, bool fromCurrent) {
  if (points.empty()) return;
  // Drawing from the current point goes point by point through LineTo, so the current point
  // follows along and a path bracket is honoured. Otherwise the current point stays put and a
  // single point draws nothing.
  if (fromCurrent) {
    for (const TMfPoint& p : points) LineTo(p);
    return;
  }
  if (points.size() < 2) return;
  TMfPath path;
  path.MoveTo(Px(points[0]));
  for (size_t i = 1; i < points.size(); ++i) path.LineTo(Px(points[i]));
  Emit(path, false, true);
}

void TMfPlayer::Polygon(std::span<const TMfPoint> points) {
  const uint32_t count = static_cast<uint32_t>(points.size());
  PolyPolygon(points, std::span<const uint32_t>(&count, 1));
}

// All figures go into one path and are filled together under the winding rule. A count larger than
// the points left ends the loop: with 5 points and counts {3, 4} only the first figure is drawn.
// Figures of fewer than two points are skipped but still consume their points.
void TMfPlayer::PolyPolygon(std::span<const TMfPoint> points, std::span<const uint32_t> counts) {
  TMfPath path;
  size_t at = 0;
  for (uint32_t n : counts) {
    if (n > points.size() - at) break;
    if (n >= 2) {
      path.MoveTo(Px(points[at]));
      for (size_t i = 1; i < n; ++i) path.LineTo(Px(points[at + i]));
      path.Close();
    }
    at += n;
  }
  Emit(path, true, true);
}

void TMfPlayer::PolyPolyline(std::span<const TMfPoint> points, std::span<const uint32_t> counts) {
  size_t at = 0;
  for (uint32_t n : counts) {
    if (n > points.size() - at) break;
    // Each run is stroked as its own path.
    Polyline(points.subspan(at, n), false);
    at += n;
  }
}

// After the start, points come in threes (two controls and an end), and a trailing one or two
// points are ignored. When drawing from the current point, it is the start and it moves to each
// end. A non-empty path being built is continued without a new MoveTo.
void TMfPlayer::PolyBezier(std::span<const TMfPoint> points, bool fromCurrent) {
  // Inside a path the curves go straight into it, continuing its figure.
  TMfPath own;
  TMfPath& path = inPath_ ? path_ : own;
  size_t i = 0;
  if (fromCurrent) {
    if (!inPath_ || path_.Empty()) path.MoveTo(Px(dc_.Current));
  } else {
    if (points.empty()) return;
    path.MoveTo(Px(points[0]));
    i = 1;
  }
  for (; i + 3 <= points.size(); i += 3) {
    path.CubicTo(Px(points[i]), Px(points[i + 1]), Px(points[i + 2]));
    if (fromCurrent) dc_.Current = points[i + 2];
  }
  if (!inPath_) Emit(own, false, true);
}

void TMfPlayer::PolyDraw(std::span<const TMfPoint> points, std::span<const uint8_t> types) {
  TMfPath path;
  const size_t n = std::min(points.size(), types.size());
  path.MoveTo(Px(dc_.Current));
  for (size_t i = 0; i < n; ++i) {
    // Point types follow GDI: 6 moves, 2 draws a line, 4 starts a curve that takes this and the
    // next two points, and bit 1 closes the figure. Unknown types, and a curve with fewer than
    // three points left, are skipped without moving the current point.
    const uint8_t kind = types[i] & 6;
    if (kind == 6) {
      path.MoveTo(Px(points[i]));
    } else if (kind == 2) {
      path.LineTo(Px(points[i]));
    } else if (kind == 4 && i + 2 < n) {
      path.CubicTo(Px(points[i]), Px(points[i + 1]), Px(points[i + 2]));
      i += 2;
    } else {
      continue;
    }
    // After a curve, i points at its end point, which becomes the current point.
    dc_.Current = points[i];
    if (types[i] & 1) path.Close();
  }
  Emit(path, false, true);
}

void TMfPlayer::Rectangle(double left, double top, double right, double bottom) {
  Emit(RectPath(left, top, right, bottom), true, true);
}

// An explicit colour gives a plain solid fill that ignores the brush's hatch and fill rule.
// Without one, the current brush is used and a hollow brush draws nothing. The shape is never
// stroked and is ignored inside a path bracket.
void TMfPlayer::FillRectangle(double left, double top, double right, double bottom, std::optional<TColor> color) {
  if (inPath_) return;
  TMfFill f = FillOf();
  if (color) {
    f = TMfFill{};
    f.Color = *color;
  } else if (!BrushVisible()) {
    return;
  }
  canvas_.Draw(RectPath(left, top, right, bottom), &f, nullptr);
}

void TMfPlayer::RoundRect(double left, double top, double right, double bottom, double cornerW, double cornerH) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // Corner radii are half the corner size, capped at half of each side. A zero radius falls back
  // to a plain rectangle.
  const double rx = std::min(std::abs(cornerW) / 2, (right - left) / 2);
  const double ry = std::min(std::abs(cornerH) / 2, (bottom - top) / 2);
  if (rx <= 0 || ry <= 0) {
    Rectangle(left, top, right, bottom);
    return;
  }
  TMfPath path;
  // Four quarter arcs, starting at the top of the top-right corner, are joined by straight sides.
  AppendArc(path, right - rx, top + ry, rx, ry, -kPi / 2, kPi / 2, true);
  AppendArc(path, right - rx, bottom - ry, rx, ry, 0, kPi / 2, false);
  AppendArc(path, left + rx, bottom - ry, rx, ry, kPi / 2, kPi / 2, false);
  AppendArc(path, left + rx, top + ry, rx, ry, kPi, kPi / 2, false);
  path.Close();
  Emit(path, true, true);
}

void TMfPlayer::Ellipse(double left, double top, double right, double bottom) {
  TMfPath path;
  // A full turn starts at angle 0, the rightmost point.
  AppendArc(path, (left + right) / 2, (top + bottom) / 2, std::abs(right - left) / 2, std::abs(bottom - top) / 2, 0,
            2 * kPi, true);
  path.Close();
  Emit(path, true, true);
}

void TMfPlayer::Arc(double left, double top, double right, double bottom, TMfPoint start, TMfPoint end,
                    TMfArcKind kind) {
  const double cx = (left + right) / 2, cy = (top + bottom) / 2;
  const double rx = std::abs(right - left) / 2, ry = std::abs(bottom - top) / 2;
  if (rx <= 0 || ry <= 0) return;
  // The angles of the radials through the two points; the arc runs from
  // the first to the second, counter-clockwise on the page unless the arc
  // direction says otherwise (angles grow clockwise with y down).
  const double a0 = std::atan2((start.Y - cy) / ry, (start.X - cx) / rx);
  const double a1 = std::atan2((end.Y - cy) / ry, (end.X - cx) / rx);
  double sweep = a1 - a0;
  // Example: start at angle 0 and end at π/2 gives sweep π/2 when clockwise and π/2 − 2π = −3π/2
  // otherwise.
  if (dc_.Clockwise) {
    while (sweep <= 0) sweep += 2 * kPi;
  } else {
    while (sweep >= 0) sweep -= 2 * kPi;
  }
  TMfPath path;
  const bool to = kind == akArcTo;
  // A pie runs from the centre to the arc and back. An arc-to first draws a line from the current
  // point and then moves that point to the arc's end. A chord's closing line joins the arc's ends.
  // Only chords and pies are filled.
  if (kind == akPie) {
    path.MoveTo(Px({cx, cy}));
    AppendArc(path, cx, cy, rx, ry, a0, sweep, false);
  } else if (to) {
    path.MoveTo(Px(dc_.Current));
    AppendArc(path, cx, cy, rx, ry, a0, sweep, false);
    dc_.Current = {cx + rx * std::cos(a0 + sweep), cy + ry * std::sin(a0 + sweep)};
  } else {
    AppendArc(path, cx, cy, rx, ry, a0, sweep, true);
  }
  const bool closed = kind == akChord || kind == akPie;
  if (closed) path.Close();
  Emit(path, closed, true);
}

void TMfPlayer::AngleArc(TMfPoint centre, double radius, double startDeg, double sweepDeg) {
  if (!std::isfinite(startDeg) || !std::isfinite(sweepDeg) || radius <= 0) return;
  // Angles are counter-clockwise in degrees; sweeps beyond a turn are cut.
  const double sweep = std::clamp(sweepDeg, -360.0, 360.0) * kPi / 180;
  // Angles are negated because logical y grows downwards. Start 90° with sweep 90° runs from the
  // top of the circle to its left side, counter-clockwise on the page. A line joins the current
  // point to the arc's start.
  const double start = std::fmod(startDeg, 360.0) * kPi / 180;
  TMfPath path;
  path.MoveTo(Px(dc_.Current));
  AppendArc(path, centre.X, centre.Y, radius, radius, -start, -sweep, false);
  dc_.Current = {centre.X + radius * std::cos(-start - sweep), centre.Y + radius * std::sin(-start - sweep)};
  Emit(path, false, true);
}

void TMfPlayer::TextOut(TMfPoint reference, std::u16string text, std::span<const int32_t> dx, uint32_t options,
                        const double* rect) {
  // Text is ignored inside a path bracket.
  if (inPath_) return;
  constexpr uint32_t TA_UPDATECP = 1, TA_RIGHT = 2, TA_CENTER = 6, TA_BOTTOM = 8, TA_BASELINE = 24;
  constexpr uint32_t ETO_OPAQUE = 2, ETO_CLIPPED = 4;
  const TMfXform& m = ToPixels();
  // The scales are the lengths of the x and y rows of the transform; height follows y and width
  // follows x.
  const double scaleX = Hypot(m.M11, m.M12), scaleY = Hypot(m.M21, m.M22);
  const bool updateCp = dc_.TextAlign & TA_UPDATECP;
  if (updateCp) reference = dc_.Current;

  if (text.size() > kMaxTextLength) text.resize(kMaxTextLength);
  TMfText t;
  t.Text = std::move(text);
  t.Reference = m.Map(reference);
  t.Font = dc_.Font;
  // The height keeps its sign. A non-zero height that rounds to zero is kept at ±1 so it stays
  // non-zero. The width is clamped to zero or more.
  t.Font.Height = static_cast<int32_t>(std::clamp(std::round(dc_.Font.Height * scaleY), -65535.0, 65535.0));
  if (dc_.Font.Height != 0 && t.Font.Height == 0) t.Font.Height = dc_.Font.Height < 0 ? -1 : 1;
  t.Font.Width = static_cast<int32_t>(std::clamp(std::round(dc_.Font.Width * scaleX), 0.0, 65535.0));
  t.Color = dc_.TextColor;
  // TA_CENTER (6) contains TA_RIGHT's bit, and TA_BASELINE (24) contains TA_BOTTOM's, so the
  // fuller value is tested first.
  const uint32_t h = dc_.TextAlign & TA_CENTER;
  t.HAlign = h == TA_CENTER ? thCenter : h == TA_RIGHT ? thRight : thLeft;
  const uint32_t v = dc_.TextAlign & TA_BASELINE;
  t.VAlign = v == TA_BASELINE ? tvBaseline : v == TA_BOTTOM ? tvBottom : tvTop;
  double advance = 0;
  // Only as many advances as characters are used. Their logical sum is what moves the current
  // point, so text drawn without advances leaves it in place.
  for (size_t i = 0; i < dx.size() && i < t.Text.size(); ++i) {
    t.Advances.push_back(dx[i] * scaleX);
    advance += dx[i];
  }
  if (dc_.BkOpaque) t.Background = dc_.BkColor;
  // rect holds left, top, right, bottom in logical units. ETO_OPAQUE paints the box with the
  // background colour even in transparent mode.
  if (rect) {
    TMfPath area = RectPath(rect[0], rect[1], rect[2], rect[3]);
    if (options & ETO_OPAQUE) {
      t.OpaqueArea = area;
      t.Background = dc_.BkColor;
    }
    if (options & ETO_CLIPPED) t.ClipArea = area;
  }
  canvas_.DrawText(t);
  if (updateCp) dc_.Current.X += advance;
}

void TMfPlayer::StretchBitmap(const TPxBitmap& image, const TRect& source, double x, double y, double width,
                              double height) {
  if (inPath_) return;
  // Mapping three corners and passing the two edge vectors lets the transform rotate, skew or flip
  // the image.
  const TMfXform& m = ToPixels();
  const TMfPoint origin = m.Map({x, y});
  const TMfPoint right = m.Map({x + width, y});
  const TMfPoint down = m.Map({x, y + height});
  canvas_.DrawImage(image, source, origin, {right.X - origin.X, right.Y - origin.Y},
                    {down.X - origin.X, down.Y - origin.Y}, dc_.SmoothStretch);
}

// --- paths and clipping -----------------------------------------------------------

void TMfPlayer::BeginPath() {
  // Starting a bracket discards any path left unconsumed.
  path_.Clear();
  inPath_ = true;
}

void TMfPlayer::AbortPath() {
  path_.Clear();
  inPath_ = false;
}

void TMfPlayer::CloseFigure() {
  if (inPath_) path_.Close();
}

// The bracket ends and its path is dropped even when the brush is hollow and nothing is drawn;
// StrokePath and StrokeAndFillPath below do the same.
void TMfPlayer::FillPath() {
  inPath_ = false;
  const TMfFill f = FillOf();
  if (BrushVisible()) canvas_.Draw(path_, &f, nullptr);
  path_.Clear();
}

void TMfPlayer::StrokePath() {
  inPath_ = false;
  const TMfStroke s = StrokeOf();
  if (PenVisible()) canvas_.Draw(path_, nullptr, &s);
  path_.Clear();
}

void TMfPlayer::StrokeAndFillPath() {
  inPath_ = false;
  const TMfFill f = FillOf();
  const TMfStroke s = StrokeOf();
  canvas_.Draw(path_, BrushVisible() ? &f : nullptr, PenVisible() ? &s : nullptr);
  path_.Clear();
}

namespace {
// Modes follow the GDI region combine values, with 1 as AND; any other value also gives AND.
TMfClipMode ClipModeOf(uint32_t mode) {
  switch (mode) {
    case 2: return cmOr;
    case 3: return cmXor;
    case 4: return cmDiff;
    case 5: return cmCopy;
    default: return cmAnd;
  }
}
}  // namespace

// The bracket ends even for an invalid mode, which leaves path_ uncleared until the next
// BeginPath.
void TMfPlayer::SelectClipPath(uint32_t mode) {
  inPath_ = false;
  if (mode < 1 || mode > 5) return;
  canvas_.Clip(&path_, ClipModeOf(mode));
  path_.Clear();
}

void TMfPlayer::IntersectClipRect(double left, double top, double right, double bottom) {
  const TMfPath area = RectPath(left, top, right, bottom);
  canvas_.Clip(&area, cmAnd);
}

void TMfPlayer::ExcludeClipRect(double left, double top, double right, double bottom) {
  const TMfPath area = RectPath(left, top, right, bottom);
  canvas_.Clip(&area, cmDiff);
}

// Rectangles are quadruples in device units, mapped only by frame_ and not by the world or page
// transform. Fewer than four values is an empty region, which resets clipping for mode 5 and is
// otherwise ignored. A trailing partial quadruple is ignored.
void TMfPlayer::SelectClipRegion(std::span<const int32_t> rects, uint32_t mode) {
  if (mode < 1 || mode > 5) return;
  if (rects.size() < 4) {
    if (mode == 5) canvas_.ResetClip();
    return;
  }
  std::vector<int32_t> bounds;
  // Past the limit the region is replaced by one bounding rectangle; 5000 rectangles clip to their
  // bounds.
  if (rects.size() / 4 > kMaxRegionRects) {
    bounds = {rects[0], rects[1], rects[2], rects[3]};
    for (size_t i = 4; i + 4 <= rects.size(); i += 4) {
      bounds[0] = std::min(bounds[0], rects[i]), bounds[1] = std::min(bounds[1], rects[i + 1]);
      bounds[2] = std::max(bounds[2], rects[i + 2]), bounds[3] = std::max(bounds[3], rects[i + 3]);
    }
    rects = bounds;
  }
  TMfPath area;
  for (size_t i = 0; i + 4 <= rects.size(); i += 4) {
    const double l = rects[i], t = rects[i + 1], r = rects[i + 2], b = rects[i + 3];
    area.MoveTo(frame_.Map({l, t}));
    area.LineTo(frame_.Map({r, t}));
    area.LineTo(frame_.Map({r, b}));
    area.LineTo(frame_.Map({l, b}));
    area.Close();
  }
  canvas_.Clip(&area, ClipModeOf(mode));
}

// --- bitmaps and sizes ------------------------------------------------------------

bool DecodeDib(std::span<const uint8_t> dib, TPxBitmap& image) {
  // Twelve bytes is the smallest DIB header, so anything shorter is refused before the BMP reader
  // runs.
  if (dib.size() < 12) return false;
  TPxReadStream stream(dib);
  TIOParamsVals params;
  if (!ReadBmp(stream, image, params) || image.IsEmpty()) return false;
  image.RemoveAlphaChannel();
  return true;
}

TColor MeanColor(const TPxBitmap& image) {
  uint64_t r = 0, g = 0, b = 0;
  // Patterns are small; a large picture is sampled on a grid.
  const int stepX = std::max(1, image.Width() / 64), stepY = std::max(1, image.Height() / 64);
  uint64_t n = 0;
  for (int y = 0; y < image.Height(); y += stepY)
    for (int x = 0; x < image.Width(); x += stepX, ++n) {
      const TRGB p = image.PixelRGB(x, y);
      r += p.r, g += p.g, b += p.b;
    }
  if (n == 0) return RGBColor(128, 128, 128);
  return RGBColor(static_cast<uint8_t>(r / n), static_cast<uint8_t>(g / n), static_cast<uint8_t>(b / n));
}

// The longest side is first capped at 8000, then the scale shrinks further so the pixel count fits
// MaxImagePixels, and sides are rounded half up to at least 1. Example: 16000×4000 becomes
// 8000×2000 when the pixel limit allows. Afterwards the longer side is reduced one pixel at a time
// until the product fits.
void FitMetafileSize(double width, double height, int& outWidth, int& outHeight) {
  constexpr double kMaxSide = 8000;
  double scale = 1;
  if (width > kMaxSide || height > kMaxSide) scale = kMaxSide / std::max(width, height);
  const double pixels = width * scale * height * scale;
  const double limit = static_cast<double>(MaxImagePixels());
  if (pixels > limit) scale *= std::sqrt(limit / pixels);
  outWidth = std::max(1, static_cast<int>(std::floor(width * scale + 0.5)));
  outHeight = std::max(1, static_cast<int>(std::floor(height * scale + 0.5)));
  // Rounding up must not pass either bound.
  while (static_cast<uint64_t>(outWidth) * static_cast<uint64_t>(outHeight) > MaxImagePixels()) {
    if (outWidth >= outHeight) --outWidth; else --outHeight;
  }
  outWidth = std::min(outWidth, static_cast<int>(kMaxSide));
  outHeight = std::min(outHeight, static_cast<int>(kMaxSide));
}

}  // namespace quill
