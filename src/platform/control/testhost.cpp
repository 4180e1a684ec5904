#include "platform/control/testhost.h"

namespace quill {

TTestHost::TTestHost(TPxView& view, int width, int height) : view_(view) {
  view_.AttachHost(this);
  view_.SetBounds(width, height);
}

TTestHost::~TTestHost() {
  if (view_.Host() == this) view_.AttachHost(nullptr);
}

const TPxBitmap& TTestHost::PaintAll() {
  view_.Paint(view_.ClientRect());
  return view_.BackBuffer();
}

void TTestHost::TickTimers() {
  // A tick may start or stop timers; walk a copy of the ids.
  std::vector<int> ids;
  for (const auto& [id, interval] : timers) ids.push_back(id);
  for (int id : ids)
    if (timers.count(id) != 0) view_.TimerTick(id);
}

void TTestHost::PlaceChild(TPxView& view, const TRect& bounds, bool visible) {
  if (!child || &child->view_ != &view)
    child = std::make_unique<TTestHost>(view, bounds.Width(), bounds.Height());
  else
    view.SetBounds(bounds.Width(), bounds.Height());
  child->ratio = ratio;  // the child window is on the same screen
  childBounds = bounds;
  childVisible = visible;
}

void TTestHost::SetFocus() {
  if (focused) return;
  focused = true;
  view_.FocusIn();
}

}  // namespace quill
