// TPxVectView: creating objects with the mouse tools. Lines, boxes, ellipses
// and text boxes are dragged out with a rubber band (or placed at their
// template size by a click); curves are built point by point, by clicks or
// by dragging freehand, and finished with a double-click. Ctrl makes lines
// horizontal, vertical or diagonal and boxes and ellipses square.
#include <algorithm>
#include <cstdlib>

#include "easel/pxvectview.h"

namespace quill {

namespace {

// Ctrl on a line end: vertical when it is more than 30 pixels steeper than
// diagonal, horizontal when more than 30 pixels flatter, else diagonal at
// 45 degrees, the shorter delta stretched to the longer.
TPoint SnapLineEnd(TPoint anchor, TPoint p) {
  const int dx = std::abs(anchor.X - p.X), dy = std::abs(anchor.Y - p.Y);
  if (dx + 30 < dy) return TPoint{anchor.X, p.Y};
  if (dy < dx - 30) return TPoint{p.X, anchor.Y};
  const auto sign = [](int d) { return d < 0 ? -1 : 1; };
  if (dx < dy) return TPoint{anchor.X + sign(p.X - anchor.X) * dy, p.Y};
  return TPoint{p.X, anchor.Y + sign(p.Y - anchor.Y) * dx};
}

// Ctrl on a box or ellipse: a square with the side of the larger delta,
// both axes taking that delta's sign.
TPoint SnapSquare(TPoint anchor, TPoint p) {
  const int dx = p.X - anchor.X, dy = p.Y - anchor.Y;
  const int larger = std::abs(dx) >= std::abs(dy) ? dx : dy;
  return TPoint{anchor.X + larger, anchor.Y + larger};
}

TPxVObjectKind KindOfTool(TPxVInteract tool) {
  switch (tool) {
    case pxvPutLine:
      return pxvkLine;
    case pxvPutBox:
      return pxvkBox;
    case pxvPutEllipse:
      return pxvkEllipse;
    case pxvPutCurve:
      return pxvkCurve;
    case pxvPutText:
      return pxvkText;
    default:
      return pxvkNone;
  }
}

}  // namespace

void TPxVectView::BeginCreation(TShiftState shift, int x, int y, bool doubleClick) {
  const TPxVObjectKind kind = KindOfTool(interact_);
  if (kind != pxvkCurve) {
    creating_ = kind;
    return;
  }
  TPoint point = ClampToShown(x, y);
  if (creating_ != pxvkCurve || SlotOf(curve_) != curve_) {
    // The first click: the curve is an object from now on.
    template_.CurvePoints.clear();
    template_.Kind = pxvkCurve;
    template_.Frame = TPxVFrame{};
    template_.CurveReferenceBox = TPxVFrame{};
    curve_ = AddObject();
    creating_ = pxvkCurve;
    AddCurvePoint(point);
    DeselectAllObjects();
    Redraw();
    return;
  }
  if ((shift & ssCtrl) != 0) point = SnapLineEnd(curveLast_, point);
  AddCurvePoint(point);
  if (!doubleClick) return;
  const int curve = curve_;
  creating_ = pxvkNone;
  curve_ = -1;
  SelectObject(curve);
  RaiseVectorialChanged();
  if (OnNewObject) OnNewObject(this, curve);
  Redraw();
}

void TPxVectView::AddCurvePoint(TPoint client) {
  curveLast_ = client;
  TPxVObject* curve = Object(curve_);
  if (curve == nullptr) return;
  const TPoint page = PagePoint(client);
  if (!curve->CurvePoints.empty() && curve->CurvePoints.back() == page) return;
  curve->CurvePoints.push_back(page);
  // Frame and reference box are the points' bounding box: the points are
  // drawn as recorded until the frame is changed.
  TPxVFrame box{page.X, page.Y, page.X, page.Y};
  for (const TPoint& p : curve->CurvePoints)
    box = TPxVFrame{std::min(box.X1, p.X), std::min(box.Y1, p.Y), std::max(box.X2, p.X), std::max(box.Y2, p.Y)};
  curve->CurveReferenceBox = box;
  curve->Frame = box;
}

void TPxVectView::MoveCreating(TShiftState shift, int x, int y) {
  if (creating_ == pxvkCurve) {
    // Freehand: every move adds the point under the pointer.
    AddCurvePoint(ClampToShown(x, y));
    Redraw();
    return;
  }
  const TPoint down = MouseDownPoint();
  if ((template_.Style & pxvsSizeable) == 0) {
    // Nothing to drag out: the start point follows the pointer.
    ShiftMousePoints(down.X - x, down.Y - y);
    current_ = TPoint{x, y};
    return;
  }
  HideXor();
  AutoScroll(x, y);
  TPoint p = ClampToShown(x, y);
  const TPoint anchor = MouseDownPoint();
  const bool ctrl = (shift & ssCtrl) != 0;
  TXorShape band;
  band.A = anchor;
  switch (creating_) {
    case pxvkLine:
      if (ctrl) p = SnapLineEnd(anchor, p);
      band.Kind = xkLine;
      break;
    case pxvkEllipse:
      if (ctrl) p = SnapSquare(anchor, p);
      band.Kind = xkEllipse;
      break;
    case pxvkBox:
      if (ctrl) p = SnapSquare(anchor, p);
      band.Kind = xkRectangle;
      break;
    default:
      band.Kind = xkRectangle;
      break;
  }
  current_ = p;
  band.B = p;
  ShowXor(band);
}

void TPxVectView::FinishCreation() {
  const TPxVObjectKind kind = creating_;
  const TPoint down = MouseDownPoint();
  TPxVFrame frame;
  if (current_ == down) {
    // A click: the template's size at the click.
    const int32_t w = template_.Frame.X2 - template_.Frame.X1, h = template_.Frame.Y2 - template_.Frame.Y1;
    frame.X1 = ScreenToBitmapX(down.X);
    frame.Y1 = ScreenToBitmapY(down.Y);
    if (!placeAtClickCorner_) {
      frame.X1 -= w / 2;
      frame.Y1 -= h / 2;
    }
    frame.X2 = frame.X1 + w;
    frame.Y2 = frame.Y1 + h;
  } else {
    frame = TPxVFrame{ScreenToBitmapX(down.X), ScreenToBitmapY(down.Y), ScreenToBitmapX(current_.X),
                      ScreenToBitmapY(current_.Y)};
  }

  RaiseVectorialChanged();
  // The new object is the template with this frame and kind; the template
  // itself keeps its size for the next click.
  TPxVObject source = template_;
  source.Kind = kind;
  source.Frame = frame;
  const int handle = static_cast<int>(slots_.size());
  slots_.push_back(std::make_unique<TPxVObject>(CopyForNewObject(source)));
  zOrder_.push_back(handle);
  DeselectAllObjects();
  // The handler may change the tool (the window returns to the selection
  // tool after every object); the new object is selected all the same.
  if (OnNewObject) OnNewObject(this, handle);
  creating_ = pxvkNone;
  grip_ = pxgNone;
  rubberBand_ = false;
  if (SlotOf(handle) != handle) {
    Redraw();
    return;  // the handler removed it
  }
  SelectObject(handle);
  if (kind == pxvkText && editNewText_)
    StartTextEdit(handle);
  else
    RaiseVectorialChanged();
  Redraw();
}

}  // namespace quill
