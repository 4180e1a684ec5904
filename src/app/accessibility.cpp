/*
 * Gives screen readers a view of the palettes and the easel, and makes a checkable button's toggle
 * act as a click. InstallAccessibility registers one factory, which Qt asks when it needs a
 * widget's interface. The factory builds a list interface for a view host showing a palette and a
 * canvas interface for one showing the easel. Those interfaces make one item interface per entry
 * or object, registered in Qt's cache. After a change the window calls AnnouncePaletteChange or
 * AnnounceEaselChange. These compare the view with what was last told and send reorder, selection,
 * name and description events only for what differs.
 */
#include "app/accessibility.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeySequence>
#include <QPointer>
#include <QStringList>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "easel/pxvectview.h"
#include "palettes/pxmultiview.h"
#include "platform/widgets/pxviewhost.h"

namespace quill {

namespace {


// A rectangle of the control's client area on the screen.
QRect ScreenRect(TPxViewHost& host, const TRect& client) {
  // The view's border lies inside the host widget, so client coordinates are shifted past it
  // before mapping to the screen.
  const int border = host.View().BorderWidth();
  const QPoint origin = host.mapToGlobal(QPoint(border, border));
  return QRect(origin.x() + client.Left, origin.y() + client.Top, client.Width(), client.Height());
}

// A changed selection, told as screen readers expect it: the selection
// within `control`, then the item that has the focus, if any.
void AnnounceSelectionWithin(QWidget& control, QAccessibleInterface* focus) {
  // The container's SelectionWithin goes first, then Focus on the current item, when there is one.
  QAccessibleEvent within(&control, QAccessible::SelectionWithin);
  QAccessible::updateAccessibility(&within);
  if (focus != nullptr) {
    QAccessibleEvent event(focus, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
  }
}

// The part of an item interface both kinds share: it belongs to a control
// whose host may go before the item does (the items live in Qt's cache of
// interfaces until the program ends); then it is no longer valid.
class TItemAccessible : public QAccessibleInterface {
 public:
  explicit TItemAccessible(TPxViewHost& host) : host_(&host) {}
  // The QPointer turns null when the host is destroyed. The item then reports itself invalid, and
  // its window and parent are null.
  bool isValid() const override { return !host_.isNull(); }
  QObject* object() const override { return nullptr; }
  QWindow* window() const override { return host_ ? host_->window()->windowHandle() : nullptr; }
  QAccessibleInterface* parent() const override { return host_ ? QAccessible::queryAccessibleInterface(host_) : nullptr; }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }
  void setText(QAccessible::Text, const QString&) override {}

 protected:
  QPointer<TPxViewHost> host_;
};

// --- the palettes ----------------------------------------------------------------------

class TPaletteAccessible;

class TEntryAccessible : public TItemAccessible {
 public:
  TEntryAccessible(TPxViewHost& host, TPxMultiView& palette, int index)
      : TItemAccessible(host), palette_(palette), index_(index) {}
  // index_ is fixed at creation. When entries are removed from the end, an item past EntryCount is
  // invalid until Announce deletes it.
  bool isValid() const override { return TItemAccessible::isValid() && index_ < palette_.EntryCount(); }
  QString text(QAccessible::Text kind) const override {
    if (!isValid() || kind != QAccessible::Name) return {};
    // The captions as the cell shows them, top to bottom.
    QStringList parts;
    for (TPxMText* caption :
         {palette_.TopCaption(index_), palette_.BottomCaption(index_), palette_.InfoCaption(index_)})
      if (caption != nullptr && !caption->Caption().empty()) parts << QString::fromStdString(caption->Caption());
    // With no captions the name counts from one, so index 2 reads "Entry 3".
    if (parts.isEmpty()) parts << QStringLiteral("Entry %1").arg(index_ + 1);
    return parts.join(QStringLiteral(", "));
  }
  QRect rect() const override {
    if (!isValid()) return {};
    const TPoint cell = palette_.EntryPosition(index_);
    // EntryPosition is in the palette's scrolled content; subtracting the view offset gives client
    // coordinates. A cell at y 300 with ViewY 200 sits at 100.
    const int x = cell.X - palette_.ViewX(), y = cell.Y - palette_.ViewY();
    return ScreenRect(*host_, TRect{x, y, x + palette_.ThumbWidth(), y + palette_.ThumbHeight()});
  }
  QAccessible::Role role() const override { return QAccessible::ListItem; }
  QAccessible::State state() const override {
    QAccessible::State s;
    if (!isValid()) {
      s.invalid = true;
      return s;
    }
    s.selectable = true;
    s.multiSelectable = palette_.EnableMultiSelect();
    s.focusable = true;
    s.selected = palette_.IsEntrySelected(index_);
    // The focused entry is the palette's SelectedIndex, and only while the host has keyboard
    // focus, matching focusChild.
    s.focused = host_->hasFocus() && palette_.SelectedIndex() == index_;
    const QRect shown = QRect(host_->mapToGlobal(QPoint(0, 0)), host_->size());
    s.invisible = !host_->isVisible();
    // An entry scrolled out of the host's screen rectangle is offscreen though still valid.
    s.offscreen = !shown.intersects(rect());
    return s;
  }

