// TPxMultiView: the current entry, the multi-selection and StepSelection.
#include <algorithm>

#include "palettes/pxmultiview.h"

namespace quill {

// The current entry counts as selected even when it is not in multiSelection_, and a negative
// index never does.
bool TPxMultiView::IsEntrySelected(int index) const {
  if (index < 0) return false;
  return index == selectedIndex_ ||
         std::find(multiSelection_.begin(), multiSelection_.end(), index) != multiSelection_.end();
}

void TPxMultiView::SetSelectedIndex(int index) {
  // Out-of-range indices and the index that is already current are ignored; any other index
  // becomes the only selected entry, then the layout is refreshed.
  if (index < 0 || index >= EntryCount() || index == selectedIndex_) return;
  SelectEntry(index, false, false);
  LayOut();
}

// Every selected entry first gets OnImageDeselect; indices that are out of range or already
// present are then skipped.
void TPxMultiView::SetSelection(const std::vector<int>& entries, int current) {
  DeselectAll();
  for (int index : entries) {
    if (index < 0 || index >= EntryCount()) continue;
    if (std::find(multiSelection_.begin(), multiSelection_.end(), index) != multiSelection_.end()) continue;
    // With multi-selection off, each accepted index replaces the one before, so only the last
    // valid index stays selected.
    if (!enableMultiSelect_) multiSelection_.clear();
    multiSelection_.push_back(index);
  }
  // `current` is kept only when it is in range; otherwise there is no current entry, listeners get
  // an empty list and OnImageSelect is not raised.
  selectedIndex_ = current >= 0 && current < EntryCount() ? current : -1;
  NotifyChangeListeners(pxmcNone, selectedIndex_ >= 0 ? std::vector<int>{selectedIndex_} : std::vector<int>{});
  ContentChanged();
  if (selectedIndex_ >= 0 && OnImageSelect) OnImageSelect(this, selectedIndex_);
  LayOut();
}

// Deselects every entry, raising OnImageDeselect for each, and leaves no
// current entry.
void TPxMultiView::DeselectAll() {
  // Moving out leaves the member in an unspecified state, so it is cleared explicitly. The current
  // entry is added only when missing, so each entry gets one event.
  std::vector<int> deselected = std::move(multiSelection_);
  multiSelection_.clear();
  if (selectedIndex_ >= 0 && std::find(deselected.begin(), deselected.end(), selectedIndex_) == deselected.end())
    deselected.push_back(selectedIndex_);
  selectedIndex_ = -1;
  ContentChanged();
  if (destroying_ || !OnImageDeselect) return;
  for (int index : deselected) OnImageDeselect(this, index);
}

void TPxMultiView::ClearSelection() {
  DeselectAll();
  LayOut();
}

// A selection request. Without `multi` the entry becomes the only selected
// one. With `multi` (Ctrl or Shift held, multi-selection on) a selected
// entry is toggled off, unless it is the last one and pxmoLeaveOneSelected is
// set; while a range is being extended (`range`) it is added again at once,
// so a range never loses its ends.
void TPxMultiView::SelectEntry(int index, bool multi, bool range) {
  if (index < 0 || index >= EntryCount()) return;
  if (enableMultiSelect_) {
    if (!multi) {
      // Entries already selected, including `index` itself, get OnImageDeselect before `index`
      // becomes the only selected one.
      std::vector<int> deselected = std::move(multiSelection_);
      multiSelection_.clear();
      if (!destroying_ && OnImageDeselect)
        for (int old : deselected) OnImageDeselect(this, old);
      multiSelection_.push_back(index);
    } else {
      const auto found = std::find(multiSelection_.begin(), multiSelection_.end(), index);
      if (found == multiSelection_.end()) {
        multiSelection_.push_back(index);
      } else if (!((multiSelectionOptions_ & pxmoLeaveOneSelected) && multiSelection_.size() == 1)) {
        multiSelection_.erase(found);
        if (!destroying_ && OnImageDeselect) OnImageDeselect(this, index);
        // Re-adding the entry puts it at the end of the order, so a range end stays selected and
        // current; OnImageDeselect has still been raised for it.
        if (range) {
          multiSelection_.push_back(index);
        } else {
          // Toggling off without a range leaves no current entry and returns before OnImageSelect.
          selectedIndex_ = -1;
          NotifyChangeListeners(pxmcNone, {});
          ContentChanged();
          Repaint();
          return;
        }
      }
    }
  } else {
    multiSelection_.assign(1, index);
  }
  // Every path that reaches this point makes `index` current and raises OnImageSelect.
  selectedIndex_ = index;
  NotifyChangeListeners(pxmcNone, {index});
  ContentChanged();
  if (OnImageSelect) OnImageSelect(this, index);
  Repaint();
}

// Shift ranges: the anchor (entry 0 when there is none), the entries strictly
// between it and `to` in order from the anchor, then `to` itself as the
// current entry.
void TPxMultiView::SelectRange(int from, int to) {
  if (to < 0 || to >= EntryCount()) return;
  // A negative anchor clamps to 0, so a range with no anchor starts at entry 0.
  from = std::clamp(from, 0, EntryCount() - 1);
  DeselectAll();
  // Columns() > 0 guards the divisions below. Example: with 4 columns, from 1 and to 10, rows 0..2
  // and columns 1..2 give 1, 2, 5, 6, 9 and 10.
  if ((multiSelectionOptions_ & pxmoRegion) && Columns() > 0) {
    // The rectangle of rows and columns between the two cells.
    const int c = Columns();
    const int r0 = std::min(from / c, to / c), r1 = std::max(from / c, to / c);
    const int c0 = std::min(from % c, to % c), c1 = std::max(from % c, to % c);
    SelectEntry(from, false, false);
    for (int r = r0; r <= r1; ++r)
      for (int col = c0; col <= c1; ++col) {
        const int k = r * c + col;
        // The last row may be short, so indices past the end are skipped. `from` and `to` are
        // handled outside the loop.
        if (k != from && k != to && k < EntryCount() && !IsEntrySelected(k)) SelectEntry(k, true, false);
      }
    // `range` keeps `to` selected and current even when it equals `from`.
    SelectEntry(to, true, true);
    return;
  }
  SelectEntry(from, false, false);
  const int step = to > from ? 1 : -1;
  if (from != to)
    for (int k = from + step; k != to; k += step)
      if (!IsEntrySelected(k)) SelectEntry(k, true, false);
  SelectEntry(to, true, true);
}

// --- stepping ---------------------------------------------------------------

void TPxMultiView::StepSelection(int direction) { StepSelectionEx(direction, false); }

void TPxMultiView::StepSelectionEx(int direction, bool add) {
  const int count = EntryCount();
  if (count == 0) return;
  const int c = Columns();
  // A grid width of 0 puts every entry in one row, so row steps then move by one entry.
  const int rowStep = gridWidth_ == 0 ? 1 : std::max(c, 1);
  // Example: client height 500, border 10 and thumbnail height 150 give 490 / 160 = 3 rows per
  // page.
  const int rowsPerPage = (ClientHeight() - vertBorder_) / (vertBorder_ + thumbHeight_);
  const int page = c * rowsPerPage;
  const int current = selectedIndex_;
  int next = -1;
  switch (direction) {
    case pxsdPrevious:
      // Previous does nothing without a current entry; Next starts at entry 0.
      if (current >= 0) next = current - 1;
      break;
    case pxsdNext: next = current < 0 ? 0 : current + 1; break;
    case pxsdRowUp:
      if (current - rowStep >= 0) next = current - rowStep;
      break;
    case pxsdRowDown:
      if (current + rowStep < count) next = current + rowStep;
      break;
    case pxsdFirst: next = 0; break;
    case pxsdLast: next = count - 1; break;
    case pxsdPageDown: next = std::min(current + page, count - 1); break;
    case pxsdPageUp: next = std::max(current - page, 0); break;
    default: return;
  }
  // Moves that leave the list are dropped, for example Previous from entry 0 or PageDown with no
  // current entry.
  if (next < 0 || next >= count) return;
  if (!add)
    SelectEntry(next, false, false);
  else
    // Adding never takes an entry out of the selection.
    SelectEntry(next, true, IsEntrySelected(next));
  ScrollIntoView(next, direction);
}

bool TPxMultiView::CellFullyVisible(int index) const {
  const TEntry* entry = Entry(index);
  if (entry == nullptr) return false;
  const int left = entry->x - offset_[sbHorizontal], top = entry->y - offset_[sbVertical];
  return left >= 0 && top >= 0 && left + thumbWidth_ <= ClientWidth() && top + thumbHeight_ <= ClientHeight();
}

void TPxMultiView::ScrollIntoView(int index, int direction) {
  const TEntry* entry = Entry(index);
  if (entry == nullptr || CellFullyVisible(index)) return;
  // These offsets put the cell's near edge, or its far edge, one border inside the client;
  // SetOffset clamps each offset to 0..limit.
  const int toLeft = entry->x - horizBorder_, toTop = entry->y - vertBorder_;
  const int toRight = entry->x + thumbWidth_ + horizBorder_ - ClientWidth();
  const int toBottom = entry->y + thumbHeight_ + vertBorder_ - ClientHeight();
  switch (direction) {
    case pxsdPrevious:
      SetOffset(sbHorizontal, toLeft);
      SetOffset(sbVertical, toTop);
      break;
    case pxsdFirst:
      SetOffset(sbHorizontal, 0);
      SetOffset(sbVertical, 0);
      break;
    case pxsdNext:
      SetOffset(sbHorizontal, toRight);
      SetOffset(sbVertical, toBottom);
      break;
    case pxsdRowUp:
    case pxsdPageUp:
      SetOffset(sbVertical, toTop);
      // The horizontal offset changes only when the vertical move alone did not show the whole
      // cell.
      if (!CellFullyVisible(index)) SetOffset(sbHorizontal, toLeft);
      break;
    default:  // row down, last, page down
      SetOffset(sbVertical, toBottom);
      if (!CellFullyVisible(index)) SetOffset(sbHorizontal, toRight);
      break;
  }
}

}  // namespace quill
