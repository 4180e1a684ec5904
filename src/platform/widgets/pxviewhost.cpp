/*
 * Hosts a TPxView, a control that draws itself into a back buffer, inside a Qt widget. Qt's mouse,
 * key, wheel, focus and input-method events become calls on the view, with positions shifted by
 * the view's border so the view sees client coordinates. The view calls back through the host to
 * invalidate areas, set the cursor, run timers, show a caret and set up two scroll bars. Painting
 * first has the view paint the dirty area, then copies its buffer of device pixels onto the
 * widget, inverts the caret, and draws the focus frame and a sunken border over it.
 */
#include "platform/widgets/pxviewhost.h"

#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QStyle>
#include <QStyleHints>
#include <QWheelEvent>

#include "common/win1252.h"
#include "platform/control/cursors.h"
#include "platform/gui/qimagebridge.h"
#include "platform/widgets/bevel.h"
#include "platform/widgets/qtinput.h"

namespace quill {

namespace {

// The highlight frame's pen width; the pen is centred half of it inside the border, so the frame
// stays off the bevel.
constexpr int kFocusFrameWidth = 2;

// Turns AND/XOR cursor masks into Qt's bitmap and mask. The masks hold one bit per pixel, high bit
// first, and each row is padded to a whole 32-bit word.
QCursor MakeCursor(const TCursorImage& image) {
  // Qt's two bitmaps: bitmap 1 & mask 1 black, 0 & 1 white, 0 & 0
  // transparent, 1 & 0 inverting (on X11).
  QImage bits(image.Width, image.Height, QImage::Format_Mono);
  QImage mask(image.Width, image.Height, QImage::Format_Mono);
  bits.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  mask.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
  // Bytes per mask row, rounded up to 4: a 20-pixel row takes (20 + 31) / 32 * 4 = 4 bytes, and a
  // 33-pixel row takes 8.
  const int stride = (image.Width + 31) / 32 * 4;
  for (int y = 0; y < image.Height; ++y) {
    for (int x = 0; x < image.Width; ++x) {
      const size_t byte = static_cast<size_t>(y * stride + x / 8);
      const int bit = 0x80 >> (x % 8);
      // A mask shorter than the image reads as zero bits past its end, so a missing AND mask
      // leaves pixels opaque.
      const bool andBit = byte < image.AndMask.size() && (image.AndMask[byte] & bit);
      const bool xorBit = byte < image.XorMask.size() && (image.XorMask[byte] & bit);
      mask.setPixel(x, y, andBit ? 0 : 1);
      // AND 0 is opaque: XOR 0 gives black, XOR 1 white. AND 1 clears the mask: XOR 1 inverts, XOR
      // 0 is transparent.
      bits.setPixel(x, y, andBit ? (xorBit ? 1 : 0) : (xorBit ? 0 : 1));
    }
  }
  return QCursor(QBitmap::fromImage(bits), QBitmap::fromImage(mask), image.HotX, image.HotY);
}

}  // namespace

TPxViewHost::TPxViewHost(TPxView& view, QWidget* parent) : QWidget(parent), view_(view) {
  // Qt does not clear the widget before paintEvent, because the view's buffer is drawn over the
  // dirty area.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  // Moves with no button held still reach MouseMove.
  setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  // Both bars start hidden, and only SetScrollBar shows them. They never take the focus, so keys
  // stay with the view. Arrow and track clicks arrive as actions, and releasing the thumb sends a
  // final scPosition with its position.
  for (TScrollBarKind kind : {sbHorizontal, sbVertical}) {
    auto* bar = new QScrollBar(kind == sbHorizontal ? Qt::Horizontal : Qt::Vertical, this);
    bar->hide();
    bar->setFocusPolicy(Qt::NoFocus);
    connect(bar, &QAbstractSlider::actionTriggered, this, [this, kind](int action) { OnScrollAction(kind, action); });
    connect(bar, &QAbstractSlider::sliderReleased, this,
            [this, kind, bar] { view_.Scroll(kind, scPosition, bar->sliderPosition()); });
    bars_[kind] = bar;
  }
  // Blinking toggles caretOn_ and repaints just the caret's rectangle, moved from client to widget
  // coordinates.
  connect(&caretBlink_, &QTimer::timeout, this, [this] {
    caretOn_ = !caretOn_;
    update(caret_.translated(ClientOrigin()));
  });
  // Only a view that takes every key gets input-method text; inputMethodQuery answers ImEnabled
  // the same way.
  if (view_.WantsAllKeys()) setAttribute(Qt::WA_InputMethodEnabled);
  view_.AttachHost(this);
}

TPxViewHost::~TPxViewHost() {
  // Detaches only if the view still names this host, so a view attached elsewhere since keeps its
  // newer host.
  if (view_.Host() == this) view_.AttachHost(nullptr);
}

// With a border of 2, widget point (10, 7) is client point (8, 5).
QPoint TPxViewHost::ClientOrigin() const { return QPoint(view_.BorderWidth(), view_.BorderWidth()); }

// --- IControlHost -----------------------------------------------------------

double TPxViewHost::DevicePixelRatio() const { return devicePixelRatioF(); }

void TPxViewHost::InvalidateRect(const TRect& rect) {
  const QPoint o = ClientOrigin();
  update(QRect(rect.Left + o.x(), rect.Top + o.y(), rect.Width(), rect.Height()));
}

void TPxViewHost::RepaintNow() { repaint(); }

// crIBeam uses Qt's own I-beam, other numbers build a cursor from their mask image, and an unknown
// number falls back to the widget's default cursor.
void TPxViewHost::ShowCursor(int number) {
  if (number == crIBeam)
    setCursor(Qt::IBeamCursor);
  else if (const TCursorImage* image = FindCursor(number))
    setCursor(MakeCursor(*image));
  else
    unsetCursor();
}

void TPxViewHost::SetFocus() {
  // As a window that takes the focus does on the desktop, the control's
  // window becomes the active one: typing goes where the focus was set,
  // even when another window of the program (a tool window) was active.
  // Asked even when this window still counts as active: a click that
  // activates a tool window may not have reached the program yet.
  window()->activateWindow();
  setFocus(Qt::MouseFocusReason);
}
bool TPxViewHost::Focused() const { return hasFocus(); }
bool TPxViewHost::CanFocus() const { return isVisible() && isEnabled() && window()->isVisible(); }

void TPxViewHost::StartTimer(int id, int intervalMs) {
  // One QTimer per id, created and connected on the first start and then reused. Starting a
  // running id restarts it with the new interval.
  auto& timer = timers_[id];
  if (!timer) {
    timer = std::make_unique<QTimer>();
    connect(timer.get(), &QTimer::timeout, this, [this, id] { view_.TimerTick(id); });
  }
  timer->start(intervalMs);
}

void TPxViewHost::StopTimer(int id) {
  const auto found = timers_.find(id);
  // An id never started is ignored.
  if (found != timers_.end()) found->second->stop();
}

void TPxViewHost::SetScrollBar(TScrollBarKind kind, const TScrollBarState& state) {
  QScrollBar* bar = bars_[kind];
  // The setters below emit actionTriggered; the flag makes OnScrollAction drop those signals
  // rather than pass them to the view as the user scrolling.
  syncingBars_ = true;
  // Qt's maximum is the highest first visible position. For Min 0, Max 99 and Page 10 the range is
  // 0..90 with a page step of 10. Where Page exceeds the span, the outer max keeps the range from
  // ending below Min.
  bar->setRange(state.Min, std::max(state.Min, state.Max - std::max(state.Page - 1, 0)));
  bar->setPageStep(std::max(state.Page, 1));
  bar->setSliderPosition(state.Position);
  bar->setValue(state.Position);
  syncingBars_ = false;
  bar->setVisible(state.Visible);
  // Visibility changes which bar is shortened, so the bars are laid out again each time.
  PlaceScrollBars();
}

int TPxViewHost::ScrollBarExtent() const { return style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this); }