 private:
  TPxMultiView& palette_;
  int index_;
};

class TPaletteAccessible : public QAccessibleWidget {
 public:
  // Changes are told against what the palette held when an assistive
  // technology first looked at it.
  TPaletteAccessible(TPxViewHost& host, TPxMultiView& palette)
      : QAccessibleWidget(&host, QAccessible::List), host_(host), palette_(palette) {
    // The count and every entry's selection are taken as the baseline, so the first Announce tells
    // only later changes.
    shownCount_ = palette_.EntryCount();
    for (int i = 0; i < shownCount_; ++i) selected_.push_back(palette_.IsEntrySelected(i));
  }

  int childCount() const override { return palette_.EntryCount(); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    return Entry(index);
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    // Only interfaces already made are searched; an entry's interface exists once Entry has been
    // asked for it.
    for (size_t i = 0; i < entries_.size(); ++i)
      if (QAccessible::accessibleInterface(entries_[i]) == child) return static_cast<int>(i);
    return -1;
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    const int border = palette_.BorderWidth();
    // Qt gives screen coordinates. They are mapped into the host, moved past the border into
    // client coordinates, and hit-tested; a negative index means no entry there.
    const QPoint p = host_.mapFromGlobal(QPoint(x, y)) - QPoint(border, border);
    const int index = palette_.HitTest(p.x(), p.y());
    return index >= 0 ? Entry(index) : nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    const int current = palette_.SelectedIndex();
    return host_.hasFocus() && current >= 0 && current < childCount() ? Entry(current) : nullptr;
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.multiSelectable = palette_.EnableMultiSelect();
    return s;
  }

  // Tells of entries come or gone and of every entry whose selection changed.
  void Announce() {
    const int count = childCount();
    // A reorder is told when the count differs from the interfaces made so far or from the count
    // last told.
    const bool structure = static_cast<int>(entries_.size()) != count || shownCount_ != count;
    // Interfaces past the new count are deleted from the end, since each item is tied to its
    // position.
    while (static_cast<int>(entries_.size()) > count) {
      QAccessible::deleteAccessibleInterface(entries_.back());
      entries_.pop_back();
    }
    // New positions start as unselected, so an entry that arrives selected is told as a selection
    // change below.
    selected_.resize(count, false);
    if (structure) {
      shownCount_ = count;
      QAccessibleEvent reorder(&host_, QAccessible::ObjectReorder);
      QAccessible::updateAccessibility(&reorder);
    }
    bool changed = false;
    for (int i = 0; i < count; ++i) {
      const bool now = palette_.IsEntrySelected(i);
      if (now == selected_[i]) continue;
      selected_[i] = now;
      changed = true;
      QAccessible::State states;
      // The event names only the flag that changed; readers ask the item for its value.
      states.selected = true;
      QAccessibleStateChangeEvent event(Entry(i), states);
      QAccessible::updateAccessibility(&event);
    }
    // After the single changes, one SelectionWithin and the focus are told, only if any selection
    // moved.
    if (changed) AnnounceSelectionWithin(host_, focusChild());
  }

 private:
  // Each entry's interface is made once and kept while the entry lives.
  QAccessibleInterface* Entry(int index) const {
    // Every missing interface up to `index` is made in order, keeping entries_[i] the interface of
    // entry i. Asking for 5 when two exist makes 2 to 5.
    while (static_cast<int>(entries_.size()) <= index) {
      auto* entry = new TEntryAccessible(host_, palette_, static_cast<int>(entries_.size()));
      entries_.push_back(QAccessible::registerAccessibleInterface(entry));
    }
    return QAccessible::accessibleInterface(entries_[index]);
  }

