// The window's context menu. It opens on a right-click anywhere in the
// window (no control has a menu of its own), and its shortcuts are the
// window's keyboard shortcuts, active whether the menu is open or not. Each
// item calls the same handler as the matching button.
#include <QAction>
#include <QMenu>

#include "app/artwork.h"
#include "app/mainwindow.h"

namespace quill {

QAction* TForm1::AddMenuItem(const char* name, const char* caption, const char* glyph, const QKeySequence& shortcut) {
  auto* item = new QAction(MenuIcon(QString::fromLatin1(glyph)), QString::fromLatin1(caption), this);
  item->setObjectName(QString::fromLatin1(name));
  item->setShortcut(shortcut);
  item->setShortcutContext(Qt::WindowShortcut);
  item->setShortcutVisibleInContextMenu(true);
  PopupMenu1->addAction(item);
  addAction(item);
  return item;
}

void TForm1::CreatePopupMenu() {
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  // They name the step they would take: "Undo Move", "Redo Flip Left".
  Undo1 = AddMenuItem("Undo1", "Undo", "undo", QKeySequence(Qt::CTRL | Qt::Key_Z));
  Redo1 = AddMenuItem("Redo1", "Redo", "redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
  Redo1->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
  PopupMenu1->addSeparator();
  NewPage2 = AddMenuItem("NewPage2", "New Page", "new_page", QKeySequence(Qt::CTRL | Qt::Key_N));
  PopupMenu1->addSeparator();
  FittoPage2 = AddMenuItem("FittoPage2", "Fit to Page", "fit_object", QKeySequence(Qt::CTRL | Qt::Key_T));
  AddCropMenuItems();
  AddArrangeOnPageCommands();
  PopupMenu1->addSeparator();
  BringtoFront2 = AddMenuItem("BringtoFront2", "Bring to Front", "bring_front", QKeySequence(Qt::CTRL | Qt::Key_F));
  SendtoBack2 = AddMenuItem("SendtoBack2", "Send to Back", "send_back", QKeySequence(Qt::CTRL | Qt::Key_B));
  PopupMenu1->addSeparator();
  FlipLeft2 = AddMenuItem("FlipLeft2", "Flip Left", "flip_left", QKeySequence(Qt::CTRL | Qt::Key_L));
  FlipRight2 = AddMenuItem("FlipRight2", "Flip Right", "flip_right", QKeySequence(Qt::CTRL | Qt::Key_R));
  PopupMenu1->addSeparator();
  AddArrangeMenuItems();
  PopupMenu1->addSeparator();
  DeleteObject2 = AddMenuItem("DeleteObject2", "Delete Object", "delete_object", QKeySequence(Qt::Key_Delete));
  PopupMenu1->addSeparator();
  PageSetup1 = AddMenuItem("PageSetup1", "Page Setup...", "page_setup", QKeySequence(Qt::CTRL | Qt::Key_S));

  // The Pages Palette's menu: a right-click on the palette opens it.
  PagesMenu = new QMenu(this);
  PagesMenu->setObjectName(QStringLiteral("PagesMenu"));
  EditPage1 = new QAction(MenuIcon(QStringLiteral("edit_page")), QStringLiteral("Edit Page"), this);
  EditPage1->setObjectName(QStringLiteral("EditPage1"));
  PagesMenu->addAction(EditPage1);
  ReplacePage1 = new QAction(MenuIcon(QStringLiteral("add_page")), QStringLiteral("Replace Page"), this);
  ReplacePage1->setObjectName(QStringLiteral("ReplacePage1"));
  ReplacePage1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A));
  ReplacePage1->setShortcutContext(Qt::WindowShortcut);
  ReplacePage1->setShortcutVisibleInContextMenu(true);
  PagesMenu->addAction(ReplacePage1);
  addAction(ReplacePage1);
  PagesMenu->addSeparator();
  PagesMenu->addAction(Undo1);
  PagesMenu->addAction(Redo1);
}

}  // namespace quill
