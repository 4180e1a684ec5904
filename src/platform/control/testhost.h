#pragma once
// TTestHost: a host without a window, for driving controls in tests.
// It records what the control asks for and lets the test set the live
// mouse-button state and the cursor position.
#include <map>
#include <memory>
#include <vector>

#include "platform/control/controlhost.h"
#include "platform/control/pxview.h"

namespace quill {

class TTestHost : public IControlHost {
 public:
  // Attaches itself to `view` and gives it the outer size.
  TTestHost(TPxView& view, int width, int height);
  ~TTestHost() override;

  // Paints the whole client area as the window would, and returns the
  // control's BackBuffer.
  const TPxBitmap& PaintAll();

  // Runs one tick of every running timer.
  void TickTimers();

  // --- what the control asked for ----------------------------------------
  std::vector<TRect> invalidated;
  int repaints = 0;
  int cursor = 0;
  bool focused = false;
  bool canFocus = true;
  std::map<int, int> timers;  // id -> interval
  TScrollBarState bars[2];
  int scrollBarExtent = 17;
  bool caretVisible = false;
  TRect caret;  // the last caret shown
  // The child window: a test host of its own for the child control, where
  // it lies in the client area and whether it is shown.
  std::unique_ptr<TTestHost> child;
  TRect childBounds;
  bool childVisible = false;

  // --- the live state the test sets --------------------------------------
  // The screen's device pixel ratio; the control follows at its next paint.
  double ratio = 1.0;
  bool buttonDown[3] = {false, false, false};
  bool swapped = false;
  TPoint cursorPos;
  // EscapePressed counts its calls in escapePolls and answers true from
  // call number escapeAtPoll on (never while that is 0).
  int escapeAtPoll = 0;
  int escapePolls = 0;

  double DevicePixelRatio() const override { return ratio; }
  void InvalidateRect(const TRect& rect) override { invalidated.push_back(rect); }
  void RepaintNow() override { ++repaints; }
  void ShowCursor(int number) override { cursor = number; }
  void SetFocus() override;
  bool Focused() const override { return focused; }
  bool CanFocus() const override { return canFocus; }
  void StartTimer(int id, int intervalMs) override { timers[id] = intervalMs; }
  void StopTimer(int id) override { timers.erase(id); }
  void SetScrollBar(TScrollBarKind bar, const TScrollBarState& state) override { bars[bar] = state; }
  int ScrollBarExtent() const override { return scrollBarExtent; }
  bool IsButtonDown(TMouseButton button) const override { return buttonDown[button]; }
  bool ButtonsSwapped() const override { return swapped; }
  TPoint CursorPos() const override { return cursorPos; }
  bool EscapePressed() override { return ++escapePolls >= escapeAtPoll && escapeAtPoll > 0; }
  void ShowCaret(const TRect& rect) override {
    caret = rect;
    caretVisible = true;
  }
  void HideCaret() override { caretVisible = false; }
  void PlaceChild(TPxView& view, const TRect& bounds, bool visible) override;

 private:
  TPxView& view_;
};

}  // namespace quill