bool TPxViewHost::IsButtonDown(TMouseButton button) const {
  return (QGuiApplication::mouseButtons() & ToQtButton(button)) != 0;
}

// Always false: Qt already reports buttons as the user presses them.
bool TPxViewHost::ButtonsSwapped() const { return false; }

TPoint TPxViewHost::CursorPos() const {
  const QPoint p = mapFromGlobal(QCursor::pos()) - ClientOrigin();
  return TPoint{p.x(), p.y()};
}

namespace {

// Keeps user input from the program while a task runs inside one call, and
// notes whether Esc was pressed.
class TEscapeWatch : public QObject {
 public:
  bool escape = false;

 protected:
  // Swallows key, mouse-button, wheel, close and context-menu events while the watch is installed.
  // Paints, timers and mouse moves pass through, so windows still redraw.
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress:
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) escape = true;
        return true;
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::Close:
      case QEvent::ContextMenu:
        return true;
      default:
        return false;
    }
  }
};

}  // namespace

// Runs the pending events once, with the filter on every object. A long task can poll for Esc this
// way, while the clicks and keys that arrive meanwhile are consumed, never acted on.
bool TPxViewHost::EscapePressed() {
  TEscapeWatch watch;
  QCoreApplication::instance()->installEventFilter(&watch);
  QCoreApplication::processEvents();
  QCoreApplication::instance()->removeEventFilter(&watch);
  return watch.escape;
}

