// TPxMultiView: the hit test and what the mouse and the keys do.
#include <algorithm>
#include <cstdlib>

#include "palettes/pxmultiview.h"
#include "platform/gui/platformcanvas.h"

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
  moving_ = false;
  const int index = HitTest(x, y);
  pressIndex_ = index;
  pressPoint_ = TPoint{x, y};
  // A press on a selected entry, without Shift or Ctrl, may start a move.
  moveArmed_ = userMoves_ && index >= 0 && IsEntrySelected(index) && (shift & (ssShift | ssCtrl)) == 0;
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
  if (pressed_ && moveArmed_ && (shift & ssLeft)) {
    if (!moving_ && std::abs(x - pressPoint_.X) + std::abs(y - pressPoint_.Y) >= dragDistance_) moving_ = true;
    if (moving_) {
      // Past the top or the bottom the palette scrolls by a row.
      if (y < 0) SetOffset(sbVertical, int64_t{offset_[sbVertical]} - RowStep());
      if (y >= ClientHeight()) SetOffset(sbVertical, int64_t{offset_[sbVertical]} + RowStep());
      dropPlace_ = PlaceAt(x, y);
      Invalidate();
    }
    return;
  }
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
  moveArmed_ = false;
  if (moving_) {
    moving_ = false;
    const bool moved = MoveEntries(SelectedInOrder(), PlaceAt(x, y));
    Invalidate();
    if (moved && OnEntriesMoved) OnEntriesMoved(this);
    return;
  }
  if (pressChanged_ || !(mouseInteract_ & mmiSelect)) return;
  const int index = HitTest(x, y);
  if (index < 0) return;
  if (anchor_ < 0) anchor_ = index;
  SelectEntry(index, ShiftMulti(shift), false);
  LayOut();
}

// The second press of a double click is not a press of its own; it tells
// the owner which entry was double-clicked.
void TPxMultiView::DblClick(TMouseButton button, TShiftState, int x, int y) {
  if (button != mbLeft || !OnEntryDblClick) return;
  if (const int index = HitTest(x, y); index >= 0) OnEntryDblClick(this, index);
}

void TPxMultiView::KeyDown(uint16_t& key, TShiftState shift) {
  if (key == VK_ESCAPE && moving_) {
    // The drag is given up; the entries stay where they are.
    moving_ = false;
    moveArmed_ = false;
    pressChanged_ = true;
    Invalidate();
    key = 0;
    return;
  }
  if (userMoves_ && (shift & ssAlt) != 0 && (shift & (ssShift | ssCtrl)) == 0) {
    const bool grid = Columns() > 1;
    const bool back = key == (grid ? VK_LEFT : VK_UP), forward = key == (grid ? VK_RIGHT : VK_DOWN);
    if (back || forward) {
      MoveByKey(forward);
      key = 0;
      return;
    }
  }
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

// --- moving entries ------------------------------------------------------------------

std::vector<int> TPxMultiView::SelectedInOrder() const {
  std::vector<int> selected = multiSelection_;
  if (selectedIndex_ >= 0) selected.push_back(selectedIndex_);
  std::sort(selected.begin(), selected.end());
  selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
  return selected;
}

int TPxMultiView::PlaceAt(int x, int y) const {
  const int count = EntryCount();
  const int c = std::max(Columns(), 1);
  const int64_t vx = std::max<int64_t>(int64_t{x} + offset_[sbHorizontal], 0);
  const int64_t vy = std::max<int64_t>(int64_t{y} + offset_[sbVertical], 0);
  // The cell under the point, and whether the point lies in its later half.
  const int64_t column = std::min<int64_t>(vx / ColumnStep(), c - 1), row = vy / RowStep();
  const bool later = c > 1 ? vx - column * ColumnStep() > ColumnStep() / 2 : vy - row * RowStep() > RowStep() / 2;
  const int64_t place = row * c + column + (later ? 1 : 0);
  return static_cast<int>(std::clamp<int64_t>(place, 0, count));
}

void TPxMultiView::MoveByKey(bool forward) {
  std::vector<int> selected = SelectedInOrder();
  if (selected.empty()) return;
  const int count = EntryCount();
  bool moved = false;
  // Each selected entry one place on, from the one nearest the end it moves
  // to; one already at that end, or behind another that cannot move, stays.
  if (forward) {
    int limit = count - 1;
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
      if (*it < limit) {
        MoveEntry(*it, *it + 1);
        moved = true;
      }
      limit = std::min(limit, *it < limit ? *it : *it - 1);
    }
  } else {
    int limit = 0;
    for (int index : selected) {
      if (index > limit) {
        MoveEntry(index, index - 1);
        moved = true;
      }
      limit = std::max(limit, index > limit ? index : index + 1);
    }
  }
  if (!moved) return;
  if (selectedIndex_ >= 0) ScrollIntoView(selectedIndex_, forward ? pxsdNext : pxsdPrevious);
  if (OnEntriesMoved) OnEntriesMoved(this);
}

void TPxMultiView::DrawDropMarker(TPxBitmap& target) {
  if (!moving_ || dropPlace_ < 0) return;
  const int count = EntryCount();
  const int c = std::max(Columns(), 1);
  // The gap before the cell of the place, or after the last cell.
  const int index = std::min(dropPlace_, count - 1);
  const TEntry* entry = Entry(index);
  if (entry == nullptr) return;
  const int x = entry->x - offset_[sbHorizontal], y = entry->y - offset_[sbVertical];
  const bool after = dropPlace_ >= count;
  TRect marker;
  if (c > 1) {
    const int gapX = after ? x + thumbWidth_ + horizBorder_ / 2 : x - (horizBorder_ + 1) / 2;
    marker = TRect{gapX - 1, y - 2, gapX + 2, y + thumbHeight_ + 2};
  } else {
    const int gapY = after ? y + thumbHeight_ + vertBorder_ / 2 : y - (vertBorder_ + 1) / 2;
    marker = TRect{x - 4, gapY - 1, x + thumbWidth_ + 4, gapY + 2};
  }
  TPlatformCanvas canvas(target);
  canvas.Brush().Color = selectionColor_;
  canvas.Brush().Style = bsSolid;
  canvas.FillRect(Device().Rect(marker));
}

}  // namespace quill
