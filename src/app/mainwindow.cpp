#include "app/mainwindow.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSettings>

#include "app/accessibility.h"
#include "app/artwork.h"
#include "app/fonts.h"
#include "app/widgets/gradientpanel.h"
#include "app/widgets/penwidthcombo.h"

namespace quill {

TForm1::TForm1(const TStartupClock& clock, QWidget* parent) : QWidget(parent) {
  // Before any control exists: Qt keeps the first accessible interface it
  // makes for a control (a button checked while the window is built gets
  // one), and the window's own interfaces must be that one.
  InstallAccessibility();
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Quillmere"));
  setWindowIcon(ProgramIcon());
  setFont(WindowFont());
  setMinimumSize(kMinWidth, kMinHeight);
  resize(kStartWidth, kStartHeight);
  move(screen()->availableGeometry().center() - rect().center());

  CreateLayout();
  AddArrangeOnPageButton();
  BindHelpEntries();
  CreatePopupMenu();
  CreateColorDialogs();
  FormCreate(clock);
}

TForm1::~TForm1() { FormDestroy(); }

void TForm1::SetDialogs(Tftext* textStyleDialog, TAboutBox* aboutBox) {
  ftext_ = textStyleDialog;
  aboutBox_ = aboutBox;
  BindTextStyleDialog();
}

// --- life cycle -------------------------------------------------------------------

void TForm1::FormCreate(const TStartupClock& clock) {
  HoldForSplash(clock);
  ConfigurePalettes();
  pageColor_ = clWhite;
  brushColor_ = clWhite;
  penColor_ = clBlack;
  RememberDialogColours();
  ResetPage();
  BindEaselCommands();
  BindImagesCommands();
  cb_PenWidthChange();
  bt_AboutMouseExit();
  BindPagesCommands();
  CreateHistory();
  CreateAlbumMenu();
  WatchWorkChanges();
  BindKeyboard();
  BindAccessibility();
}

void TForm1::FormShow() { setAcceptDrops(true); }

bool TForm1::FormCloseQuery() {
  SaveSettings();
  // The work is kept before anything is released.
  if (keeper_) keeper_->WriteOnClose();
  ++closeCount_;
  blankPage_.Free();
  ReleasePalettes();
  ClearEasel();
  return true;
}

void TForm1::FormDestroy() { setAcceptDrops(false); }

void TForm1::bt_ExitClick() { close(); }

void TForm1::cb_PenWidthChange() {
  penWidth_ = cb_PenWidth->CurrentWidth();
  VectView1->SetObjPenWidth(-1, penWidth_);
}

// --- Qt events ----------------------------------------------------------------------

void TForm1::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintGradient(painter, rect(), kWindowGradient);
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) FormShow();
}

void TForm1::closeEvent(QCloseEvent* event) {
  if (FormCloseQuery())
    event->accept();
  else
    event->ignore();
}

void TForm1::contextMenuEvent(QContextMenuEvent* event) {
  // The Menu key: the menu of the control with the focus.
  if (OpensContextMenuByKey(event)) return;
  // The Pages Palette has a menu of its own; everywhere else the window's.
  const bool onPages = MultiView2Host->rect().contains(MultiView2Host->mapFromGlobal(event->globalPos()));
  if (onPages) ShowPageActions();
  (onPages ? PagesMenu : PopupMenu1)->popup(event->globalPos());
  event->accept();
}

}  // namespace quill
