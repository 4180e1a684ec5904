// TPxMultiView: the grid, the scroll limits and bars, and scrolling by the
// bars and the wheel.
#include <algorithm>
#include <cstdlib>
#include <limits>

#include "common/numbers.h"
#include "palettes/pxmultiview.h"

namespace quill {

namespace {

// Scroll bars run from 0 to this value whatever the size of the grid.
constexpr int kBarRange = 65535;

// One notch of a mouse wheel, in the angle units wheel messages count in.
constexpr int kWheelNotch = 120;

// At most this many rounds of limits and bars: each bar that appears or
// vanishes changes the client size and so the limits.
constexpr int kLayoutRounds = 9;

int ClampToInt(int64_t value) {
  return static_cast<int>(
      std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace

void TPxMultiView::Update() {
  DropAllThumbnails();
  LayOut();
}

void TPxMultiView::UnlockUpdate() {
  if (updateLock_ == 0) return;
  if (--updateLock_ == 0) Update();
}

void TPxMultiView::Resized() { LayOut(); }

int TPxMultiView::ClientSize(TScrollBarKind axis) const {
  return axis == sbHorizontal ? ClientWidth() : ClientHeight();
}

int TPxMultiView::Columns() const {
  if (gridWidth_ >= 0) return gridWidth_;
  return std::max(1, (ClientWidth() - horizBorder_) / (horizBorder_ + thumbWidth_));
}

// Entries fill a row of Columns() cells before the next begins; with 0
// columns the row never ends. The virtual area reaches one border past the
// last cell on each axis, and holds at least one cell.
void TPxMultiView::PlaceEntries() {
  const int c = Columns();
  int64_t right = horizBorder_, bottom = vertBorder_;
  for (int k = 0; k < EntryCount(); ++k) {
    TEntry& entry = *entries_[static_cast<size_t>(k)];
    entry.column = c == 0 ? k : k % c;
    entry.row = c == 0 ? 0 : k / c;
    entry.x = horizBorder_ + entry.column * ColumnStep();
    entry.y = vertBorder_ + entry.row * RowStep();
    right = std::max<int64_t>(right, entry.x);
    bottom = std::max<int64_t>(bottom, entry.y);
  }
  virtual_[sbHorizontal] = ClampToInt(right + thumbWidth_ + horizBorder_);
  virtual_[sbVertical] = ClampToInt(bottom + thumbHeight_ + vertBorder_);
}

void TPxMultiView::LayOut() {
  if (updateLock_ > 0 || layingOut_) return;
  layingOut_ = true;
  {
    std::lock_guard guard(lock_);
    PlaceEntries();
  }
  for (int round = 0; round < kLayoutRounds; ++round) {
    const int width = ClientWidth(), height = ClientHeight();
    ApplyLimits();
    UpdateScrollBars();
    if (ClientWidth() == width && ClientHeight() == height) break;
    // The client changed under a bar: the columns may follow its width.
    std::lock_guard guard(lock_);
    PlaceEntries();
  }
  layingOut_ = false;
  Invalidate();
}

// The limit per axis is the virtual size less the client size, at least 0;
// offsets above it are lowered.
void TPxMultiView::ApplyLimits() {
  bool lowered = false;
  for (TScrollBarKind axis : {sbHorizontal, sbVertical}) {
    limit_[axis] = std::max(virtual_[axis] - ClientSize(axis), 0);
    if (offset_[axis] > limit_[axis]) {
      offset_[axis] = limit_[axis];
      lowered = true;
    }
  }
  if (lowered && OnViewChange) OnViewChange(this, 0);
}

bool TPxMultiView::BarAllowed(TScrollBarKind bar) const {
  return scrollBars_ == ssBoth || scrollBars_ == (bar == sbHorizontal ? ssHorizontal : ssVertical);
}

// A bar spans 0..65535; one unit is (client size + limit - 1) / 65536 pixels.
TScrollBarState TPxMultiView::BarState(TScrollBarKind bar) const {
  if (!BarAllowed(bar) || limit_[bar] < 1 || barUnit_[bar] <= 0) return TScrollBarState{};
  const double unit = barUnit_[bar];
  return TScrollBarState{true, 0, kBarRange, ClampToInt(Trunc(ClientSize(bar) / unit)),
                         ClampToInt(Trunc(offset_[bar] / unit))};
}

// Returns true when showing or hiding a bar changed the client size.
bool TPxMultiView::UpdateScrollBars() {
  for (TScrollBarKind bar : {sbHorizontal, sbVertical}) {
    const bool shown = BarAllowed(bar) && limit_[bar] >= 1;
    barUnit_[bar] = shown ? (static_cast<double>(ClientSize(bar)) + limit_[bar] - 1) / (kBarRange + 1) : 0.0;
  }
  const TScrollBarState states[2] = {BarState(sbHorizontal), BarState(sbVertical)};
  bool changed = false;
  for (TScrollBarKind bar : {sbHorizontal, sbVertical}) {
    if (ScrollBar(bar) == states[bar]) continue;
    try {
      changed |= SetScrollBar(bar, states[bar]);
    } catch (const std::exception&) {
      // A bar that cannot be updated must not stop the layout.
    }
  }
  return changed;
}

void TPxMultiView::SetOffset(TScrollBarKind axis, int64_t offset) {
  const int clamped = ClampToInt(std::clamp<int64_t>(offset, 0, limit_[axis]));
  if (clamped == offset_[axis]) return;
  offset_[axis] = clamped;
  if (ScrollBar(axis).Visible) {
    TScrollBarState bar = ScrollBar(axis);
    bar.Position = BarState(axis).Position;
    SetScrollBar(axis, bar);
  }
  Invalidate();
  if (OnViewChange) OnViewChange(this, 0);
}

// --- scrolling --------------------------------------------------------------

void TPxMultiView::Scroll(TScrollBarKind bar, TScrollCode code, int position) {
  const int64_t line = bar == sbVertical ? RowStep() : ColumnStep();
  const int64_t page = ClientSize(bar);
  const int64_t atThumb = Trunc(static_cast<long double>(position) * barUnit_[bar]);
  const int64_t offset = offset_[bar];
  switch (code) {
    case scLineUp: SetOffset(bar, offset - line); break;
    case scLineDown: SetOffset(bar, offset + line); break;
    case scPageUp: SetOffset(bar, offset - page); break;
    case scPageDown: SetOffset(bar, offset + page); break;
    case scTop: SetOffset(bar, 0); break;
    case scBottom: SetOffset(bar, limit_[bar]); break;
    case scPosition:
    case scTrack: SetOffset(bar, atThumb); break;
    case scEndScroll: break;
  }
}

// One row per notch: a wheel turned away from the user (positive delta)
// scrolls up. Touchpads and smooth wheels send a fraction of a notch per
// message; the fractions add up until they make a notch.
bool TPxMultiView::MouseWheel(TShiftState, int delta, int, int) {
  if (delta == 0) return false;
  if ((delta > 0) != (wheelRemainder_ > 0) && wheelRemainder_ != 0) wheelRemainder_ = 0;
  wheelRemainder_ += delta;
  const int notches = wheelRemainder_ / kWheelNotch;
  wheelRemainder_ -= notches * kWheelNotch;
  if (notches != 0) SetOffset(sbVertical, int64_t{offset_[sbVertical]} - int64_t{notches} * RowStep());
  return true;
}

}  // namespace quill
