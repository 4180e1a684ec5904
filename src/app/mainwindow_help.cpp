// The main window's help: the entry of whatever control the mouse is over,
// the "Help" command that opens the guide, and the "About" box.
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <utility>

#include "app/help/aboutbox.h"
#include "app/help/helpentries.h"
#include "app/help/helprichview.h"
#include "app/mainwindow.h"
#include "app/widgets/penwidthcombo.h"
#include "app/widgets/speedbutton.h"

namespace quill {

namespace {

// Watches one control for the mouse entering and leaving it.
class THelpHover : public QObject {
 public:
  THelpHover(QObject* control, std::function<void()> enter, std::function<void()> leave)
      : QObject(control), enter_(std::move(enter)), leave_(std::move(leave)) {
    control->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Enter) enter_();
    if (event->type() == QEvent::Leave) leave_();
    return false;
  }

 private:
  std::function<void()> enter_;
  std::function<void()> leave_;
};

}  // namespace

void TForm1::BindHelpEntries() {
  // Every control of the help table with a widget of its own, found by its
  // name. The easel and the palettes are window-less controls: they raise
  // enter and leave events of their own.
  for (std::string_view name : HelpControlNames()) {
    if (name == "VectView1" || name == "MultiView1" || name == "MultiView2") continue;
    QWidget* control = findChild<QWidget*>(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    Q_ASSERT_X(control != nullptr, "BindHelpEntries", "a control of the help table is missing");
    if (control == nullptr) continue;
    new THelpHover(control, [this, name] { ShowHelpEntry(name); }, [this] { bt_AboutMouseExit(); });
  }
  VectView1->OnMouseEnter = [this](TPxView*) { ShowHelpEntry("VectView1"); };
  VectView1->OnMouseLeave = [this](TPxView*) { bt_AboutMouseExit(); };
  MultiView1->OnMouseEnter = [this](TPxView*) { ShowHelpEntry("MultiView1"); };
  MultiView1->OnMouseLeave = [this](TPxView*) { bt_AboutMouseExit(); };
  MultiView2->OnMouseEnter = [this](TPxView*) { ShowHelpEntry("MultiView2"); };
  MultiView2->OnMouseLeave = [this](TPxView*) { bt_AboutMouseExit(); };

  // The pen-width list has no entry of its own: over it the panel shows the
  // default text, and back on the area around it, Label5, the pen-width
  // entry again. (When the mouse leaves the area too, Label5's own leave
  // follows and shows the default text.)
  new THelpHover(cb_PenWidth, [this] { bt_AboutMouseExit(); }, [this] { ShowHelpEntry("Label5"); });

  connect(bt_Help, &QAbstractButton::clicked, this, [this] { bt_HelpClick(); });
  connect(bt_About, &QAbstractButton::clicked, this, [this] { bt_AboutClick(); });
}

void TForm1::ShowHelpWhileOver(QWidget* control, std::string_view entryName) {
  new THelpHover(control, [this, entryName] { ShowHelpEntry(entryName); }, [this] { bt_AboutMouseExit(); });
}

void TForm1::ShowHelpEntry(std::string_view controlName) { HelpRichView->ShowEntry(HelpEntryFor(controlName)); }

void TForm1::bt_AboutMouseExit() { HelpRichView->ShowEntry(DefaultHelpEntry()); }

void TForm1::bt_HelpClick() { OpenHelpDocument(this, openDocument_); }

void TForm1::bt_AboutClick() {
  if (aboutBox_ != nullptr) aboutBox_->exec();
}

}  // namespace quill