  TPxViewHost& host_;
  TPxMultiView& palette_;
  mutable std::vector<QAccessible::Id> entries_;
  std::vector<bool> selected_;
  int shownCount_ = 0;
};

// --- the easel -------------------------------------------------------------------------

QString KindName(TPxVObjectKind kind) {
  switch (kind) {
    case pxvkPicture: return QStringLiteral("Picture");
    case pxvkText: return QStringLiteral("Text box");
    case pxvkLine: return QStringLiteral("Line");
    case pxvkBox: return QStringLiteral("Rectangle");
    case pxvkEllipse: return QStringLiteral("Ellipse");
    case pxvkCurve: return QStringLiteral("Curve");
    // Any other kind is read as a plain "Object".
    default: return QStringLiteral("Object");
  }
}

class TObjectAccessible : public TItemAccessible {
 public:
  TObjectAccessible(TPxViewHost& host, TPxVectView& easel, int handle)
      : TItemAccessible(host), easel_(easel), handle_(handle) {}
  // An object counts as valid only while its handle is still in the easel's z-order.
  bool isValid() const override { return TItemAccessible::isValid() && Object() != nullptr; }
  int Handle() const { return handle_; }
  QString text(QAccessible::Text kind) const override {
    const TPxVObject* object = isValid() ? Object() : nullptr;
    if (object == nullptr) return {};
    switch (kind) {
      case QAccessible::Name: {
        // A text box is named by its text, as it reads on the page.
        if (object->Kind != pxvkText) return KindName(object->Kind);
        // While this box is being edited, its name follows the editor's text rather than the
        // stored one.
        const std::string text = easel_.EditedObject() == handle_ ? std::string(easel_.TextEditor().Text())
                                                                   : object->Text.value_or(std::string());
        return QStringLiteral("%1: %2").arg(KindName(object->Kind), QString::fromStdString(text));
      }
      case QAccessible::Description: {
        // The left and top are read from the normalized frame's X1 and Y1; width and height come
        // from the easel.
        const TPxVFrame f = Normalized(object->Frame);
        return QStringLiteral("%1, at %2 from the left and %3 from the top, %4 wide and %5 high")
            .arg(KindName(object->Kind), Millimetres(f.X1), Millimetres(f.Y1), Millimetres(easel_.ObjWidth(handle_)),
                 Millimetres(easel_.ObjHeight(handle_)));
      }
      default: return {};
    }
  }
  QRect rect() const override {
    const TPxVObject* object = isValid() ? Object() : nullptr;
    if (object == nullptr) return {};
    const TPxVFrame f = Normalized(object->Frame);
    // The frame's corners in page pixels go through the easel's page-to-client mapping, then to
    // the screen.
    return ScreenRect(*host_, TRect{easel_.BitmapToScreenX(f.X1), easel_.BitmapToScreenY(f.Y1),
                                    easel_.BitmapToScreenX(f.X2), easel_.BitmapToScreenY(f.Y2)});
  }
  QAccessible::Role role() const override {
    const TPxVObject* object = isValid() ? Object() : nullptr;
    if (object == nullptr) return QAccessible::Graphic;
    return object->Kind == pxvkText ? QAccessible::StaticText : QAccessible::Graphic;
  }
  QAccessible::State state() const override {
    QAccessible::State s;
    const TPxVObject* object = isValid() ? Object() : nullptr;
    if (object == nullptr) {
      s.invalid = true;
      return s;
    }
    // Each state comes from a bit of the object's Style; only text boxes can be editable.
    s.selectable = (object->Style & pxvsSelectable) != 0;
    s.multiSelectable = true;
    s.selected = easel_.IsSelectedObject(handle_);
    s.invisible = (object->Style & pxvsVisible) == 0;
    s.movable = (object->Style & pxvsMovable) != 0;
    s.sizeable = (object->Style & pxvsSizeable) != 0;
    s.editable = object->Kind == pxvkText && object->TextEditable;
    // The focused object is the last selected one while the host has focus, matching the easel's
    // focusChild.
    s.focused = host_->hasFocus() && easel_.SelObjectsCount() > 0 && easel_.Selection().back() == handle_;
    return s;
  }

 private:
  const TPxVObject* Object() const {
    const auto& order = easel_.ZOrder();
    // easel_.Object is asked only for a handle still in the z-order; otherwise the result is null.
    return std::find(order.begin(), order.end(), handle_) != order.end() ? easel_.Object(handle_) : nullptr;
  }

