// TPxVectView: the grips of the selected objects. Which grip lies under a
// point, the cursor that shows what dragging it would do, and the drag
// itself: moving by the body, resizing by a corner or an edge, keeping the
// proportions with Alt or ObjAspectRatio.
#include <algorithm>
#include <cstdlib>

#include "common/numbers.h"
#include "easel/pxcursors.h"
#include "easel/pxvectview.h"

namespace quill {

namespace {

// Page pixels within this distance of an object hit its body.
constexpr double kBodyTolerance = 1;

int CursorOfGrip(int grip) {
  switch (grip) {
    case 1:
    case 2:
      return crMove2;
    case 3:
      return crMove;
    case 4:
    case 5:
      return crMove1;
    case 6:
    case 7:
      return crMoveX;
    case 8:
    case 9:
      return crMoveY;
    default:
      return 0;
  }
}

int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// A line's grips are its two ends, and a curve is drawn mirrored when its
// corners are swapped; every other kind looks the same with its corners in
// either order, and its grips are those of the sorted frame.
bool ResizedThroughSortedFrame(const TPxVObject& object) {
  return object.Kind != pxvkLine && object.Kind != pxvkCurve;
}

}  // namespace

TPxVFrame TPxVectView::GripFrame(const TPxVObject& object) const {
  const TPxVFrame f = ViewFrame(object);
  return ResizedThroughSortedFrame(object) ? Normalized(f) : f;
}

TPxVFrame TPxVectView::GripFrame(const TDrawPass& pass, const TPxVObject& object) const {
  const TPxVFrame f = DestinationFrame(pass, object);
  return ResizedThroughSortedFrame(object) ? Normalized(f) : f;
}

void TPxVectView::SortFramesForResize() {
  // A quarter turn leaves a picture's or an ellipse's corners swapped; the
  // grips are read from the sorted frame, so the drag works on it too.
  for (const int h : selection_) {
    TPxVObject& object = *slots_[h];
    if (!ResizedThroughSortedFrame(object)) continue;
    object.Frame = Normalized(object.Frame);
    object.SavedFrame = Normalized(object.SavedFrame);
  }
}

TPxGripHit TPxVectView::GripAt(int x, int y) const {
  const TRect shown = VisibleBitmapRect();
  const int half = ObjGripSize();
  const auto on = [&](int cx, int cy) { return x >= cx - half && x < cx + half && y >= cy - half && y < cy + half; };
  const TPoint page = PagePoint(TPoint{x, y});
  for (int i = 0; i < SelObjectsCount(); ++i) {
    const int h = selection_[i];
    const TPxVObject& object = *slots_[h];
    const TPxVFrame f = GripFrame(object);
    const TPxVFrame n = Normalized(f);
    if (n.X2 < shown.Left || n.X1 >= shown.Right || n.Y2 < shown.Top || n.Y1 >= shown.Bottom) continue;
    int grip = pxgNone;
    if (on(f.X1, f.Y1)) {
      grip = 1;
    } else if (on(f.X2, f.Y2)) {
      grip = 2;
    } else {
      const double d = ObjectDistance(h, page.X, page.Y);
      if (d >= 0 && d < kBodyTolerance) grip = pxgBody;
    }
    if (object.Kind != pxvkLine) {
      const int mx = Clamp32((int64_t{f.X1} + f.X2) / 2), my = Clamp32((int64_t{f.Y1} + f.Y2) / 2);
      const TPoint edges[] = {{f.X2, f.Y1}, {f.X1, f.Y2}, {f.X1, my}, {f.X2, my}, {mx, f.Y1}, {mx, f.Y2}};
      for (int g = 0; g < 6; ++g)
        if (on(edges[g].X, edges[g].Y)) {
          grip = 4 + g;
          break;
        }
    }
    if (grip != pxgNone && (object.Style & pxvsSizeable) == 0) grip = pxgBody;
    if (grip != pxgNone) return TPxGripHit{i, grip};
  }
  return TPxGripHit{};
}

void TPxVectView::HoverMove(TShiftState shift, int x, int y) {
  if (creating_ == pxvkCurve) {
    // The segment the next click would add.
    TPoint p{x, y};
    if ((shift & ssCtrl) != 0) {
      const int dx = std::abs(curveLast_.X - p.X), dy = std::abs(curveLast_.Y - p.Y);
      const auto sign = [](int d) { return d < 0 ? -1 : 1; };
      if (dx + 30 < dy)
        p.X = curveLast_.X;
      else if (dy < dx - 30)
        p.Y = curveLast_.Y;
      else if (dx < dy)
        p.X = curveLast_.X + sign(p.X - curveLast_.X) * dy;
      else
        p.Y = curveLast_.Y + sign(p.Y - curveLast_.Y) * dx;
    }
    ShowXor(TXorShape{xkLine, curveLast_, p});
    return;
  }
  if (OnObjectOver) {
    const TPoint page = PagePoint(TPoint{x, y});
    const int h = FindObjectAt(page.X, page.Y, false).Handle;
    if (h >= 0) OnObjectOver(this, h);
  }
  if (interact_ == pxvSelectObjects) {
    const int grip = GripAt(x, y).Grip;
    if (grip != pxgNone)
      ShowCursor(CursorOfGrip(grip));
    else
      RestoreDefaultCursor();
  }
}

// --- dragging --------------------------------------------------------------------

void TPxVectView::ResizeByGrip(TPxVObject& object, int grip, int dx, int dy, bool keepAspect) {
  TPxVFrame& f = object.Frame;
  switch (grip) {
    case 1:
      f.X1 += dx, f.Y1 += dy;
      break;
    case 2:
      f.X2 += dx, f.Y2 += dy;
      break;
    case 4:
      f.X2 += dx, f.Y1 += dy;
      break;
    case 5:
      f.X1 += dx, f.Y2 += dy;
      break;
    case 6:
      f.X1 += dx;
      break;
    case 7:
      f.X2 += dx;
      break;
    case 8:
      f.Y1 += dy;
      break;
    case 9:
      f.Y2 += dy;
      break;
    default:
      return;
  }
  if (!keepAspect) return;
  // The proportions of the frame the drag started with.
  const int64_t w0 = int64_t{object.SavedFrame.X2} - object.SavedFrame.X1;
  const int64_t h0 = int64_t{object.SavedFrame.Y2} - object.SavedFrame.Y1;
  if (grip == 8 || grip == 9) {
    const int64_t product = (int64_t{f.Y2} - f.Y1) * w0;
    if (h0 == 0 || product == 0) return;
    const int64_t width = Round(static_cast<long double>(product) / static_cast<long double>(h0));
    if (grip == 8)
      f.X1 = Clamp32(f.X2 - width);
    else
      f.X2 = Clamp32(f.X1 + width);
    return;
  }
  const int64_t product = (int64_t{f.X2} - f.X1) * h0;
  if (w0 == 0 || product == 0) return;
  const int64_t height = Round(static_cast<long double>(product) / static_cast<long double>(w0));
  if (grip == 1 || grip == 4)
    f.Y1 = Clamp32(f.Y2 - height);
  else
    f.Y2 = Clamp32(f.Y1 + height);
}

void TPxVectView::DragGrip(TShiftState shift, int x, int y) {
  if (!objectDragging_) SortFramesForResize();
  objectDragging_ = true;
  AutoScroll(x, y);
  // The pointer counts where it stands over the page shown: past the
  // page's edge it cannot push an object beyond every later reach.
  current_ = ClampToShown(x, y);
  const TPoint down = MouseDownPoint();
  const TPoint total{static_cast<int>(TruncMul(ZoomInverseX(), int64_t{current_.X} - down.X)),
                     static_cast<int>(TruncMul(ZoomInverseY(), int64_t{current_.Y} - down.Y))};
  const TPoint step{total.X - applied_.X, total.Y - applied_.Y};
  applied_ = total;
  if (step.X == 0 && step.Y == 0) return;

  // The bounding box of the selection, for the page-edge rule.
  TPxVFrame box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (const int h : selection_) {
    const TPxVFrame f = Normalized(slots_[h]->Frame);
    box = TPxVFrame{std::min(box.X1, f.X1), std::min(box.Y1, f.Y1), std::max(box.X2, f.X2), std::max(box.Y2, f.Y2)};
  }
  const std::vector<int> selected = selection_;
  for (const int h : selected) {
    if (SlotOf(h) != h) continue;  // a handler removed it
    TPxVObject& object = *slots_[h];
    const bool keepAspect = (shift & ssAlt) != 0 || object.AspectRatio;
    int dx = step.X, dy = step.Y;
    if (OnObjectMoveResize) OnObjectMoveResize(this, h, grip_, dx, dy);
    if (SlotOf(h) != h) continue;
    if ((object.Style & pxvsSizeable) != 0 && grip_ != pxgBody) {
      ResizeByGrip(object, grip_, dx, dy, keepAspect);
    } else if ((object.Style & pxvsMovable) != 0 && grip_ == pxgBody) {
      const bool inside = int64_t{box.X1} + dx >= 0 && int64_t{box.Y1} + dy >= 0 &&
                          int64_t{box.X2} + dx < ViewBitmap().Width() && int64_t{box.Y2} + dy < ViewBitmap().Height();
      if (moveBeyondPage_ || inside) {
        object.Frame = TPxVFrame{Clamp32(int64_t{object.Frame.X1} + dx), Clamp32(int64_t{object.Frame.Y1} + dy),
                                 Clamp32(int64_t{object.Frame.X2} + dx), Clamp32(int64_t{object.Frame.Y2} + dy)};
      }
    }
  }
  Redraw();
  if (OnObjectsDragged) OnObjectsDragged(this);
}

void TPxVectView::FinishDrag() {
  // Dragging an edge past the opposite one leaves the frame upside down.
  for (const int h : selection_) {
    TPxVObject& object = *slots_[h];
    if (object.Kind != pxvkLine && object.Kind != pxvkCurve) object.Frame = Normalized(object.Frame);
  }
  RaiseVectorialChanged();
}

}  // namespace quill