void TPxViewHost::ShowCaret(const TRect& rect) {
  const QRect next(rect.Left, rect.Top, rect.Width(), rect.Height());
  // The old place is repainted first so no inverted pixels stay behind when the caret moves.
  if (caretShown_) update(caret_.translated(ClientOrigin()));
  caret_ = next;
  caretShown_ = true;
  caretOn_ = true;
  // Each phase lasts half the flash time. The blink restarts on every move, so the caret is on
  // right after it; a flash time of 0 or less keeps it steady.
  const int flash = QGuiApplication::styleHints()->cursorFlashTime();
  if (flash > 0)
    caretBlink_.start(flash / 2);
  else
    caretBlink_.stop();
  update(caret_.translated(ClientOrigin()));
}

void TPxViewHost::HideCaret() {
  // Hiding an already hidden caret does nothing.
  if (!caretShown_) return;
  caretShown_ = false;
  caretBlink_.stop();
  update(caret_.translated(ClientOrigin()));
}

void TPxViewHost::PlaceChild(TPxView& child, const TRect& bounds, bool visible) {
  // There is only one child host; placing a different view replaces it, and the old host is
  // destroyed with its unique_ptr.
  if (!child_ || &child_->View() != &child) child_ = std::make_unique<TPxViewHost>(child, this);
  child_->setGeometry(QRect(QPoint(bounds.Left, bounds.Top) + ClientOrigin(), QSize(bounds.Width(), bounds.Height())));
  // A hidden window gets its resize event only when shown: size the control now.
  child.SetBounds(bounds.Width(), bounds.Height());
  child_->setVisible(visible);
  // The scroll bars stay above the child.
  for (QScrollBar* bar : bars_)
    if (!bar->isHidden()) bar->raise();
}

// --- scroll bars ------------------------------------------------------------

void TPxViewHost::PlaceScrollBars() {
  // The bars sit inside the border along the bottom and right. When both show, each is shortened
  // by the other's extent, leaving the corner that paintEvent fills. For 200×100, border 2 and
  // extent 16, the horizontal bar is at (2, 82) 180×16 and the vertical one at (182, 2) 16×80.
  const int border = view_.BorderWidth();
  const int extent = ScrollBarExtent();
  const bool h = view_.ScrollBarVisible(sbHorizontal), v = view_.ScrollBarVisible(sbVertical);
  const int innerW = width() - 2 * border, innerH = height() - 2 * border;
  if (h) bars_[sbHorizontal]->setGeometry(border, border + innerH - extent, innerW - (v ? extent : 0), extent);
  if (v) bars_[sbVertical]->setGeometry(border + innerW - extent, border, extent, innerH - (h ? extent : 0));
}

void TPxViewHost::OnScrollAction(TScrollBarKind kind, int action) {
  // Ignores signals raised while SetScrollBar updates the bar.
  if (syncingBars_) return;
  QScrollBar* bar = bars_[kind];
  TScrollCode code;
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: code = scLineDown; break;
    case QAbstractSlider::SliderSingleStepSub: code = scLineUp; break;
    case QAbstractSlider::SliderPageStepAdd: code = scPageDown; break;
    case QAbstractSlider::SliderPageStepSub: code = scPageUp; break;
    case QAbstractSlider::SliderToMinimum: code = scTop; break;
    case QAbstractSlider::SliderToMaximum: code = scBottom; break;
    case QAbstractSlider::SliderMove: code = scTrack; break;
    // Other actions, such as SliderNoAction, are not scrolling.
    default: return;
  }
  view_.Scroll(kind, code, bar->sliderPosition());
  // The control decides where the thumb goes; it has called SetScrollBar.
  bar->setSliderPosition(view_.ScrollBar(kind).Position);
}

// --- Qt events --------------------------------------------------------------

