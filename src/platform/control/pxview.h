#pragma once
// TPxView: the base of the program's window-less controls.
//
// A control is a plain object. It knows its outer size and border, keeps the
// scroll bars it shows, takes input as calls, and composes its picture into
// its BackBuffer; whatever it needs of a real window it asks of the host.
//
// Sizes, positions and input are in logical pixels. The BackBuffer is in
// the device pixels of the screen the host shows the control on: the client
// size times the host's device pixel ratio, so that a dense screen gets a
// sharp picture rather than an enlarged one.
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "common/devicescale.h"
#include "common/geometry.h"
#include "common/pxbitmap.h"
#include "common/pxcolor.h"
#include "platform/control/controlhost.h"
#include "platform/control/keys.h"

namespace quill {

enum TBorderStyle { bsNone, bsSingle };

enum TScrollCode {
  scLineUp,
  scLineDown,
  scPageUp,
  scPageDown,
  scPosition,  // the thumb was released at a position
  scTrack,     // the thumb is being dragged
  scTop,
  scBottom,
  scEndScroll,
};

class TPxView;
using TNotifyEvent = std::function<void(TPxView* sender)>;

class TPxView {
 public:
  TPxView();
  virtual ~TPxView();
  TPxView(const TPxView&) = delete;
  TPxView& operator=(const TPxView&) = delete;

  // --- host --------------------------------------------------------------
  void AttachHost(IControlHost* host) { host_ = host; }
  IControlHost* Host() const { return host_; }

  // --- geometry ----------------------------------------------------------
  // The outer size, border included, as the host lays the control out.
  void SetBounds(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // Width of the border on each side: 0 without border, else the edge
  // (2 pixels) with Ctl3D or the thin border (1 pixel) without.
  int BorderWidth() const;
  // The client area: the outer size less border and shown scroll bars.
  int ClientWidth() const;
  int ClientHeight() const;
  TRect ClientRect() const { return TRect{0, 0, ClientWidth(), ClientHeight()}; }

  // Shows or hides a scroll bar through the host. Returns true when this
  // changed the client size.
  bool SetScrollBar(TScrollBarKind bar, const TScrollBarState& state);
  bool ScrollBarVisible(TScrollBarKind bar) const { return bars_[bar].Visible; }
  const TScrollBarState& ScrollBar(TScrollBarKind bar) const { return bars_[bar]; }

  // --- input (called by the host) ----------------------------------------
  virtual void MouseDown(TMouseButton button, TShiftState shift, int x, int y);
  virtual void MouseMove(TShiftState shift, int x, int y);
  virtual void MouseUp(TMouseButton button, TShiftState shift, int x, int y);
  virtual void DblClick(TMouseButton button, TShiftState shift, int x, int y);
  // The wheel turned by `delta` eighths of a degree, positive away from the
  // user: 120 per notch of a mouse wheel, a few per message of a touchpad
  // (TWheelAccumulator collects them into notches). Returns true when the
  // wheel was handled.
  virtual bool MouseWheel(TShiftState shift, int delta, int x, int y);
  virtual void KeyDown(uint16_t& key, TShiftState shift);
  virtual void KeyUp(uint16_t& key, TShiftState shift);
  // A typed character of one byte (ASCII).
  virtual void KeyPress(char& key);
  // Typed text (UTF-8): a character, or what an input method commits. By
  // default each byte goes to KeyPress.
  virtual void TypeText(std::string_view utf8);
  // A control that takes Tab and the text of input methods (composed and
  // dead-key characters) itself instead of leaving Tab to focus moves.
  virtual bool WantsAllKeys() const { return false; }
  // A key the control takes itself while it has the focus, before any
  // keyboard shortcut of its window.
  virtual bool ClaimsKey(uint16_t /*key*/, TShiftState /*shift*/) const { return false; }
  virtual void Scroll(TScrollBarKind bar, TScrollCode code, int position);
  virtual void TimerTick(int id);
  virtual void FocusIn();
  virtual void FocusOut();
  virtual void MouseEnter();
  virtual void MouseLeave();

  // --- painting ----------------------------------------------------------
  // Brings the BackBuffer up to date for a repaint of `area` (client
  // coordinates); the host then copies the device pixels of that area.
  // A change of the host's device pixel ratio recomposes the whole buffer.
  virtual void Paint(const TRect& area);
  // The client area in device pixels: Device().Extent of the client size.
  TPxBitmap& BackBuffer() { return backBuffer_; }
  const TPxBitmap& BackBuffer() const { return backBuffer_; }
  // The density the BackBuffer is composed at: the host's device pixel
  // ratio at the last paint (1 before the first, and without a host).
  const TDeviceScale& Device() const { return device_; }
  double DevicePixelRatio() const { return device_.Ratio; }
  bool Dirty() const { return dirty_; }
  // Marks the BackBuffer for recomposition and asks for a full repaint.
  void Invalidate();
  // Marks the BackBuffer for recomposition and asks for a repaint of `rect`.
  void InvalidateRect(const TRect& rect);

  // --- properties --------------------------------------------------------
  TColor Background() const { return background_; }
  virtual void SetBackground(TColor color);
  TBorderStyle BorderStyle() const { return borderStyle_; }
  void SetBorderStyle(TBorderStyle style);
  bool Ctl3D() const { return ctl3D_; }
  void SetCtl3D(bool on);
  bool ParentCtl3D() const { return parentCtl3D_; }
  void SetParentCtl3D(bool on) { parentCtl3D_ = on; }

  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

  // --- change listeners --------------------------------------------------
  // After a structural change a derived control tells every listener the
  // kind of change and the indexes it touched.
  using TChangeListener = std::function<void(int kind, const std::vector<int>& indexes)>;
  void AddChangeListener(TChangeListener listener, const void* owner);
  void RemoveChangeListeners(const void* owner);
  void NotifyChangeListeners(int kind, const std::vector<int>& indexes);

 protected:
  // Called after the outer size or the border changed the client size.
  virtual void Resized();
  // Called at a paint when the host's ratio differs from the one the
  // BackBuffer was composed at; the buffer is then recomposed. A control
  // that keeps pictures made for one density drops them here.
  virtual void DevicePixelRatioChanged() {}
  // Draws the whole client picture into the BackBuffer, which already has the
  // client size. The base fills it with Background.
  virtual void ComposeBackBuffer();
  void SetDirty(bool dirty) { dirty_ = dirty; }

 private:
  IControlHost* host_ = nullptr;
  int width_ = 0;
  int height_ = 0;
  TScrollBarState bars_[2];
  TPxBitmap backBuffer_;
  TDeviceScale device_;
  bool dirty_ = true;
  TColor background_;
  TBorderStyle borderStyle_ = bsSingle;
  bool ctl3D_ = true;
  bool parentCtl3D_ = true;
  struct Listener {
    TChangeListener callback;
    const void* owner;
  };
  std::vector<Listener> listeners_;
};

}  // namespace quill