  TPxVectView& easel_;
  int handle_;
};

class TEaselAccessible : public QAccessibleWidget {
 public:
  // Changes are told against what the easel held when an assistive
  // technology first looked at it.
  TEaselAccessible(TPxViewHost& host, TPxVectView& easel)
      : QAccessibleWidget(&host, QAccessible::Canvas), host_(host), easel_(easel) {
    // Every object's interface is made now, and its selection, name and description are kept as
    // the baseline for Announce.
    shownOrder_ = easel_.ZOrder();
    for (const int h : shownOrder_) {
      QAccessibleInterface* object = ObjectInterface(h);
      TShown& shown = objects_[h];
      shown.Selected = easel_.IsSelectedObject(h);
      shown.Name = object->text(QAccessible::Name);
      shown.Description = object->text(QAccessible::Description);
    }
  }

  QString text(QAccessible::Text kind) const override {
    if (kind != QAccessible::Description) return QAccessibleWidget::text(kind);
    const TPxBitmap& page = easel_.ViewBitmap();
    // Page pixels are tenths of a millimetre, so a 2100-pixel width reads "210.0 mm".
    return QStringLiteral("A page %1 wide and %2 high with %3 object(s), %4 selected")
        .arg(Millimetres(page.Width()), Millimetres(page.Height()))
        .arg(easel_.ObjectsCount())
        .arg(easel_.SelObjectsCount());
  }
  int childCount() const override { return easel_.ObjectsCount(); }
  QAccessibleInterface* child(int index) const override {
    if (index < 0 || index >= childCount()) return nullptr;
    // Children are numbered by z-order, bottom first, matching indexOfChild.
    return ObjectInterface(easel_.ObjectAt(index));
  }
  int indexOfChild(const QAccessibleInterface* child) const override {
    const auto* object = dynamic_cast<const TObjectAccessible*>(child);
    if (object == nullptr) return -1;
    const auto& order = easel_.ZOrder();
    const auto at = std::find(order.begin(), order.end(), object->Handle());
    return at == order.end() ? -1 : static_cast<int>(at - order.begin());
  }
  QAccessibleInterface* childAt(int x, int y) const override {
    // Searching from the top down makes the topmost object under the point win where objects
    // overlap.
    for (int i = childCount() - 1; i >= 0; --i) {
      QAccessibleInterface* object = child(i);
      if (object != nullptr && object->rect().contains(x, y)) return object;
    }
    return nullptr;
  }
  QAccessibleInterface* focusChild() const override {
    if (!host_.hasFocus() || easel_.SelObjectsCount() == 0) return nullptr;
    return ObjectInterface(easel_.Selection().back());
  }

  void Announce() {
    // Objects gone take their interfaces with them.
    const auto& order = easel_.ZOrder();
    // Entries whose handle left the z-order have their interfaces deleted and their remembered
    // state dropped.
    for (auto it = objects_.begin(); it != objects_.end();) {
      if (std::find(order.begin(), order.end(), it->first) == order.end()) {
        QAccessible::deleteAccessibleInterface(it->second.Id);
        it = objects_.erase(it);
      } else {
        ++it;
      }
    }
    // Any difference in order, including the same objects restacked, is told as one reorder.
    if (order != shownOrder_) {
      shownOrder_ = order;
      QAccessibleEvent reorder(&host_, QAccessible::ObjectReorder);
      QAccessible::updateAccessibility(&reorder);
    }
    bool changed = false;
    for (const int h : order) {
      QAccessibleInterface* object = ObjectInterface(h);
      // A new handle gets a fresh entry with Selected false, so a newly added object that is
      // selected is told as a selection change.
      TShown& shown = objects_[h];
      const bool selected = easel_.IsSelectedObject(h);
      if (selected != shown.Selected) {
        shown.Selected = selected;
        changed = true;
        QAccessible::State states;
        states.selected = true;
        QAccessibleStateChangeEvent event(object, states);
        QAccessible::updateAccessibility(&event);
      }
      // Name and description are compared with what was last told, so editing a text box or moving
      // an object sends its own event.
      const QString name = object->text(QAccessible::Name), description = object->text(QAccessible::Description);
      if (name != shown.Name) {
        shown.Name = name;
        QAccessibleEvent event(object, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
      }
      if (description != shown.Description) {
        shown.Description = description;
        QAccessibleEvent event(object, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&event);
      }
    }
    if (changed) AnnounceSelectionWithin(host_, focusChild());
  }

 private:
  struct TShown {
    QAccessible::Id Id = 0;
    bool Selected = false;
    QString Name, Description;
  };
  QAccessibleInterface* ObjectInterface(int handle) const {
    // Id 0 marks an entry with no registered interface yet. operator[] creates the entry, which is
    // why objects_ is mutable.
    TShown& shown = objects_[handle];
    if (shown.Id == 0)
      shown.Id = QAccessible::registerAccessibleInterface(new TObjectAccessible(host_, easel_, handle));
    return QAccessible::accessibleInterface(shown.Id);
  }

  TPxViewHost& host_;
  TPxVectView& easel_;
  mutable std::map<int, TShown> objects_;
  std::vector<int> shownOrder_;
};

// --- checkable buttons ---------------------------------------------------------------------

// A button that stays down (a tool of the drawing toolbar, a check box) as
// Qt shows it, except for what its action does: Qt's own "Toggle" only flips
// the check, and the command behind the button (choosing the tool, keeping a
// picture's proportions) hangs on the click, so a screen reader's toggle
// changed the look and nothing else. Here the toggle is a click.
class TCheckableButtonAccessible : public QAccessibleWidget {
 public:
  explicit TCheckableButtonAccessible(QAbstractButton& button) : QAccessibleWidget(&button, RoleOf(button)) {}

