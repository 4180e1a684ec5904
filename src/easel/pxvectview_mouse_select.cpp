// TPxVectView: picking objects. The distance of a page point to each kind of
// object, the search for the nearest object, and the select tool's clicks,
// Shift-clicks, double-clicks and rubber band.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "common/numbers.h"
#include "easel/pxvectview.h"

namespace quill {

namespace {

// Distance from p to the segment a-b (to the nearer end when the
// perpendicular foot lies outside it).
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  const double vx = bx - ax, vy = by - ay;
  const double length2 = vx * vx + vy * vy;
  // A zero-length segment gives t = 0, so the distance is to a alone. Example: a = (0,0), b =
  // (10,0), p = (15,3): t = 150 / 100 = 1.5, clamped to 1, so the distance is to b, hypot(5, 3) ≈
  // 5.83.
  double t = length2 > 0 ? ((px - ax) * vx + (py - ay) * vy) / length2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(px - (ax + t * vx), py - (ay + t * vy));
}

double PolylineDistance(double px, double py, const std::vector<TPoint>& points, bool closed) {
  // An empty list answers 1e9, far beyond the body tolerance.
  if (points.empty()) return 1e9;
  // Starting from the first point covers a single point: open, it has no segment (n - 1 = 0), so
  // its own distance is the result.
  double best = std::hypot(px - points[0].X, py - points[0].Y);
  const size_t n = points.size();
  const size_t segments = closed ? n : n - 1;
  for (size_t i = 0; i < segments; ++i) {
    const TPoint& a = points[i];
    // When closed, the modulo makes the last segment run from points[n-1] back to points[0].
    const TPoint& b = points[(i + 1) % n];
    best = std::min(best, SegmentDistance(px, py, a.X, a.Y, b.X, b.Y));
  }
  return best;
}

double OutlineDistance(double px, double py, double x1, double y1, double x2, double y2) {
  // The nearest of the rectangle's four sides, corners taken as given.
  return std::min({SegmentDistance(px, py, x1, y1, x2, y1), SegmentDistance(px, py, x2, y1, x2, y2),
                   SegmentDistance(px, py, x2, y2, x1, y2), SegmentDistance(px, py, x1, y2, x1, y1)});
}

// A box outline of pen width w counts from every offset k of -(w div 2) ..
// w div 2, the whole frame shifted by k; filled, its inside is at 0.
double BoxDistance(int px, int py, const TPxVFrame& frame, int penWidth, bool filled) {
  // Pen width 5 gives half 2 and five frames, k = -2 .. 2; width 0 or 1 gives the single frame at
  // k = 0.
  const int half = std::max(penWidth, 1) / 2;
  double best = 1e18;
  for (int k = -half; k <= half; ++k) {
    const TPxVFrame f = Normalized(TPxVFrame{frame.X1 + k, frame.Y1 + k, frame.X2 + k, frame.Y2 + k});
    // Normalized first, so the inside test holds with swapped corners too.
    if (filled && px >= f.X1 && px <= f.X2 && py >= f.Y1 && py <= f.Y2) return 0;
    best = std::min(best, OutlineDistance(px, py, f.X1, f.Y1, f.X2, f.Y2));
  }
  return best;
}

// The ellipse approximated by points on it, its half-axes enlarged by every
// offset k as for the box: spokes from the centre when filled, the polygon
// through the points when not.
double EllipseDistance(int px, int py, const TPxVFrame& frame, int penWidth, bool filled) {
  const TPxVFrame f = Normalized(frame);
  // Centre in double, so an odd span keeps its half pixel.
  const double cx = (static_cast<double>(f.X1) + f.X2) / 2, cy = (static_cast<double>(f.Y1) + f.Y2) / 2;
  const int half = std::max(penWidth, 1) / 2;
  double best = 1e18;
  std::vector<TPoint> points;
  for (int k = -half; k <= half; ++k) {
    const double a = (static_cast<double>(f.X2) - f.X1) / 2 + k, b = (static_cast<double>(f.Y2) - f.Y1) / 2 + k;
    // About one point per pixel of the circumference of a circle with the smaller half-axis, an
    // eighth of that when unfilled. Example: a 100 by 60 unfilled frame at k = 0 has a = 50, b =
    // 30, 2π·30 ≈ 188.5, so 188, then 188 / 8 = 23 points.
    int64_t n = Trunc(2 * std::numbers::pi * std::min(a, b));
    if (!filled) n /= 8;
    n = std::clamp<int64_t>(n, 2, 1 << 16);
    points.clear();
    for (int64_t i = 0; i < n; ++i) {
      const double t = 2 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(n);
      points.push_back(TPoint{static_cast<int>(std::lround(cx + a * std::cos(t))),
                              static_cast<int>(std::lround(cy + b * std::sin(t)))});
    }
    if (filled) {
      // Filled: a point inside lies near some spoke from the centre, so its distance is small but
      // not always 0.
      for (const TPoint& p : points) best = std::min(best, SegmentDistance(px, py, cx, cy, p.X, p.Y));
    } else {
      best = std::min(best, PolylineDistance(px, py, points, true));
    }
  }
  return best;
}

}  // namespace

