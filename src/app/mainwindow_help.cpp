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
  const std::pair<std::string_view, QWidget*> controls[] = {
      {"bt_About", bt_About},
      {"bt_Help", bt_Help},
      {"bt_Exit", bt_Exit},
      {"btnOpenImage", btnOpenImage},
      {"btnDeleteAllImages", btnDeleteAllImages},
      {"bt_Paste", bt_Paste},
      {"bt_RotateLeft", bt_RotateLeft},
      {"bt_RotateRight", bt_RotateRight},
      {"bt_AddText", bt_AddText},
      {"bt_Copy", bt_Copy},
      {"LMDSpeedButton4", LMDSpeedButton4},
      {"bt_ColorPaper", bt_ColorPaper},
      {"bt_PageSetup", bt_PageSetup},
      {"bt_NewPage", bt_NewPage},
      {"LMDSpeedButton1", LMDSpeedButton1},
      {"bt_Fit", bt_Fit},
      {"cb_AspectRatio", cb_AspectRatio},
      {"bt_FitToPage", bt_FitToPage},
      {"bt_DeleteObject", bt_DeleteObject},
      {"LMDSpeedButton8", LMDSpeedButton8},
      {"LMDSpeedButton7", LMDSpeedButton7},
      {"chb_Antialiasing", chb_Antialiasing},
      {"chb_SoftShadow", chb_SoftShadow},
      {"Label1", Label1},
      {"bt_Print", bt_Print},
      {"bt_SaveToPdf", bt_SaveToPdf},
      {"bt_Save", bt_Save},
      {"LMDSpeedButton2", LMDSpeedButton2},
      {"bt_ColorShape", bt_ColorShape},
      {"LMDSpeedButton6", LMDSpeedButton6},
      {"Label5", Label5},
      {"bt_Selection", bt_Selection},
      {"bt_AddLine", bt_AddLine},
      {"bt_AddPolyline", bt_AddPolyline},
      {"bt_AddRectangle", bt_AddRectangle},
      {"bt_AddShape", bt_AddShape},
      {"bt_AddCircle", bt_AddCircle},
      {"bt_AddEllipse", bt_AddEllipse},
  };
  for (const auto& [name, control] : controls)
    new THelpHover(control, [this, name = name] { ShowHelpEntry(name); }, [this] { bt_AboutMouseExit(); });

  // The easel and the palettes are window-less controls: their own enter
  // and leave events.
  VectView1->OnMouseEnter = [this](TPxView*) { ShowHelpEntry("VectView1"); };
  VectView1->OnMouseLeave = [this](TPxView*) { bt_AboutMouseExit(); };
  MultiView1->OnMouseEnter = [this](TPxView*) { ShowHelpEntry("MultiView1"); };
  MultiView1->OnMouseLeave = [this](TPxView*) { bt_AboutMouseExit(); };
  MultiView2->OnMouseEnter = [this](TPxView*) { ShowHelpEntry("MultiView2"); };
  MultiView2->OnMouseLeave = [this](TPxView*) { bt_AboutMouseExit(); };

  connect(bt_Help, &QAbstractButton::clicked, this, [this] { bt_HelpClick(); });
  connect(bt_About, &QAbstractButton::clicked, this, [this] { bt_AboutClick(); });
}

void TForm1::ShowHelpEntry(std::string_view controlName) { HelpRichView->ShowEntry(HelpEntryFor(controlName)); }

void TForm1::bt_AboutMouseExit() { HelpRichView->ShowEntry(DefaultHelpEntry()); }

void TForm1::bt_HelpClick() { OpenHelpDocument(this, openDocument_); }

void TForm1::bt_AboutClick() {
  if (aboutBox_ != nullptr) aboutBox_->exec();
}

}  // namespace quill
