/*
 * Tests TPxViewHost, the Qt widget that shows a TPxView. Qt events sent with
 * QCoreApplication::sendEvent reach the view's handlers translated into its terms. The host paints
 * the back buffer inside a border it draws itself, shows the view's scroll bars as QScrollBar
 * children and draws an inverted caret. It also places child views in host windows of their own.
 * TRecordingView logs mouse and scroll calls and paints red; TTypingView takes every key and
 * paints white.
 */
#include "platform/widgets/pxviewhost.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

namespace quill {
namespace {

class TRecordingView : public TPxView {
 public:
  std::vector<std::string> calls;
  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override {
    calls.push_back("down " + std::to_string(b) + " " + std::to_string(s) + " " + std::to_string(x) + "," + std::to_string(y));
  }
  // Sets the position to 10 whatever the scroll code, so the test below can check that the thumb
  // follows the control and not the slider's own step.
  void Scroll(TScrollBarKind bar, TScrollCode code, int) override {
    calls.push_back("scroll " + std::to_string(bar) + " " + std::to_string(code));
    TScrollBarState state = ScrollBar(bar);
    state.Position = 10;
    SetScrollBar(bar, state);
  }

 protected:
  void ComposeBackBuffer() override { BackBuffer().Fill(RGBColor(255, 0, 0)); }
};

// A control that wants every key, recording what it is given.
class TTypingView : public TPxView {
 public:
  std::string typed;
  std::vector<uint16_t> keys;
  void KeyDown(uint16_t& key, TShiftState) override { keys.push_back(key); }
  void KeyPress(char& key) override { typed += key; }
  // Returning true makes the host deliver Tab to KeyDown, as the first test checks.
  bool WantsAllKeys() const override { return true; }

 protected:
  void ComposeBackBuffer() override { BackBuffer().Fill(RGBColor(255, 255, 255)); }
};

TEST(PxViewHost, GivesTabAndInputMethodTextToAControlThatWantsAllKeys) {
  TTypingView view;
  TPxViewHost host(view);
  host.resize(40, 30);
  // The event's text "\t" also reaches KeyPress, which is why typed begins with a tab.
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t");
  QCoreApplication::sendEvent(&host, &tab);
  EXPECT_EQ(view.keys, std::vector<uint16_t>{VK_TAB});
  QInputMethodEvent composed;
  composed.setCommitString(QString::fromUtf8("\xC3\xA9\xE2\x82\xAC\xE4\xB8\xAD"));  // é € and a CJK letter
  QCoreApplication::sendEvent(&host, &composed);
  // KeyPress takes one char, so the host hands over committed text as its UTF-8 bytes, one call
  // per byte.
  EXPECT_EQ(view.typed, "\té€中");  // as UTF-8, whatever the script
}

TEST(PxViewHost, DrawsTheCaretInvertedUntilHidden) {
  TTypingView view;
  view.SetBorderStyle(bsNone);
  TPxViewHost host(view);
  host.resize(40, 30);
  host.show();
  host.ShowCaret(TRect{5, 4, 6, 20});
  QImage shot = host.grab().toImage();
  // The caret rectangle spans x = 5 only (right edge excluded), so inverting the white client
  // turns column 5 black and leaves column 6 white.
  EXPECT_EQ(shot.pixelColor(5, 10), QColor(0, 0, 0));
  EXPECT_EQ(shot.pixelColor(6, 10), QColor(255, 255, 255));
  host.HideCaret();
  shot = host.grab().toImage();
  EXPECT_EQ(shot.pixelColor(5, 10), QColor(255, 255, 255));
}

TEST(PxViewHost, PlacesAChildControlInItsOwnWindowOverTheClientArea) {
  TRecordingView parent;  // a sunken border of 2 pixels
  TTypingView child;
  child.SetBorderStyle(bsNone);
  TPxViewHost host(parent);
  host.resize(200, 150);
  host.PlaceChild(child, TRect{10, 20, 70, 45}, true);
  auto* window = host.findChild<TPxViewHost*>();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(&window->View(), &child);
  // TRect here is left, top, right, bottom: {10, 20, 70, 45} becomes width 60 and height 25,
  // shifted by the parent's 2-pixel edge to (12, 22).
  EXPECT_EQ(window->geometry(), QRect(12, 22, 60, 25));
  EXPECT_EQ(child.Width(), 60);
  EXPECT_EQ(child.Height(), 25);
  EXPECT_FALSE(window->isHidden());
  // Placing with false hides the existing child window and keeps it for reuse.
  host.PlaceChild(child, TRect{}, false);
  EXPECT_EQ(host.findChild<TPxViewHost*>(), window);  // the same window, hidden
  EXPECT_TRUE(window->isHidden());
}

TEST(PxViewHost, GivesTheControlItsSizeAndPaintsItsBackBufferInsideTheBorder) {
  TRecordingView view;
  TPxViewHost host(view);
  host.resize(40, 30);
  host.show();
  EXPECT_EQ(view.Width(), 40);
  // The outer width of 40, less 2 pixels of edge on each side, leaves 36.
  EXPECT_EQ(view.ClientWidth(), 36);
  const QImage shot = host.grab().toImage();
  EXPECT_EQ(shot.pixelColor(2, 2), QColor(255, 0, 0)) << "the client starts inside the 2-pixel edge";
  // The client covers x = 2..37 and y = 2..27, so (37, 27) is its last pixel.
  EXPECT_EQ(shot.pixelColor(37, 27), QColor(255, 0, 0));
  EXPECT_NE(shot.pixelColor(0, 0), QColor(255, 0, 0)) << "the edge is drawn by the host";
}

TEST(PxViewHost, ForwardsMouseInClientCoordinates) {
  TRecordingView view;
  TPxViewHost host(view);
  host.resize(40, 30);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(12, 7), QPointF(12, 7), Qt::LeftButton, Qt::LeftButton,
                    Qt::ShiftModifier);
  QCoreApplication::sendEvent(&host, &press);
  // The press at (12, 7), less the 2-pixel edge, arrives as (10, 5); Shift with the left button
  // gives the shift state 9.
  EXPECT_EQ(view.calls, (std::vector<std::string>{"down 0 9 10,5"}));
}

TEST(PxViewHost, ShowsTheControlsScrollBarsAndReportsTheirMoves) {
  TRecordingView view;
  view.SetBorderStyle(bsNone);
  TPxViewHost host(view);
  host.resize(100, 80);
  host.show();
  view.SetScrollBar(sbVertical, TScrollBarState{true, 0, 65535, 20000, 0});
  auto bars = host.findChildren<QScrollBar*>();
  QScrollBar* vertical = nullptr;
  for (QScrollBar* bar : bars)
    if (bar->orientation() == Qt::Vertical) vertical = bar;
  ASSERT_NE(vertical, nullptr);
  EXPECT_TRUE(vertical->isVisible());
  // Without a border the bar sits flush with the right side, so its last column is 99 of 0..99.
  EXPECT_EQ(vertical->geometry().right(), 99);
  EXPECT_EQ(view.ClientWidth(), 100 - host.ScrollBarExtent());
  vertical->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  // Logged as bar 1 and code 1: a single step forward on the vertical bar reaches the view's
  // Scroll.
  EXPECT_EQ(view.calls, (std::vector<std::string>{"scroll 1 1"}));
  EXPECT_EQ(vertical->sliderPosition(), 10) << "the control decides where the thumb goes";
}

}  // namespace
}  // namespace quill