// Negative means no answer (no object, or kind pxvkNone); FindObjectAt skips such objects.
// Distances are in page pixels against the stored Frame.
double TPxVectView::ObjectDistance(int hobj, int x, int y) const {
  const TPxVObject* object = Object(hobj);
  if (object == nullptr) return -1;
  const TPxVFrame& f = object->Frame;
  const int w = object->PenWidth;
  const bool filled = object->BrushStyle != bsClear;
  switch (object->Kind) {
    case pxvkLine: {
      constexpr int64_t kFar = 45000;
      const auto far = [](int64_t a, int64_t b) { return std::abs(a - b) > kFar; };
      // A coordinate gap above 45000, between the ends or between the point and an end, answers
      // 1000000 without the segment computation.
      if (far(f.X1, f.X2) || far(f.Y1, f.Y2) || far(x, f.X1) || far(y, f.Y1) || far(x, f.X2) || far(y, f.Y2))
        return 1000000;
      double d = SegmentDistance(x, y, f.X1, f.Y1, f.X2, f.Y2);
      // A thick line hits within half its pen: with width 4, a point 5 pixels from the centre line
      // is at 3.
      if (w > 1) d = std::max(d - w / 2.0, 0.0);
      return d;
    }
    case pxvkBox:
      return BoxDistance(x, y, f, w, filled);
    case pxvkEllipse:
      return EllipseDistance(x, y, f, w, filled);
    case pxvkText:
      // Text counts as a filled box with pen 1, whatever its own pen and brush.
      return BoxDistance(x, y, f, 1, true);
    case pxvkPicture: {
      const double d = BoxDistance(x, y, f, 1, true);
      const TPxBitmap* picture = ObjBitmap(hobj);
      if (d != 0 || picture == nullptr || !picture->HasAlphaChannel() || picture->IsEmpty()) return d;
      // A transparent pixel of the picture is no hit.
      const TPxVFrame n = Normalized(f);
      // The +1 counts both edge pixels. The clamp keeps the sampled column in range: x = 99 in a
      // 100 wide frame over a 50 wide picture gives 49.5, whose rounding may reach 50.
      const double fw = static_cast<double>(n.X2) - n.X1 + 1, fh = static_cast<double>(n.Y2) - n.Y1 + 1;
      const int sx = std::clamp(static_cast<int>(Round((x - n.X1) * picture->Width() / fw)), 0, picture->Width() - 1);
      const int sy = std::clamp(static_cast<int>(Round((y - n.Y1) * picture->Height() / fh)), 0, picture->Height() - 1);
      return picture->AlphaChannelOrNull()->Scanline(sy)[sx] == 0 ? 1000 : 0;
    }
    case pxvkCurve: {
      if (object->CurvePoints.empty()) return 1e9;
      const TPxVFrame& r = object->CurveReferenceBox;
      // The points are scaled from the box they were recorded in to the current frame: reference
      // 0..10 and frame 0..20 give sx = 2, so a point at 5 lands on 10. A zero span keeps scale 1;
      // swapped corners give a negative scale and a mirrored curve.
      const double sx = r.X2 != r.X1 ? (static_cast<double>(f.X2) - f.X1) / (static_cast<double>(r.X2) - r.X1) : 1.0;
      const double sy = r.Y2 != r.Y1 ? (static_cast<double>(f.Y2) - f.Y1) / (static_cast<double>(r.Y2) - r.Y1) : 1.0;
      std::vector<TPoint> points;
      points.reserve(object->CurvePoints.size());
      for (const TPoint& p : object->CurvePoints)
        points.push_back(TPoint{static_cast<int>(f.X1 + Round((p.X - r.X1) * sx)),
                                static_cast<int>(f.Y1 + Round((p.Y - r.Y1) * sy))});
      // Open: no segment joins the last point to the first.
      double d = PolylineDistance(x, y, points, false);
      if (w > 1) d = std::max(d - w / 2.0, 0.0);
      return d;
    }
    case pxvkNone:
      break;
  }
  return -1;
}

TPxObjectHit TPxVectView::FindObjectAt(int x, int y, bool selectableOnly) const {
  TPxObjectHit best;
  const TRect shown = VisibleBitmapRect();
  // From the end of zOrder_, so the topmost objects are tried first.
  for (auto it = zOrder_.rbegin(); it != zOrder_.rend(); ++it) {
    const TPxVObject& object = *slots_[*it];
    if ((object.Style & pxvsVisible) == 0) continue;
    if (selectableOnly && (object.Style & pxvsSelectable) == 0) continue;
    const TPxVFrame v = Normalized(ViewFrame(object));
    // Objects whose view frame lies wholly outside the shown area cannot be hit.
    if (v.X2 < shown.Left || v.X1 >= shown.Right || v.Y2 < shown.Top || v.Y1 >= shown.Bottom) continue;
    const double d = ObjectDistance(*it, x, y);
    if (d < 0) continue;
    // A negative maxSelectionDistance_ sets no limit, so the nearest visible object is found
    // however far.
    if (maxSelectionDistance_ >= 0 && d > maxSelectionDistance_) continue;
    // Strictly nearer only: of equally near objects the topmost stays.
    if (best.Handle < 0 || d < best.Distance) best = TPxObjectHit{*it, d};
  }
  return best;
}

