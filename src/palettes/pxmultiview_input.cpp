// TPxMultiView: the hit test and what the mouse and the keys do.
#include "palettes/pxmultiview.h"

namespace quill {

// The entry whose cell holds the client point: the column and row under it,
// and then only when the point lies inside that cell (the borders between
// cells hit nothing).
int TPxMultiView::HitTest(int x, int y) const {
  const int64_t vx = int64_t{x} + offset_[sbHorizontal], vy = int64_t{y} + offset_[sbVertical];
  if (vx < 0 || vy < 0) return -1;
  const int c = Columns();
  const int64_t column = vx / ColumnStep(), row = vy / RowStep();
  if (c > 0 && column >= c) return -1;
  const int64_t index = column + row * c;
  if (index >= EntryCount()) return -1;
  const TEntry* entry = Entry(static_cast<int>(index));
  if (entry == nullptr) return -1;
  const bool inside =
      vx >= entry->x && vx <= entry->x + thumbWidth_ - 1 && vy >= entry->y && vy <= entry->y + thumbHeight_ - 1;
  return inside ? static_cast<int>(index) : -1;
}

// Ctrl or Shift with multi-selection on.
bool TPxMultiView::ShiftMulti(TShiftState shift) const {
  return enableMultiSelect_ && (shift & (ssCtrl | ssShift)) != 0;
}

void TPxMultiView::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  if (button != mbLeft || !(mouseInteract_ & mmiSelect) || (shift & ssDouble)) return;
  if (Host() != nullptr && Host()->CanFocus()) Host()->SetFocus();
  pressed_ = true;
  pressChanged_ = false;
  dragIndex_ = -1;
  const int index = HitTest(x, y);
  pressIndex_ = index;
  if (index < 0) {
    // A press in a border selects nothing; the release may still select.
    anchor_ = -1;
    return;
  }
  if (enableMultiSelect_ && (shift & ssShift)) {
    SelectRange(anchor_ < 0 ? 0 : anchor_, index);
    pressChanged_ = true;
  } else if (IsEntrySelected(index)) {
    // A plain click on one of several selected entries, or a Ctrl-click
    // that will deselect it: decided when the button comes up.
    anchor_ = index;
  } else {
    anchor_ = index;
    SelectEntry(index, ShiftMulti(shift), false);
    pressChanged_ = true;
  }
  LayOut();
}

// Dragging over other entries selects the range from the pressed entry (or
// from the first one, after a press in a border) to the one under the mouse.
void TPxMultiView::MouseMove(TShiftState shift, int x, int y) {
  if (!pressed_ || !enableMultiSelect_ || !(mouseInteract_ & mmiSelect) || !(shift & ssLeft)) return;
  const int index = HitTest(x, y);
  if (index < 0 || index == dragIndex_ || (index == pressIndex_ && dragIndex_ < 0)) return;
  dragIndex_ = index;
  SelectRange(pressIndex_ < 0 ? 0 : pressIndex_, index);
  pressChanged_ = true;
  LayOut();
}

void TPxMultiView::MouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  if (button != mbLeft || !pressed_) return;
  pressed_ = false;
  if (pressChanged_ || !(mouseInteract_ & mmiSelect)) return;
  const int index = HitTest(x, y);
  if (index < 0) return;
  if (anchor_ < 0) anchor_ = index;
  SelectEntry(index, ShiftMulti(shift), false);
  LayOut();
}

// The second press of a double click is not a press of its own.
void TPxMultiView::DblClick(TMouseButton, TShiftState, int, int) {}

void TPxMultiView::KeyDown(uint16_t& key, TShiftState shift) {
  if (!(keyInteract_ & mkiMoveSelected)) return;
  int direction;
  switch (key) {
    case VK_PRIOR: direction = pxsdPageUp; break;
    case VK_NEXT: direction = pxsdPageDown; break;
    case VK_END: direction = pxsdLast; break;
    case VK_HOME: direction = pxsdFirst; break;
    case VK_LEFT: direction = pxsdPrevious; break;
    case VK_UP: direction = pxsdRowUp; break;
    case VK_RIGHT: direction = pxsdNext; break;
    case VK_DOWN: direction = pxsdRowDown; break;
    default: return;
  }
  StepSelectionEx(direction, ShiftMulti(shift));
  if ((shift & (ssShift | ssCtrl | ssAlt)) == 0) anchor_ = selectedIndex_;
  LayOut();
  key = 0;
}

}  // namespace quill
