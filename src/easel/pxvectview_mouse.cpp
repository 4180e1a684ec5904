// TPxVectView: the mouse and the keys on the easel. This file takes the
// input and hands it to the tool at work: creating objects
// (pxvectview_mouse_create.cpp), selecting them (pxvectview_mouse_select.cpp),
// dragging their grips (pxvectview_mouse_grips.cpp); the in-place editor's
// opening and closing are in pxvectview_mouse_textedit.cpp. It also keeps the
// rubber bands, drawn with the inverting pen straight into the BackBuffer,
// and scrolls the view when a drag leaves the page shown.
#include <algorithm>

#include "easel/pxvectview.h"
#include "platform/gui/platformcanvas.h"

namespace quill {

namespace {
constexpr uint16_t VK_F2 = VK_F1 + 1;
}  // namespace

// --- the tool -------------------------------------------------------------------

void TPxVectView::SetVectInteract(TPxVInteract tool) {
  EndCropMode();
  EndTextEdit();
  CancelCreation();
  if (tool == interact_) return;
  // One tool at most: of a set, the newly requested tool wins.
  TPxVInteract added = tool & ~interact_;
  if (added == 0) added = tool;
  interact_ = added & (~added + 1);  // the lowest bit
}

void TPxVectView::CancelCreation() {
  // A curve being built stays an object with the points given so far.
  const bool hadBand = xorShown_;
  HideXor();
  creating_ = pxvkNone;
  curve_ = -1;
  grip_ = pxgNone;
  rubberBand_ = false;
  pressed_ = false;
  if (hadBand) Invalidate();
}

// --- mouse ------------------------------------------------------------------------

void TPxVectView::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  TPxImageView::MouseDown(button, shift, x, y);
  if (CropMouseDown(button, x, y)) return;
  if (button != mbLeft) return;
  if (ViewBitmap().Width() < 2 && ViewBitmap().Height() < 2) return;
  const bool doubleClick = (shift & ssDouble) != 0;
  doubleClicked_ = doubleClick;
  if (edited_ >= 0) EndTextEdit();
  pressed_ = true;
  ++pressSerial_;
  current_ = lastSeen_ = TPoint{x, y};
  applied_ = TPoint{};
  switch (interact_) {
    case pxvPutLine:
    case pxvPutBox:
    case pxvPutEllipse:
    case pxvPutText:
    case pxvPutCurve:
      BeginCreation(shift, x, y, doubleClick);
      break;
    case pxvSelectObjects:
      if (doubleClick)
        SelectDoubleClick(x, y);
      else
        BeginSelectClick(shift, x, y);
      break;
    default:
      break;
  }
  current_ = lastSeen_ = TPoint{x, y};
}

void TPxVectView::DblClick(TMouseButton button, TShiftState shift, int x, int y) {
  // The second press of a double-click arrives here instead of MouseDown.
  MouseDown(button, shift | ssDouble, x, y);
}

void TPxVectView::MouseMove(TShiftState shift, int x, int y) {
  TPxImageView::MouseMove(shift, x, y);
  if (CropMouseMove(shift, x, y)) return;
  if ((shift & ssLeft) == 0 || !pressed_) {
    HoverMove(shift, x, y);
    return;
  }
  if (doubleClicked_) {
    doubleClicked_ = false;
    return;
  }
  if (x == lastSeen_.X && y == lastSeen_.Y) return;
  lastSeen_ = TPoint{x, y};
  if (creating_ != pxvkNone) {
    MoveCreating(shift, x, y);
  } else if (grip_ != pxgNone) {
    DragGrip(shift, x, y);
  } else if (rubberBand_) {
    MoveRubberBand(shift, x, y);
  }
}

void TPxVectView::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  TPxImageView::MouseUp(button, shift, x, y);
  if (CropMouseUp(button)) return;
  if (button != mbLeft || !pressed_) return;
  pressed_ = false;
  doubleClicked_ = false;
  if (edited_ >= 0) {
    // A double-click just opened the editor.
    grip_ = pxgNone;
    rubberBand_ = false;
    return;
  }
  HideXor();
  if (creating_ != pxvkNone && creating_ != pxvkCurve) {
    FinishCreation();
    return;
  }
  const bool click = current_ == MouseDownPoint();
  if (creating_ == pxvkNone) {
    if (objectDragging_) FinishDrag();
    if (click && interact_ == pxvSelectObjects && (!selectOnMouseDown_ || selectOnMouseUp_))
      ClickSelection(shift, false);
  }
  Redraw();
  grip_ = pxgNone;
  rubberBand_ = false;
  selectOnMouseUp_ = false;
  if (objectDragging_) {
    objectDragging_ = false;
    Invalidate();  // pictures are drawn filtered again
  }
  if (interact_ == pxvSelectObjects && OnObjectClick) {
    const TPoint page = PagePoint(current_);
    const TPxObjectHit hit = FindObjectAt(page.X, page.Y, false);
    if (hit.Handle >= 0) OnObjectClick(this, hit.Handle);
  }
}

