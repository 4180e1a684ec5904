// The window by keyboard alone. Tab and Shift+Tab go round the working
// areas, Images Palette, easel, Pages Palette, help panel, and then the
// controls of the toolbars; each area shows that it has the focus. In the
// Images Palette Enter puts the chosen picture on the page and Delete
// removes the selected pictures; in the Pages Palette Delete removes the
// selected pages (both undone by Ctrl+Z). Shift+F10 and the Menu key open
// the context menu of the control with the focus, and the menu reaches
// every command of the buttons.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QSlider>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <utility>
#include <vector>

#include "app/help/helprichview.h"
#include "app/mainwindow.h"
#include "app/widgets/penwidthcombo.h"
#include "app/widgets/speedbutton.h"

namespace quill {

namespace {

// Takes some plain keys (no Shift, Ctrl or Alt) of one widget before the
// window's shortcuts: the palettes' Delete is theirs, not "Delete Object".
class TKeyHook : public QObject {
 public:
  using TKeys = std::vector<std::pair<int, std::function<void()>>>;
  TKeyHook(QWidget* target, TKeys keys) : QObject(target), keys_(std::move(keys)) { target->installEventFilter(this); }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) != 0)
      return false;
    for (const auto& [code, action] : keys_) {
      if (key->key() != code) continue;
      key->accept();
      if (event->type() == QEvent::KeyPress) action();
      return true;
    }
    return false;
  }

 private:
  TKeys keys_;
};

}  // namespace

void TForm1::BindKeyboard() {
  // The focus goes round the areas, then the toolbars' controls.
  focusChain_ = {MultiView1Host.get(), VectView1Host.get(), MultiView2Host.get(), HelpRichView,
                 TabControl->tabBar(),  tb_Transparency,     cb_AspectRatio,        chb_Antialiasing,
                 chb_SoftShadow,        cb_PenWidth,         AlbumButton};
  for (TPxViewHost* host : {MultiView1Host.get(), VectView1Host.get(), MultiView2Host.get()})
    host->SetDrawsFocus(true);

  new TKeyHook(MultiView1Host.get(), {{Qt::Key_Return, [this] { LMDSpeedButton1->click(); }},
                                      {Qt::Key_Enter, [this] { LMDSpeedButton1->click(); }},
                                      {Qt::Key_Delete, [this] { btnDeleteAllImages->click(); }}});
  new TKeyHook(MultiView2Host.get(), {{Qt::Key_Delete, [this] { LMDSpeedButton4->click(); }}});

  ContextMenu1 = new QAction(QStringLiteral("Context Menu"), this);
  ContextMenu1->setObjectName(QStringLiteral("ContextMenu1"));
  ContextMenu1->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10));
  ContextMenu1->setShortcutContext(Qt::WindowShortcut);
  addAction(ContextMenu1);
  connect(ContextMenu1, &QAction::triggered, this, [this] { ShowContextMenuFor(QApplication::focusWidget()); });

  AddButtonCommands();
}

bool TForm1::focusNextPrevChild(bool next) {
  // From a control of the chain to the next one that can take the focus
  // now (the pen-width list only while its page shows); from anywhere
  // else as Qt goes.
  const auto at = std::find(focusChain_.begin(), focusChain_.end(), QApplication::focusWidget());
  if (at == focusChain_.end()) return QWidget::focusNextPrevChild(next);
  const int count = static_cast<int>(focusChain_.size());
  const int from = static_cast<int>(at - focusChain_.begin());
  for (int step = 1; step < count; ++step) {
    QWidget* candidate = focusChain_[((from + (next ? step : -step)) % count + count) % count];
    if (candidate->isVisible() && candidate->isEnabled() && (candidate->focusPolicy() & Qt::TabFocus) != 0) {
      candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return true;
    }
  }
  return true;
}

void TForm1::ShowContextMenuFor(QWidget* focus) {
  if (focus == nullptr || focus->window() != this) focus = this;
  const QPoint at = focus->mapToGlobal(focus->rect().center());
  if (focus == MultiView2Host.get()) {
    ShowPageActions();
    PagesMenu->popup(at);
  } else {
    PopupMenu1->popup(at);
  }
}

// The buttons whose commands have no item or shortcut of their own get one,
// in submenus by area; each item clicks its button, so that it does exactly
// what the button does.
void TForm1::AddButtonCommands() {
  const auto submenu = [this](const char* name, const char* title, std::initializer_list<TSpeedButton*> buttons) {
    // Like the Align submenu: its item shows the first button's icon and
    // is one of the window's actions.
    QMenu* menu = PopupMenu1->addMenu((*buttons.begin())->icon(), QString::fromLatin1(title));
    menu->setObjectName(QString::fromLatin1(name));
    menu->menuAction()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Item"));
    addAction(menu->menuAction());
    for (TSpeedButton* button : buttons) {
      QAction* item = menu->addAction(button->icon(), button->toolTip());
      item->setObjectName(button->objectName() + QStringLiteral("Item"));
      item->setCheckable(button->isCheckable());
      item->setChecked(button->isChecked());
      connect(button, &QAbstractButton::toggled, item, &QAction::setChecked);
      connect(item, &QAction::triggered, button, [button] { button->click(); });
    }
    return menu;
  };
  // Each opens by its underlined letter (Shift+F10, then I for the
  // Images Palette's commands); the other items have none to clash with.
  PopupMenu1->addSeparator();
  submenu("ImagesMenu", "&Images Palette", {btnOpenImage, bt_Paste, btnDeleteAllImages, LMDSpeedButton1});
  QMenu* pages =
      submenu("PagesPaletteMenu", "Pa&ges Palette",
              {LMDSpeedButton2, bt_Print, bt_SaveToPdf, bt_Save, bt_Copy, LMDSpeedButton4});
  submenu("PageMenu", "&Page", {bt_ColorPaper, bt_Fit});
  submenu("DrawingMenu", "&Text, Line, Shape",
          {bt_Selection, bt_AddText, bt_AddLine, bt_AddPolyline, bt_AddRectangle, bt_AddShape, bt_AddCircle,
           bt_AddEllipse, bt_ColorShape, LMDSpeedButton6});
  submenu("ProgramMenu", "P&rogram", {bt_Help, bt_About, bt_Exit});
  // The Pages Palette's own menu offers its commands as well.
  PagesMenu->addSeparator();
  PagesMenu->addActions(pages->actions());
}

bool TForm1::OpensContextMenuByKey(QContextMenuEvent* event) {
  if (event->reason() != QContextMenuEvent::Keyboard) return false;
  ShowContextMenuFor(QApplication::focusWidget());
  event->accept();
  return true;
}

}  // namespace quill
