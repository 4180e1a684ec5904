#pragma once
// What a window-less control asks of the window that hosts it.
//
// The program hosts each control in a Qt widget (platform/widgets/pxviewhost.h);
// tests host it in TTestHost (platform/control/testhost.h), which records the
// requests and lets a test set the live mouse-button state.
#include "common/geometry.h"

namespace quill {

class TPxView;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum TScrollBarKind { sbHorizontal, sbVertical };

// One scroll bar as the control wants it shown.
struct TScrollBarState {
  bool Visible = false;
  int Min = 0;
  int Max = 0;
  int Page = 0;
  int Position = 0;
  friend bool operator==(const TScrollBarState&, const TScrollBarState&) = default;
};

class IControlHost {
 public:
  virtual ~IControlHost() = default;

  // Device pixels per logical pixel on the screen the control is shown on:
  // 1 on an ordinary screen, 1.5 or 2 on a dense one. The control composes
  // its BackBuffer at this density; everything else stays logical.
  virtual double DevicePixelRatio() const { return 1.0; }

  // Asks for a repaint of a rectangle of the client area, without erasing it.
  virtual void InvalidateRect(const TRect& rect) = 0;
  // Paints whatever is invalid now instead of at the next turn of the loop.
  virtual void RepaintNow() = 0;

  // Shows the cursor registered under `number` (platform/control/cursors.h).
  virtual void ShowCursor(int number) = 0;

  virtual void SetFocus() = 0;
  virtual bool Focused() const = 0;
  // The control's window is visible and enabled, so it may take the focus.
  virtual bool CanFocus() const = 0;

  // Repeating timers; each tick calls TPxView::TimerTick(id).
  virtual void StartTimer(int id, int intervalMs) = 0;
  virtual void StopTimer(int id) = 0;

  // Shows, hides and sets one scroll bar. The control has already taken the
  // bar's thickness off its client area.
  virtual void SetScrollBar(TScrollBarKind bar, const TScrollBarState& state) = 0;
  // Thickness of a scroll bar in pixels.
  virtual int ScrollBarExtent() const = 0;

  // The live state of a physical mouse button, and whether the system swaps
  // the primary and secondary buttons.
  virtual bool IsButtonDown(TMouseButton button) const = 0;
  virtual bool ButtonsSwapped() const = 0;
  // The mouse position in client coordinates.
  virtual TPoint CursorPos() const = 0;

  // Whether the user has pressed Esc since the last call, for a long task
  // that runs inside one call and lets the user stop it between steps. The
  // window repaints meanwhile; other input given during the task is dropped.
  // A host without a keyboard answers false.
  virtual bool EscapePressed() { return false; }

  // The text caret: a blinking bar over `rect` of the client area, shown
  // until hidden or moved by the next call. A host that shows no caret may
  // leave these as they are.
  virtual void ShowCaret(const TRect& rect) { (void)rect; }
  virtual void HideCaret() {}

  // A child control in a window of its own over this one's client area (the
  // easel's in-place editor): `bounds` in client pixels. The first call
  // makes the window; it hosts `child` until this host goes. The window is
  // shown or hidden as asked.
  virtual void PlaceChild(TPxView& child, const TRect& bounds, bool visible) = 0;
};

}  // namespace quill