void TPxViewHost::paintEvent(QPaintEvent* event) {
  const QPoint o = ClientOrigin();
  // From the widget's dirty rectangle to client coordinates; QRect's right() and bottom() are
  // inclusive, hence + 1. The view repaints that area into its buffer before it is copied.
  const QRect area = event->rect().translated(-o);
  view_.Paint(TRect{area.left(), area.top(), area.right() + 1, area.bottom() + 1});

  QPainter painter(this);
  // The buffer holds device pixels: tagged with the ratio it was composed
  // at, it is drawn one buffer pixel to one pixel of the screen.
  const TDeviceScale& device = view_.Device();
  QImage buffer = WrapAsQImage(std::as_const(view_).BackBuffer());
  if (!buffer.isNull()) {
    buffer.setDevicePixelRatio(device.Ratio);
    const TRect d = device.Rect(TRect{area.left(), area.top(), area.right() + 1, area.bottom() + 1});
    const QRect source = QRect(d.Left, d.Top, d.Width(), d.Height()).intersected(buffer.rect());
    // The buffer position divided by the ratio is the logical position: with ratio 2, source left
    // 40 and border 1, the copy lands at x 21.
    if (!source.isEmpty())
      painter.drawImage(QPointF(source.left() / device.Ratio + o.x(), source.top() / device.Ratio + o.y()), buffer,
                        source);
    // Drawn after the buffer, so the caret inverts the freshly drawn picture.
    PaintCaret(painter, buffer);
  }
  const int border = view_.BorderWidth();
  if (drawsFocus_ && hasFocus()) {
    // Two pixels inside the border, over the control's own picture.
    painter.setPen(QPen(palette().color(QPalette::Highlight), kFocusFrameWidth));
    painter.setBrush(Qt::NoBrush);
    // With a border of 2 the pen is centred 3 pixels in from the edge.
    const int inset = border + kFocusFrameWidth / 2;
    painter.drawRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset));
  }
  if (border > 0) {
    // A sunken edge: dark above and left, light below and right.
    const QPalette& pal = palette();
    DrawBevel(painter, rect(), pal.color(QPalette::Mid), pal.color(QPalette::Light));
    // A second, darker ring only when the border is at least 2 wide.
    if (border > 1)
      DrawBevel(painter, rect().adjusted(1, 1, -1, -1), pal.color(QPalette::Dark), pal.color(QPalette::Midlight));
  }
  // The square where the bars meet belongs to neither bar and is filled with the window colour.
  if (view_.ScrollBarVisible(sbHorizontal) && view_.ScrollBarVisible(sbVertical)) {
    const int extent = ScrollBarExtent();
    painter.fillRect(width() - border - extent, height() - border - extent, extent, extent,
                     palette().color(QPalette::Window));
  }
}

// The caret inverts the device pixels under it.
void TPxViewHost::PaintCaret(QPainter& painter, const QImage& buffer) {
  // Nothing is drawn in the blink's off phase, so the buffer shows through.
  if (!caretShown_ || !caretOn_) return;
  const TDeviceScale& device = view_.Device();
  const TRect d = device.Rect(TRect{caret_.left(), caret_.top(), caret_.right() + 1, caret_.bottom() + 1});
  const QRect under = QRect(d.Left, d.Top, d.Width(), d.Height()).intersected(buffer.rect());
  if (under.isEmpty()) return;
  QImage inverted = buffer.copy(under);
  inverted.invertPixels();
  inverted.setDevicePixelRatio(device.Ratio);
  const QPoint o = ClientOrigin();
  painter.drawImage(QPointF(under.left() / device.Ratio + o.x(), under.top() / device.Ratio + o.y()), inverted);
}

void TPxViewHost::resizeEvent(QResizeEvent*) {
  // The view is told the whole widget size, border included, before the bars are placed for it.
  view_.SetBounds(width(), height());
  PlaceScrollBars();
}

void TPxViewHost::mousePressEvent(QMouseEvent* event) {
  // Mouse positions are shifted into client coordinates here and in the handlers below.
  const QPoint p = event->position().toPoint() - ClientOrigin();
  view_.MouseDown(FromQtButton(event->button()), ShiftStateOf(event->modifiers(), event->buttons()), p.x(), p.y());
}

void TPxViewHost::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint() - ClientOrigin();
  view_.MouseMove(ShiftStateOf(event->modifiers(), event->buttons()), p.x(), p.y());
}

void TPxViewHost::mouseReleaseEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint() - ClientOrigin();
  view_.MouseUp(FromQtButton(event->button()), ShiftStateOf(event->modifiers(), event->buttons()), p.x(), p.y());
}

void TPxViewHost::mouseDoubleClickEvent(QMouseEvent* event) {
  const QPoint p = event->position().toPoint() - ClientOrigin();
  // ssDouble is added so the view can tell the second click of a pair.
  view_.DblClick(FromQtButton(event->button()),
                 ShiftStateOf(event->modifiers(), event->buttons()) | ssDouble, p.x(), p.y());
}

