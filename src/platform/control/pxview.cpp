/*
 * Implements the base control's own state and defaults: the outer size, a client size derived from
 * the border and the shown scroll bars, empty input handlers, focus and mouse notifications that
 * call the On* events, and a lazily composed back buffer. Changes that affect the picture set the
 * dirty flag and pass an invalidation to the host. Paint later follows the host's device ratio,
 * sizes the 24-bit buffer to the client area in device pixels, and recomposes only when dirty.
 * Change listeners are kept with an owner key, so one owner can drop all of its own at once.
 */
#include "platform/control/pxview.h"

#include <algorithm>

#include "platform/gui/syscolors.h"

namespace quill {

namespace {
constexpr int kEdgeSize = 2;    // a sunken 3-D client edge
constexpr int kBorderSize = 1;  // a thin flat border
}  // namespace

TPxView::TPxView() : background_(clBtnFace) {}

TPxView::~TPxView() = default;

void TPxView::SetBounds(int width, int height) {
  // Negative sizes clamp to 0, and an unchanged size returns before Resized, so no repaint is
  // asked for.
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == width_ && height == height_) return;
  width_ = width;
  height_ = height;
  Resized();
}

int TPxView::BorderWidth() const {
  if (borderStyle_ == bsNone) return 0;
  return ctl3D_ ? kEdgeSize : kBorderSize;
}

int TPxView::ClientWidth() const {
  int w = width_ - 2 * BorderWidth();
  // The bar's extent comes from the host, so without a host a bar takes no room. For example, a
  // width of 100 with a Ctl3D border and an extent of 17 gives 100 - 4 - 17 = 79.
  if (bars_[sbVertical].Visible && host_ != nullptr) w -= host_->ScrollBarExtent();
  return std::max(w, 0);
}

int TPxView::ClientHeight() const {
  int h = height_ - 2 * BorderWidth();
  if (bars_[sbHorizontal].Visible && host_ != nullptr) h -= host_->ScrollBarExtent();
  return std::max(h, 0);
}

bool TPxView::SetScrollBar(TScrollBarKind bar, const TScrollBarState& state) {
  // The client size is read before the state is stored, so the result compares against the old
  // layout.
  const int oldWidth = ClientWidth(), oldHeight = ClientHeight();
  bars_[bar] = state;
  if (host_ != nullptr) host_->SetScrollBar(bar, state);
  return ClientWidth() != oldWidth || ClientHeight() != oldHeight;
}

void TPxView::MouseDown(TMouseButton, TShiftState, int, int) {}
void TPxView::MouseMove(TShiftState, int, int) {}
void TPxView::MouseUp(TMouseButton, TShiftState, int, int) {}
void TPxView::DblClick(TMouseButton, TShiftState, int, int) {}
bool TPxView::MouseWheel(TShiftState, int, int, int) { return false; }
void TPxView::KeyDown(uint16_t&, TShiftState) {}
void TPxView::KeyUp(uint16_t&, TShiftState) {}
void TPxView::KeyPress(char&) {}

void TPxView::TypeText(std::string_view utf8) {
  for (char c : utf8) KeyPress(c);
}
void TPxView::Scroll(TScrollBarKind, TScrollCode, int) {}
void TPxView::TimerTick(int) {}

void TPxView::FocusIn() {
  if (OnEnter) OnEnter(this);
}

void TPxView::FocusOut() {
  if (OnExit) OnExit(this);
}

void TPxView::MouseEnter() {
  if (OnMouseEnter) OnMouseEnter(this);
}

void TPxView::MouseLeave() {
  if (OnMouseLeave) OnMouseLeave(this);
}

void TPxView::Paint(const TRect&) {
  // Without a host the ratio stays as it was last set.
  const double ratio = host_ != nullptr ? SaneDeviceRatio(host_->DevicePixelRatio()) : device_.Ratio;
  if (ratio != device_.Ratio) {
    device_.Ratio = ratio;
    dirty_ = true;
    DevicePixelRatioChanged();
  }
  const int w = device_.Extent(ClientWidth()), h = device_.Extent(ClientHeight());
  // An empty client area returns before any allocation, leaving both the buffer and the dirty flag
  // as they are.
  if (w <= 0 || h <= 0) return;
  if (backBuffer_.Width() != w || backBuffer_.Height() != h || backBuffer_.PixelFormat() != pxpf24RGB) {
    backBuffer_.Allocate(w, h, pxpf24RGB);
    // A reallocated buffer is always recomposed.
    dirty_ = true;
  }
  if (dirty_) {
    ComposeBackBuffer();
    dirty_ = false;
  }
}

void TPxView::ComposeBackBuffer() { backBuffer_.Fill(ColorToRGB(background_)); }

void TPxView::Invalidate() { InvalidateRect(ClientRect()); }

void TPxView::InvalidateRect(const TRect& rect) {
  dirty_ = true;
  if (host_ != nullptr) host_->InvalidateRect(rect);
}

void TPxView::SetBackground(TColor color) {
  if (color == background_) return;
  background_ = color;
  Invalidate();
}

void TPxView::SetBorderStyle(TBorderStyle style) {
  if (style == borderStyle_) return;
  borderStyle_ = style;
  Resized();
}

void TPxView::SetCtl3D(bool on) {
  // Any explicit setting stops following the parent, even when the value is unchanged.
  parentCtl3D_ = false;
  if (on == ctl3D_) return;
  ctl3D_ = on;
  if (borderStyle_ != bsNone) Resized();
}

void TPxView::Resized() { Invalidate(); }

void TPxView::AddChangeListener(TChangeListener listener, const void* owner) {
  listeners_.push_back(Listener{std::move(listener), owner});
}

void TPxView::RemoveChangeListeners(const void* owner) {
  std::erase_if(listeners_, [owner](const Listener& l) { return l.owner == owner; });
}

void TPxView::NotifyChangeListeners(int kind, const std::vector<int>& indexes) {
  // A listener may remove itself; walk a copy.
  const auto listeners = listeners_;
  for (const Listener& l : listeners) l.callback(kind, indexes);
}

}  // namespace quill