// --- keys ---------------------------------------------------------------------------

void TPxVectView::KeyDown(uint16_t& key, TShiftState shift) {
  if (CropKeyDown(key)) return;
  if (key == VK_ESCAPE) {
    EndTextEdit();
  } else if (key == VK_F2 && SelObjectsCount() > 0) {
    const TPxVObject* first = Object(SelObjects(0));
    if (first != nullptr && first->Kind == pxvkText) StartTextEdit(SelObjects(0));
  }
  TPxImageView::KeyDown(key, shift);
}

// --- helpers of the tools -------------------------------------------------------------

TPoint TPxVectView::ClampToShown(int x, int y) const {
  const TRect shown = VisibleBitmapRect();
  // max after min, so that an empty page area clamps to its corner.
  return TPoint{std::max(shown.Left, std::min(x, shown.Right - 1)),
                std::max(shown.Top, std::min(y, shown.Bottom - 1))};
}

void TPxVectView::AutoScroll(int x, int y) {
  // The pointer's overshoot beyond the shown page scrolls the view by as
  // much; the stored points follow, so that they stay on their page points.
  const TRect shown = VisibleBitmapRect();
  const auto overshoot = [](int p, int low, int high) { return p < low ? p - low : p >= high ? p - (high - 1) : 0; };
  const int ox = overshoot(x, shown.Left, shown.Right), oy = overshoot(y, shown.Top, shown.Bottom);
  if (ox == 0 && oy == 0) return;
  const int oldX = ScrollX(), oldY = ScrollY();
  SetScrollX(oldX + ox);
  SetScrollY(oldY + oy);
  const int dx = ScrollX() - oldX, dy = ScrollY() - oldY;
  if (dx != 0 || dy != 0) ShiftMousePoints(dx, dy);
}

void TPxVectView::ShiftMousePoints(int dx, int dy) {
  TPxImageView::ShiftMousePoints(dx, dy);
  current_.X -= dx;
  current_.Y -= dy;
  curveLast_.X -= dx;
  curveLast_.Y -= dy;
}

// --- rubber bands ------------------------------------------------------------------------

// The band's corners are logical points; it is drawn one device pixel wide
// at their device positions, a hairline on every screen.
void TPxVectView::DrawXor(const TXorShape& shape) {
  TPxBitmap& buffer = BackBuffer();
  if (buffer.IsEmpty()) return;
  const TDeviceScale& device = Device();
  TPlatformCanvas canvas(buffer);
  canvas.Pen().Color = clBlack;
  canvas.Pen().Width = 1;
  canvas.Pen().Style = psSolid;
  canvas.Pen().Mode = pmNot;
  canvas.Brush().Style = bsClear;
  const int left = std::min(shape.A.X, shape.B.X), right = std::max(shape.A.X, shape.B.X);
  const int top = std::min(shape.A.Y, shape.B.Y), bottom = std::max(shape.A.Y, shape.B.Y);
  switch (shape.Kind) {
    case xkLine:
      canvas.MoveTo(device.Edge(shape.A.X), device.Edge(shape.A.Y));
      canvas.LineTo(device.Edge(shape.B.X), device.Edge(shape.B.Y));
      break;
    case xkRectangle:
      canvas.Rectangle(device.Edge(left), device.Edge(top), device.Edge(int64_t{right} + 1), device.Edge(int64_t{bottom} + 1));
      break;
    case xkEllipse:
      canvas.Ellipse(device.Edge(left), device.Edge(top), device.Edge(int64_t{right} + 1), device.Edge(int64_t{bottom} + 1));
      break;
  }
  // Only the screen needs the change: the BackBuffer is up to date.
  if (Host() != nullptr) Host()->InvalidateRect(TRect{left - 1, top - 1, right + 2, bottom + 2});
}

void TPxVectView::ShowXor(const TXorShape& shape) {
  HideXor();
  // A recomposed BackBuffer holds no band; draw on the fresh picture.
  if (Dirty()) Paint(ClientRect());
  if (Dirty()) return;  // nothing to draw on (no client area, or locked)
  DrawXor(shape);
  xor_ = shape;
  xorShown_ = true;
}

void TPxVectView::HideXor() {
  if (!xorShown_) return;
  xorShown_ = false;
  // Drawing the same shape again restores the picture, unless it has been
  // recomposed since.
  if (!Dirty()) DrawXor(xor_);
}

}  // namespace quill