// --- the select tool -------------------------------------------------------------

void TPxVectView::ClickSelection(TShiftState shift, bool atMouseDown) {
  const bool shiftHeld = (shift & ssShift) != 0;
  const TPoint page = PagePoint(current_);
  const int h = FindObjectAt(page.X, page.Y, true).Handle;
  // A miss clears the selection unless Shift is held.
  if (h < 0) {
    if (!shiftHeld) DeselectAllObjects();
    return;
  }
  const bool selected = IsSelectedObject(h);
  if (selected && atMouseDown && selectOnMouseDown_) {
    // Keep the selection for a drag; the release decides.
    selectOnMouseUp_ = true;
    return;
  }
  // Shift adds the object; a plain click makes it the only one selected.
  if (!selected) {
    if (!shiftHeld) DeselectAllObjects();
    SelectObject(h);
    if (OnUserSelectObject) OnUserSelectObject(this, h);
  } else if (shiftHeld) {
    // The handler hears of it while the object is still selected.
    if (OnUserDeselectObject) OnUserDeselectObject(this, h);
    DeselectObject(h);
  } else {
    // The loop runs over a copy, so a handler that changes selection_ does not disturb it.
    const std::vector<int> others = selection_;
    for (const int o : others)
      if (o != h && OnUserDeselectObject) OnUserDeselectObject(this, o);
    DeselectAllObjects();
    SelectObject(h);
  }
}

void TPxVectView::BeginSelectClick(TShiftState shift, int x, int y) {
  selectOnMouseUp_ = false;
  current_ = TPoint{x, y};
  TPxGripHit hit = GripAt(x, y);
  // Selecting at the press lets the same press start a body drag of what it just selected.
  if ((hit.Grip == pxgNone || hit.Grip == pxgBody) && selectOnMouseDown_) {
    ClickSelection(shift, true);
    // The selection may have changed, so the grips are read again.
    hit = GripAt(x, y);
  }
  grip_ = hit.Grip;
  rubberBand_ = grip_ == pxgNone && rubberBandSelection_;
  // SavedFrame is the start frame that ResizeByGrip reads its proportions from.
  if (grip_ != pxgNone)
    for (const int h : selection_) slots_[h]->SavedFrame = slots_[h]->Frame;
}

void TPxVectView::SelectDoubleClick(int x, int y) {
  grip_ = pxgNone;
  rubberBand_ = false;
  const TPoint page = PagePoint(TPoint{x, y});
  const TPxObjectHit hit = FindObjectAt(page.X, page.Y, true);
  if (hit.Handle < 0) return;
  const int h = hit.Handle;
  if (OnObjectDblClick) OnObjectDblClick(this, h);
  // Checked after the handler, which may remove the object; only a text object hit inside its box
  // opens the editor.
  if (SlotOf(h) != h || slots_[h]->Kind != pxvkText || ObjectDistance(h, page.X, page.Y) != 0) return;
  const bool wasSelected = IsSelectedObject(h);
  const std::vector<int> others = selection_;
  for (const int o : others)
    if (o != h && OnUserDeselectObject) OnUserDeselectObject(this, o);
  // Set directly so the select event is raised once for the whole change.
  selection_.assign(1, h);
  RaiseSelectObject();
  if (!wasSelected && OnUserSelectObject) OnUserSelectObject(this, h);
  StartTextEdit(h);
}

void TPxVectView::MoveRubberBand(TShiftState shift, int x, int y) {
  HideXor();
  current_ = ClampToShown(x, y);
  const TPoint down = MouseDownPoint();
  // Without Shift each move starts over, so shrinking the band drops objects again.
  if ((shift & ssShift) == 0) DeselectAllObjects();
  const TPoint a = PagePoint(down), b = PagePoint(current_);
  const TPxVFrame band = Normalized(TPxVFrame{a.X, a.Y, b.X, b.Y});
  for (const int h : zOrder_) {
    const TPxVObject& object = *slots_[h];
    if ((object.Style & pxvsSelectable) == 0 || IsSelectedObject(h)) continue;
    const TPxVFrame f = Normalized(object.Frame);
    // Only objects wholly inside are taken: with a band of 0..100, an object spanning 50..120
    // stays unselected.
    if (f.X1 >= band.X1 && f.X2 <= band.X2 && f.Y1 >= band.Y1 && f.Y2 <= band.Y2) selection_.push_back(h);
  }
  RaiseSelectObject();
  Invalidate();  // the grips
  ShowXor(TXorShape{xkRectangle, down, current_});
}

}  // namespace quill
