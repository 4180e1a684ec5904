#pragma once
// TPxViewHost: the Qt widget that hosts one window-less control.
//
// It forwards Qt's input to the control, paints the control's BackBuffer
// (through a QImage over its rows, without copying, one buffer pixel to one
// device pixel of the screen), draws the border, and carries out what the
// control asks of a window: cursors, focus, timers, scroll bars. When the
// window moves to a screen of another density the control is recomposed.
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <map>
#include <memory>

#include "platform/control/controlhost.h"
#include "platform/control/pxview.h"

namespace quill {

class TPxViewHost : public QWidget, public IControlHost {
  Q_OBJECT

 public:
  // The host does not own the control; the control must outlive the host or
  // be detached first.
  explicit TPxViewHost(TPxView& view, QWidget* parent = nullptr);
  ~TPxViewHost() override;

  TPxView& View() { return view_; }
  // Draws a frame in the highlight colour around the client area while the
  // control has the focus (the working areas of the window).
  void SetDrawsFocus(bool on);
  bool DrawsFocus() const { return drawsFocus_; }
  // The window of the child control (PlaceChild), or null.
  TPxViewHost* ChildHost() const { return child_.get(); }

  // IControlHost
  double DevicePixelRatio() const override;
  void InvalidateRect(const TRect& rect) override;
  void RepaintNow() override;
  void ShowCursor(int number) override;
  void SetFocus() override;
  bool Focused() const override;
  bool CanFocus() const override;
  void StartTimer(int id, int intervalMs) override;
  void StopTimer(int id) override;
  void SetScrollBar(TScrollBarKind bar, const TScrollBarState& state) override;
  int ScrollBarExtent() const override;
  bool IsButtonDown(TMouseButton button) const override;
  bool ButtonsSwapped() const override;
  TPoint CursorPos() const override;
  bool EscapePressed() override;
  void ShowCaret(const TRect& rect) override;
  void HideCaret() override;
  void PlaceChild(TPxView& child, const TRect& bounds, bool visible) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool event(QEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

 private:
  QPoint ClientOrigin() const;
  // Hands Tab or Shift+Tab to the control before the focus chain; true when
  // the control took it.
  bool OfferTab(QKeyEvent& event);
  void PaintCaret(QPainter& painter, const QImage& buffer);
  void PlaceScrollBars();
  void OnScrollAction(TScrollBarKind bar, int action);

  TPxView& view_;
  QScrollBar* bars_[2];
  std::map<int, std::unique_ptr<QTimer>> timers_;
  bool syncingBars_ = false;
  bool drawsFocus_ = false;
  // The caret: where it is (client coordinates), whether it is shown, and
  // whether the blink has it drawn right now.
  QRect caret_;
  bool caretShown_ = false;
  bool caretOn_ = false;
  QTimer caretBlink_;
  // The window of a child control; deleted before this widget.
  std::unique_ptr<TPxViewHost> child_;
};

}  // namespace quill
