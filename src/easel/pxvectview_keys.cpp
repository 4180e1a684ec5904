// TPxVectView: the keys on the easel. Besides Esc and F2, which open and
// close the in-place editor, the keyboard does what the mouse does on the
// page, so that the easel works without a mouse:
//   Tab, Shift+Tab        select the next (previous) object in z-order; past
//                         the last (first) the selection is emptied and the
//                         key is left to the host, which moves the focus on
//   arrows                move the selected objects by one page pixel;
//                         Shift: by 10 (1 mm), Ctrl: by 50 (5 mm)
//   Shift+Ctrl+arrows     resize them by 10 page pixels: Right and Down
//                         widen and heighten, Left and Up narrow and lower
//   Enter, F2             open the first selected object when it is text;
//                         with a tool that draws (but the curve), Enter
//                         drags its object out over the middle of the page
//                         shown (a text box opens for typing)
//   Esc                   close the editor, or else empty the selection
// A key the easel takes is set to 0; others go on to the view.
#include <algorithm>

#include "easel/pxvectview.h"

namespace quill {

namespace {

constexpr uint16_t VK_F2 = VK_F1 + 1;

int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The tools that make their object with a click.
bool CreatesByClick(TPxVInteract tool) {
  return tool == pxvPutLine || tool == pxvPutBox || tool == pxvPutEllipse || tool == pxvPutText;
}

bool IsArrow(uint16_t key) { return key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN; }

// The page-pixel step of an arrow key with the shift state.
TPoint ArrowStep(uint16_t key, TShiftState shift) {
  const bool resize = (shift & ssShift) != 0 && (shift & ssCtrl) != 0;
  const int size = resize ? TPxVectView::kKeyResizeStep
                   : (shift & ssCtrl) != 0  ? TPxVectView::kKeyMoveLargeStep
                   : (shift & ssShift) != 0 ? TPxVectView::kKeyMoveMediumStep
                                            : 1;
  switch (key) {
    case VK_LEFT: return TPoint{-size, 0};
    case VK_RIGHT: return TPoint{size, 0};
    case VK_UP: return TPoint{0, -size};
    default: return TPoint{0, size};
  }
}

}  // namespace

bool TPxVectView::ClaimsKey(uint16_t key, TShiftState shift) const {
  // Arrows with Ctrl (or Shift+Ctrl) go to the objects, before any
  // shortcut of the window that might use them.
  return edited_ < 0 && CropModeObject() < 0 && IsArrow(key) && (shift & ssAlt) == 0 && SelObjectsCount() > 0;
}

void TPxVectView::KeyDown(uint16_t& key, TShiftState shift) {
  // Enter and Esc end the picture's crop mode first; while it lasts the
  // other keys leave the objects alone.
  if (CropKeyDown(key)) return;
  if (CropModeObject() >= 0) {
    TPxImageView::KeyDown(key, shift);
    return;
  }
  const bool plain = (shift & (ssCtrl | ssAlt)) == 0;
  const bool arrow = IsArrow(key) && (shift & ssAlt) == 0;
  // Shift, Ctrl and Alt pressed alone leave a run of arrows going.
  const bool modifier = key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU;
  if (!arrow && !modifier) keyRunOpen_ = false;
  if (key == VK_ESCAPE) {
    if (edited_ >= 0) {
      EndTextEdit();
    } else if (SelObjectsCount() > 0) {
      DeselectAllObjects();
      Redraw();
    }
    key = 0;
  } else if (key == VK_RETURN && plain && edited_ < 0 && CreatesByClick(interact_)) {
    CreateByKey();
    key = 0;
  } else if ((key == VK_F2 || (key == VK_RETURN && plain)) && SelObjectsCount() > 0) {
    const TPxVObject* first = Object(SelObjects(0));
    if (first != nullptr && first->Kind == pxvkText && first->TextEditable) {
      StartTextEdit(SelObjects(0));
      key = 0;
    }
  } else if (key == VK_TAB && plain && edited_ < 0) {
    if (SelectNextInZOrder((shift & ssShift) == 0)) key = 0;
  } else if (arrow && edited_ < 0 && SelObjectsCount() > 0) {
    const TPoint step = ArrowStep(key, shift);
    if ((shift & ssShift) != 0 && (shift & ssCtrl) != 0)
      ResizeSelectionBy(step.X, step.Y);
    else
      MoveSelectionBy(step.X, step.Y);
    key = 0;
  }
  if (key != 0) TPxImageView::KeyDown(key, shift);
}

void TPxVectView::CreateByKey() {
  // Dragged out over the middle of the page shown: half its width and a
  // quarter of its height, a line straight across. A click would make the
  // template's small square, too small for the text box's large letters.
  const TRect shown = VisibleBitmapRect();
  if (shown.Width() <= 0 || shown.Height() <= 0) return;
  const int left = shown.Left + shown.Width() / 4, right = shown.Left + shown.Width() * 3 / 4;
  const int middle = (shown.Top + shown.Bottom) / 2;
  const int half = interact_ == pxvPutLine ? 0 : shown.Height() / 8;
  MouseDown(mbLeft, ssLeft, left, middle - half);
  MouseMove(ssLeft, right, middle + half);
  MouseUp(mbLeft, 0, right, middle + half);
}

bool TPxVectView::SelectNextInZOrder(bool forward) {
  // The objects Tab walks: those shown and selectable, bottom to top.
  std::vector<int> order;
  for (const int h : zOrder_)
    if ((slots_[h]->Style & (pxvsSelectable | pxvsVisible)) == (pxvsSelectable | pxvsVisible)) order.push_back(h);
  const int n = static_cast<int>(order.size());
  int next = forward ? 0 : n - 1;
  if (!selection_.empty()) {
    const auto at = std::find(order.begin(), order.end(), selection_.back());
    if (at != order.end()) next = static_cast<int>(at - order.begin()) + (forward ? 1 : -1);
  }
  if (next < 0 || next >= n) {
    // Past the end: the focus moves on, and the next visit starts afresh.
    if (!selection_.empty()) SetSelection({});
    return false;
  }
  SetSelection({order[next]});
  return true;
}

void TPxVectView::KeyChanged(int kind) {
  if (!keyRunOpen_ || keyRunKind_ != kind) ++keyRun_;
  keyRunOpen_ = true;
  keyRunKind_ = kind;
  Redraw();
  struct TRaising {
    bool& flag;
    ~TRaising() { flag = false; }
  } raising{raisingKeyChange_ = true};
  RaiseVectorialChanged();
}

void TPxVectView::MoveSelectionBy(int dx, int dy) {
  // As a drag by the body: objects may leave the page unless that is
  // switched off, and then the selection moves only while it stays on it.
  TPxVFrame box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (const int h : selection_) {
    const TPxVFrame f = Normalized(slots_[h]->Frame);
    box = TPxVFrame{std::min(box.X1, f.X1), std::min(box.Y1, f.Y1), std::max(box.X2, f.X2), std::max(box.Y2, f.Y2)};
  }
  const bool inside = int64_t{box.X1} + dx >= 0 && int64_t{box.Y1} + dy >= 0 &&
                      int64_t{box.X2} + dx < ViewBitmap().Width() && int64_t{box.Y2} + dy < ViewBitmap().Height();
  if (!moveBeyondPage_ && !inside) return;
  bool moved = false;
  for (const int h : selection_) {
    TPxVObject& object = *slots_[h];
    if ((object.Style & pxvsMovable) == 0) continue;
    TPxVFrame& f = object.Frame;
    f = TPxVFrame{Clamp32(int64_t{f.X1} + dx), Clamp32(int64_t{f.Y1} + dy), Clamp32(int64_t{f.X2} + dx),
                  Clamp32(int64_t{f.Y2} + dy)};
    moved = true;
  }
  if (!moved) return;
  KeyChanged(pxgBody);
}

void TPxVectView::ResizeSelectionBy(int dx, int dy) {
  // The right or the bottom edge moves (a line's second end); a box never
  // becomes narrower or lower than one page pixel, and keeps its
  // proportions when it is set to.
  bool resized = false;
  for (const int h : selection_) {
    TPxVObject& object = *slots_[h];
    if ((object.Style & pxvsSizeable) == 0) continue;
    if (object.Kind == pxvkLine || object.Kind == pxvkCurve) {
      ResizeByGrip(object, 2, dx, dy, false);
    } else {
      object.Frame = Normalized(object.Frame);
      object.SavedFrame = object.Frame;
      const TPxVFrame& f = object.Frame;
      const bool across = dx != 0;
      const int64_t extent = across ? int64_t{f.X2} - f.X1 : int64_t{f.Y2} - f.Y1;
      const int change = static_cast<int>(std::max<int64_t>(dx + dy, std::min<int64_t>(1 - extent, 0)));
      if (change == 0) continue;
      const int grip = across ? 7 : 9;
      ResizeByGrip(object, grip, across ? change : 0, across ? 0 : change, object.AspectRatio);
    }
    resized = true;
  }
  if (!resized) return;
  KeyChanged(pxgNone);
}

}  // namespace quill