void TPxViewHost::wheelEvent(QWheelEvent* event) {
  const QPoint p = event->position().toPoint() - ClientOrigin();
  const int delta = event->angleDelta().y();
  // Only vertical wheel turns are handled. An ignored event goes on to the parent widget, for
  // instance a scrolling container around the control.
  if (delta == 0 || !view_.MouseWheel(ShiftStateOf(event->modifiers(), event->buttons()), delta, p.x(), p.y()))
    event->ignore();
}

void TPxViewHost::keyPressEvent(QKeyEvent* event) {
  uint16_t key = VirtualKeyOf(event);
  // Mouse buttons come from the application, since a key event does not carry them.
  const TShiftState shift = ShiftStateOf(event->modifiers(), QGuiApplication::mouseButtons());
  if (key != 0) view_.KeyDown(key, shift);
  const QString text = event->text();
  // Characters are typed only without Ctrl or Alt, so a shortcut does not also insert text. They
  // go through Windows-1252, and characters it lacks are not typed.
  if (!text.isEmpty() && (shift & (ssCtrl | ssAlt)) == 0) {
    for (char c : Utf8ToWin1252(text.toStdString())) view_.KeyPress(c);
  }
}

void TPxViewHost::keyReleaseEvent(QKeyEvent* event) {
  uint16_t key = VirtualKeyOf(event);
  if (key != 0) view_.KeyUp(key, ShiftStateOf(event->modifiers(), QGuiApplication::mouseButtons()));
}

bool TPxViewHost::event(QEvent* event) {
  // Moved to a screen of another density: repaint all, which recomposes the
  // control at the new ratio.
  if (event->type() == QEvent::ScreenChangeInternal) update();
  // Before a shortcut of the window takes a key, the control may claim it.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    const uint16_t code = VirtualKeyOf(key);
    // Accepting the ShortcutOverride makes Qt send the key to this widget as a KeyPress instead of
    // firing the window's shortcut.
    if (code != 0 && view_.ClaimsKey(code, ShiftStateOf(key->modifiers(), QGuiApplication::mouseButtons()))) {
      key->accept();
      return true;
    }
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Tab is caught here because QWidget::event would otherwise move the focus before
    // keyPressEvent sees it.
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && OfferTab(*key)) return true;
  }
  return QWidget::event(event);
}

bool TPxViewHost::OfferTab(QKeyEvent& event) {
  // A control that wants every key gets Tab instead of the focus chain.
  if (view_.WantsAllKeys()) {
    keyPressEvent(&event);
    return true;
  }
  // Others may step through their own items with Tab and Shift+Tab; a Tab
  // the control leaves (past its last item) moves the focus on.
  if ((event.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) != 0) return false;
  uint16_t code = VK_TAB;
  TShiftState shift = ShiftStateOf(event.modifiers(), QGuiApplication::mouseButtons());
  // Qt reports Shift+Tab as Backtab, so the shift is added back and the view sees Shift with
  // VK_TAB.
  if (event.key() == Qt::Key_Backtab) shift |= ssShift;
  view_.KeyDown(code, shift);
  // The Tab counts as taken only if code reads 0 after KeyDown; false lets QWidget::event move the
  // focus.
  return code == 0;
}

void TPxViewHost::inputMethodEvent(QInputMethodEvent* event) {
  // Text an input method commits (compose sequences, dead keys) is typed
  // like any other.
  if (!event->commitString().isEmpty())
    for (char c : Utf8ToWin1252(event->commitString().toStdString())) view_.KeyPress(c);
  // Accepted even when nothing is committed, so preedit text does not reach other widgets.
  event->accept();
}

QVariant TPxViewHost::inputMethodQuery(Qt::InputMethodQuery query) const {
  if (query == Qt::ImEnabled) return view_.WantsAllKeys();
  // The caret in widget coordinates, so an input method places its popup beside it.
  if (query == Qt::ImCursorRectangle && caretShown_) return caret_.translated(ClientOrigin());
  return QWidget::inputMethodQuery(query);
}

void TPxViewHost::focusInEvent(QFocusEvent*) {
  view_.FocusIn();
  // The focus frame is drawn only with drawsFocus_ set, so only then is a repaint needed.
  if (drawsFocus_) update();
}

void TPxViewHost::focusOutEvent(QFocusEvent*) {
  view_.FocusOut();
  if (drawsFocus_) update();
}

void TPxViewHost::SetDrawsFocus(bool on) {
  drawsFocus_ = on;
  // The whole widget repaints, because the frame runs around all of it.
  update();
}
// Entering and leaving are passed on without a position.
void TPxViewHost::enterEvent(QEnterEvent*) { view_.MouseEnter(); }
void TPxViewHost::leaveEvent(QEvent*) { view_.MouseLeave(); }

}  // namespace quill
