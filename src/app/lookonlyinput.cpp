/*
 * Drops the input that would change the main window while leaving the input that only looks. The
 * constructor installs an application-wide event filter and sets the busy cursor, and the
 * destructor undoes both. For each event, eventFilter passes anything that is not input, drops
 * every shortcut, and passes input aimed outside the window. It asks OnlyLooks about the rest,
 * which uses Scrollable for the wheel.
 */
#include "app/lookonlyinput.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScrollBar>
#include <QWidget>
#include <algorithm>

namespace quill {

namespace {

// Whether the event is something a person did with the mouse, the keys, a
// pen or a finger.
bool IsInput(const QEvent& event) {
  switch (event.type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::NativeGesture:
      return true;
    default:
      return false;
  }
}

// Whether `widget` is `root` or lies inside it.
bool IsWithin(const QWidget& widget, const QWidget& root) { return &widget == &root || root.isAncestorOf(&widget); }

}  // namespace

TLookOnlyInput::TLookOnlyInput(QWidget& window, std::vector<QWidget*> scrollable)
    : window_(window), scrollable_(std::move(scrollable)) {
  // Installed on the application, so the filter sees the events of every object, including those
  // the window does not own.
  QCoreApplication::instance()->installEventFilter(this);
  QGuiApplication::setOverrideCursor(Qt::BusyCursor);
}

TLookOnlyInput::~TLookOnlyInput() {
  // Undoes the one override cursor the constructor pushed, so the cursor the program had before
  // comes back.
  QGuiApplication::restoreOverrideCursor();
  QCoreApplication::instance()->removeEventFilter(this);
}

bool TLookOnlyInput::Scrollable(const QWidget& widget) const {
  // Null entries are skipped. A widget counts when it is a listed view or lies inside one, such as
  // a palette's cells.
  return std::any_of(scrollable_.begin(), scrollable_.end(),
                     [&widget](const QWidget* view) { return view != nullptr && IsWithin(widget, *view); });
}

bool TLookOnlyInput::OnlyLooks(const QEvent& event, const QWidget& widget) const {
  const bool onScrollBar = qobject_cast<const QScrollBar*>(&widget) != nullptr;
  switch (event.type()) {
    case QEvent::MouseMove:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
    case QEvent::Enter:
    case QEvent::Leave:
      return true;
    case QEvent::Wheel:
      // The wheel scrolls on a scroll bar anywhere in the window, but elsewhere only inside the
      // listed views.
      return onScrollBar || Scrollable(widget);
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
      // Clicks pass only on a scroll bar itself, so its arrows and handle work while a click on a
      // palette cell is dropped.
      return onScrollBar;
    default:
      return false;
  }
}

bool TLookOnlyInput::eventFilter(QObject* target, QEvent* event) {
  if (!IsInput(*event)) return false;
  // A shortcut is sent to its action, not to a widget; it always comes from
  // a key.
  if (event->type() == QEvent::Shortcut) return true;
  const auto* widget = qobject_cast<const QWidget*>(target);
  // Returning false passes the event on unchanged, as for non-widget targets.
  if (widget == nullptr || !IsWithin(*widget, window_)) return false;
  return !OnlyLooks(*event, *widget);
}

}  // namespace quill