  QString text(QAccessible::Text kind) const override {
    QString text = QAccessibleWidget::text(kind);
    // With no accessible name set, the button's text is used with mnemonic ampersands removed, so
    // "&Pen" reads "Pen".
    if (kind == QAccessible::Name && text.isEmpty()) text = QString(Button().text()).remove(QLatin1Char('&'));
    return text;
  }
  QAccessible::State state() const override {
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = true;
    s.checked = Button().isChecked();
    s.pressed = Button().isDown();
    return s;
  }
  QStringList actionNames() const override {
    QStringList names;
    // The toggle is offered first, and only while the button is enabled.
    if (Button().isEnabled()) names << toggleAction();
    return names + QAccessibleWidget::actionNames();
  }
  void doAction(const QString& name) override {
    if (name != toggleAction()) return QAccessibleWidget::doAction(name);
    // click() runs the command hung on the click as well as flipping the check.
    if (Button().isEnabled()) Button().click();
  }
  QStringList keyBindingsForAction(const QString& name) const override {
    // The button's own shortcut is offered as the toggle's key, in the platform's text.
    if (name != toggleAction() || Button().shortcut().isEmpty()) return QAccessibleWidget::keyBindingsForAction(name);
    return {Button().shortcut().toString(QKeySequence::NativeText)};
  }

 private:
  static QAccessible::Role RoleOf(const QAbstractButton& button) {
    // Auto-exclusive buttons, one of a group, are read as radio buttons; others as check boxes.
    return button.autoExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
  }
  QAbstractButton& Button() const { return *static_cast<QAbstractButton*>(widget()); }
};

QAccessibleInterface* ControlInterface(const QString& className, QObject* object) {
  // Only when asked with the button's own class name; Qt may ask again with each base class name
  // while looking for an interface.
  if (auto* button = qobject_cast<QAbstractButton*>(object);
      button != nullptr && button->isCheckable() && className == QLatin1String(object->metaObject()->className()))
    return new TCheckableButtonAccessible(*button);
  // Only TPxViewHost is handled here. The hosted view's type chooses the interface, and any other
  // view gets none.
  if (className != QLatin1String(TPxViewHost::staticMetaObject.className())) return nullptr;
  auto* host = static_cast<TPxViewHost*>(object);
  if (auto* palette = dynamic_cast<TPxMultiView*>(&host->View())) return new TPaletteAccessible(*host, *palette);
  if (auto* easel = dynamic_cast<TPxVectView*>(&host->View())) return new TEaselAccessible(*host, *easel);
  return nullptr;
}

}  // namespace

void InstallAccessibility() {
  // A function-local static is initialized once, so repeated calls register the factory only once.
  static const bool installed = [] {
    QAccessible::installFactory(ControlInterface);
    return true;
  }();
  (void)installed;
}

QString Millimetres(int pixels) {
  // One pixel is a tenth of a millimetre: 2970 gives "297.0 mm".
  return QStringLiteral("%1 mm").arg(QString::number(pixels / 10.0, 'f', 1));
}

void AnnouncePaletteChange(TPxViewHost& host) {
  // The cast fails when the host shows no palette; then nothing is told.
  if (auto* palette = dynamic_cast<TPaletteAccessible*>(QAccessible::queryAccessibleInterface(&host)))
    palette->Announce();
}

void AnnounceEaselChange(TPxViewHost& host) {
  // The cast fails when the host shows no easel; then nothing is told.
  if (auto* easel = dynamic_cast<TEaselAccessible*>(QAccessible::queryAccessibleInterface(&host))) easel->Announce();
}

}  // namespace quill
