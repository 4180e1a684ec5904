/*
 * Tests the pixel-view control driven by a test host. The tests cover client-area sizes derived
 * from the border and scroll bars, and painting that recomposes the back buffer only when it is
 * dirty or resized. They also cover input, timers and events, change listeners, and the resolving
 * of system colours. TRecordingView logs each handler call as a string and counts compositions, so
 * each test compares the log and the counter with what it expects.
 */
#include "platform/control/pxview.h"

#include <gtest/gtest.h>

#include "platform/control/testhost.h"
#include "platform/gui/syscolors.h"

namespace quill {
namespace {

// A control that records the input it receives and paints a checker of two
// colours, to see what the host drives and what it paints.
class TRecordingView : public TPxView {
 public:
  std::vector<std::string> calls;
  int composed = 0;

  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
    calls.push_back("down " + std::to_string(b) + " " + std::to_string(s) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  bool MouseWheel(TShiftState, int delta, int, int) override {
    calls.push_back("wheel " + std::to_string(delta));
    return true;
  }
  void TimerTick(int id) override {
    calls.push_back("tick " + std::to_string(id));
    // Stopping its own timer makes each timer fire once, so the second TickTimers adds no second
    // "tick 7" and the host's timer list ends empty.
    Host()->StopTimer(id);
  }

 protected:
  void ComposeBackBuffer() override {
    ++composed;
    TPxBitmap& buffer = BackBuffer();
    for (int y = 0; y < buffer.Height(); ++y)
      for (int x = 0; x < buffer.Width(); ++x) {
        // Each pixel takes three bytes in a row, so column x starts at byte x * 3.
        uint8_t* p = buffer.Scanline(y) + x * 3;
        // Odd x + y gives white, so pixel (1, 0) is white and (0, 0) is black.
        p[0] = p[1] = p[2] = ((x + y) % 2) ? 255 : 0;
      }
  }
};

TEST(PxView, ClientAreaIsTheOuterSizeLessBorderAndScrollBars) {
  TRecordingView view;
  TTestHost host(view, 311, 327);
  // With an outer width of 311, the 2-pixel sunken edge on each side leaves 307; without Ctl3D the
  // edge is 1 pixel, leaving 309.
  EXPECT_EQ(view.BorderWidth(), 2) << "a single border with Ctl3D is the sunken edge";
  EXPECT_EQ(view.ClientWidth(), 307);
  view.SetCtl3D(false);
  EXPECT_EQ(view.ClientWidth(), 309);
  view.SetBorderStyle(bsNone);
  EXPECT_EQ(view.ClientWidth(), 311);
  EXPECT_EQ(view.ClientHeight(), 327);

  EXPECT_TRUE(view.SetScrollBar(sbVertical, TScrollBarState{true, 0, 65535, 100, 0}));
  EXPECT_EQ(view.ClientWidth(), 311 - host.scrollBarExtent);
  EXPECT_EQ(host.bars[sbVertical].Page, 100);
  // SetScrollBar reports whether the client size changed, so changing only the page or position of
  // a shown bar returns false.
  EXPECT_FALSE(view.SetScrollBar(sbVertical, TScrollBarState{true, 0, 65535, 200, 5}))
      << "moving a shown bar leaves the client size";
  // A default TScrollBarState hides the bar, which widens the client back to 311 and so returns
  // true.
  EXPECT_TRUE(view.SetScrollBar(sbVertical, TScrollBarState{}));
  EXPECT_EQ(view.ClientWidth(), 311);
}

TEST(PxView, PaintComposesOnlyWhenDirtyAtTheClientSize) {
  TRecordingView view;
  view.SetBorderStyle(bsNone);
  TTestHost host(view, 5, 4);
  const TPxBitmap& buffer = host.PaintAll();
  EXPECT_EQ(buffer.Width(), 5);
  EXPECT_EQ(buffer.Height(), 4);
  EXPECT_EQ(buffer.PixelRGB(1, 0), (TRGB{255, 255, 255}));
  host.PaintAll();
  EXPECT_EQ(view.composed, 1) << "a clean buffer is only copied";
  // Invalidating passes the rectangle on to the host and marks the buffer dirty, so the next paint
  // composes a second time.
  view.InvalidateRect(TRect{1, 1, 2, 2});
  EXPECT_EQ(host.invalidated.back(), (TRect{1, 1, 2, 2}));
  host.PaintAll();
  EXPECT_EQ(view.composed, 2);
  // This paint finds the buffer clean, so composed stays at 2 until the resize below.
  host.PaintAll();
  view.SetBounds(8, 4);
  host.PaintAll();
  EXPECT_EQ(view.composed, 3) << "a new size recomposes";
  EXPECT_EQ(view.BackBuffer().Width(), 8);
}

TEST(PxView, TheBaseComposesTheBackgroundColour) {
  TPxView view;
  TTestHost host(view, 10, 10);
  EXPECT_EQ(view.Background(), clBtnFace);
  view.SetBackground(RGBColor(1, 2, 3));
  // TRGB lists the channels in the reverse order of RGBColor's arguments, so RGBColor(1, 2, 3)
  // reads back as {3, 2, 1}.
  EXPECT_EQ(host.PaintAll().PixelRGB(3, 3), (TRGB{3, 2, 1}));
}

TEST(PxView, HostDrivesInputTimersAndEvents) {
  TRecordingView view;
  TTestHost host(view, 50, 50);
  int entered = 0, left = 0, focused = 0;
  // Counts only calls whose sender is this view.
  view.OnMouseEnter = [&](TPxView* sender) { entered += sender == &view; };
  view.OnMouseLeave = [&](TPxView*) { ++left; };
  view.OnEnter = [&](TPxView*) { ++focused; };

  view.MouseEnter();
  // The handlers are called directly, without going through the host; the log shows mbLeft as 0
  // and ssShift | ssLeft as 9.
  view.MouseDown(mbLeft, ssShift | ssLeft, 3, 4);
  EXPECT_TRUE(view.MouseWheel(0, -120, 0, 0));
  view.MouseLeave();
  host.SetFocus();
  host.StartTimer(7, 50);
  host.TickTimers();
  host.TickTimers();
  EXPECT_EQ(view.calls, (std::vector<std::string>{"down 0 9 3,4", "wheel -120", "tick 7"}));
  EXPECT_EQ(entered, 1);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(focused, 1);
  EXPECT_TRUE(host.timers.empty());
}

TEST(PxView, ChangeListenersHearEveryStructuralChangeUntilRemoved) {
  TPxView view;
  int owner = 0;
  std::vector<int> heard;
  view.AddChangeListener([&](int kind, const std::vector<int>& indexes) {
    heard.push_back(kind);
    heard.insert(heard.end(), indexes.begin(), indexes.end());
  }, &owner);
  view.NotifyChangeListeners(1, {4, 5});
  // Listeners are removed by the owner pointer given when they were added, so the notification of
  // kind 2 is not heard.
  view.RemoveChangeListeners(&owner);
  view.NotifyChangeListeners(2, {6});
  EXPECT_EQ(heard, (std::vector<int>{1, 4, 5}));
}

TEST(SystemColors, ResolveToPlainColours) {
  EXPECT_EQ(ColorToRGB(RGBColor(1, 2, 3)), RGBColor(1, 2, 3));
  EXPECT_FALSE(IsSystemColor(ColorToRGB(clBtnFace)));
  EXPECT_FALSE(IsSystemColor(ColorToRGB(clWindowText)));
  // An index past the known system colours resolves to black instead of failing.
  EXPECT_EQ(ColorToRGB(clSystemColor | 200), clBlack) << "an unknown index resolves to black";
}

}  // namespace
}  // namespace quill
