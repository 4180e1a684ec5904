// The window by keyboard alone: the focus goes round the working areas with
// Tab, the palettes take Enter and Delete, Shift+F10 and the Menu key open
// the menu of the control with the focus, and every button's command is an
// item of the context menu or has a shortcut.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow.h"
#include "app/widgets/speedbutton.h"
#include "fakeclock.h"
#include "findnamed.h"
#include "palettes/pxmultiview.h"

namespace quill {
namespace {

TPxBitmap Plain(int width, int height, TColor color) {
  TPxBitmap b(width, height, pxpf24RGB);
  b.Fill(color);
  return b;
}

class Keyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TForm1>(fake.Clock());
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    form->ForgetHistory();
  }

  template <typename T = QWidget>
  T* Find(const char* name) const {
    return testing_app::FindNamed<T>(*form, name);
  }
  static QWidget* Focus() { return QApplication::focusWidget(); }
  static std::string FocusName() { return Focus() != nullptr ? Focus()->objectName().toStdString() : "(none)"; }
  static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(Focus(), key, modifiers);
  }
  void FocusOn(const char* name) {
    // A menu closed leaves the window inactive on the offscreen platform.
    for (int i = 0; i < 20 && FocusName() != name; ++i) {
      form->activateWindow();
      Find(name)->setFocus(Qt::OtherFocusReason);
      QTest::qWait(20);
    }
    ASSERT_EQ(FocusName(), name);
  }
  // Two pictures in the Images Palette, the second selected.
  void TwoPictures() {
    form->ImagesPalette().AddEntryFromBitmap(Plain(40, 30, clRed));
    form->ImagesPalette().AddEntryFromBitmap(Plain(30, 40, clBlue));
    form->ImagesPalette().SetSelectedIndex(1);
  }

  TFakeClock fake;
  std::unique_ptr<TForm1> form;
};

TEST_F(Keyboard, TabGoesRoundTheAreasAndThenTheToolbars) {
  FocusOn("MultiView1");
  std::vector<std::string> forward;
  for (int i = 0; i < 3; ++i) {
    Key(Qt::Key_Tab);
    forward.push_back(FocusName());
  }
  EXPECT_EQ(forward, (std::vector<std::string>{"VectView1", "MultiView2", "HelpRichView"}));
  // The toolbars' controls follow, and then the Images Palette again.
  std::vector<std::string> rest;
  for (int i = 0; i < 20 && FocusName() != "MultiView1"; ++i) {
    Key(Qt::Key_Tab);
    rest.push_back(FocusName());
  }
  ASSERT_EQ(rest.back(), "MultiView1") << ::testing::PrintToString(rest);
  for (const char* area : {"VectView1", "MultiView2", "HelpRichView"})
    EXPECT_EQ(std::count(rest.begin(), rest.end(), area), 0) << area;
  EXPECT_GE(rest.size(), 4u);  // the slider and the three boxes at least

  // Shift+Tab goes back the same way.
  FocusOn("HelpRichView");
  std::vector<std::string> backward;
  for (int i = 0; i < 3; ++i) {
    Key(Qt::Key_Backtab, Qt::ShiftModifier);
    backward.push_back(FocusName());
  }
  EXPECT_EQ(backward, (std::vector<std::string>{"MultiView2", "VectView1", "MultiView1"}));
}

TEST_F(Keyboard, OnTheEaselTabVisitsEveryObjectBeforeTheFocusMovesOn) {
  TwoPictures();
  FocusOn("MultiView1");
  Key(Qt::Key_Return);
  form->ImagesPalette().SetSelectedIndex(0);
  Key(Qt::Key_Return);
  TEaselView& easel = form->Easel();
  ASSERT_EQ(easel.ObjectsCount(), 2);
  easel.DeselectAllObjects();
  FocusOn("MultiView1");
  Key(Qt::Key_Tab);
  ASSERT_EQ(FocusName(), "VectView1");
  Key(Qt::Key_Tab);
  EXPECT_EQ(easel.Selection(), std::vector<int>{easel.ObjectAt(0)});
  Key(Qt::Key_Tab);
  EXPECT_EQ(easel.Selection(), std::vector<int>{easel.ObjectAt(1)});
  EXPECT_EQ(FocusName(), "VectView1");
  Key(Qt::Key_Tab);
  EXPECT_EQ(FocusName(), "MultiView2");
  EXPECT_EQ(easel.SelObjectsCount(), 0);
  Key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(FocusName(), "VectView1");
  Key(Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(easel.Selection(), std::vector<int>{easel.ObjectAt(1)});
  // Esc empties the selection; the focus stays.
  Key(Qt::Key_Escape);
  EXPECT_EQ(easel.SelObjectsCount(), 0);
  EXPECT_EQ(FocusName(), "VectView1");
}

TEST_F(Keyboard, EnterPutsThePictureOnThePageAndDeleteRemovesPicturesUndoably) {
  TwoPictures();
  FocusOn("MultiView1");
  Key(Qt::Key_Return);
  TEaselView& easel = form->Easel();
  ASSERT_EQ(easel.ObjectsCount(), 1);
  EXPECT_EQ(easel.ObjBitmap(easel.ObjectAt(0))->Width(), 30);
  // Delete in the palette is the palette's, not "Delete Object".
  Key(Qt::Key_Delete);
  EXPECT_EQ(form->ImagesPalette().EntryCount(), 1);
  EXPECT_EQ(easel.ObjectsCount(), 1);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(form->ImagesPalette().EntryCount(), 2);
  // On the easel Delete removes the selected object as before.
  FocusOn("VectView1");
  easel.SelectObject(easel.ObjectAt(0));
  Key(Qt::Key_Delete);
  EXPECT_EQ(easel.ObjectsCount(), 0);
  EXPECT_EQ(form->ImagesPalette().EntryCount(), 2);
}

TEST_F(Keyboard, DeleteInThePagesPaletteRemovesTheSelectedPagesUndoably) {
  Find<QAbstractButton>("LMDSpeedButton2")->click();
  Find<QAbstractButton>("LMDSpeedButton2")->click();
  TPxMultiView& pages = form->PagesPalette();
  ASSERT_EQ(pages.EntryCount(), 2);
  pages.SetSelectedIndex(0);
  FocusOn("MultiView2");
  Key(Qt::Key_Delete);
  EXPECT_EQ(pages.EntryCount(), 1);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(pages.EntryCount(), 2);
}

// Shift+F10 and the Menu key: the Pages Palette's own menu there, the
// window's elsewhere, opened at the control.
TEST_F(Keyboard, ShiftF10AndTheMenuKeyOpenTheMenuOfTheFocus) {
  QMenu* window = Find<QMenu>("PopupMenu1");
  QMenu* pages = Find<QMenu>("PagesMenu");
  const auto opened = [&](const std::function<void()>& open) {
    QMenu* shown = nullptr;
    QTimer::singleShot(0, [&] {
      shown = window->isVisible() ? window : pages->isVisible() ? pages : nullptr;
      window->close();
      pages->close();
    });
    open();
    QTest::qWait(50);
    return shown;
  };
  FocusOn("VectView1");
  EXPECT_EQ(opened([] { Key(Qt::Key_F10, Qt::ShiftModifier); }), window);
  FocusOn("MultiView2");
  EXPECT_EQ(opened([] { Key(Qt::Key_F10, Qt::ShiftModifier); }), pages);
  FocusOn("MultiView1");
  EXPECT_EQ(opened([] {
              QContextMenuEvent menuKey(QContextMenuEvent::Keyboard, QPoint(5, 5), Focus()->mapToGlobal(QPoint(5, 5)));
              QApplication::sendEvent(Focus(), &menuKey);
            }),
            window);
}

// Shift+F10, then a letter: the area submenus open by their underlined
// letters.
TEST_F(Keyboard, TheAreaSubmenusOpenByTheirUnderlinedLetters) {
  QMenu* window = Find<QMenu>("PopupMenu1");
  const struct {
    Qt::Key Letter;
    const char* Submenu;
  } cases[] = {{Qt::Key_I, "ImagesMenu"},
               {Qt::Key_G, "PagesPaletteMenu"},
               {Qt::Key_P, "PageMenu"},
               {Qt::Key_T, "DrawingMenu"},
               {Qt::Key_R, "ProgramMenu"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Submenu);
    window->popup(form->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::keyClick(window, c.Letter);
    auto* submenu = Find<QMenu>(c.Submenu);
    EXPECT_TRUE(QTest::qWaitFor([&] { return submenu->isVisible(); }, 2000));
    submenu->close();
    window->close();
  }
}

// Each button's command is an item of the context menu (or of one of its
// submenus) or a window shortcut.
TEST_F(Keyboard, EveryButtonsCommandIsInTheContextMenu) {
  const std::map<std::string, std::string> itemsOfTheDesign = {
      {"bt_NewPage", "NewPage2"},         {"bt_PageSetup", "PageSetup1"},       {"bt_FitToPage", "FittoPage2"},
      {"LMDSpeedButton8", "BringtoFront2"}, {"LMDSpeedButton7", "SendtoBack2"}, {"bt_RotateLeft", "FlipLeft2"},
      {"bt_RotateRight", "FlipRight2"},   {"bt_DeleteObject", "DeleteObject2"}, {"bt_ArrangeOnPage", "ArrangeOnPage2"},
  };
  std::vector<QAction*> reachable;
  std::function<void(QMenu*)> collect = [&](QMenu* menu) {
    for (QAction* item : menu->actions()) {
      reachable.push_back(item);
      if (item->menu() != nullptr) collect(item->menu());
    }
  };
  collect(Find<QMenu>("PopupMenu1"));
  std::vector<QAbstractButton*> buttons;
  for (QAbstractButton* button : form->findChildren<QAbstractButton*>())
    if (dynamic_cast<TSpeedButton*>(button) != nullptr && button->window() == form.get()) buttons.push_back(button);
  ASSERT_GE(buttons.size(), 30u);
  for (QAbstractButton* button : buttons) {
    const std::string name = button->objectName().toStdString();
    const auto design = itemsOfTheDesign.find(name);
    const std::string itemName = design != itemsOfTheDesign.end() ? design->second : name + "Item";
    const bool found = std::any_of(reachable.begin(), reachable.end(), [&](QAction* item) {
      return item->objectName().toStdString() == itemName;
    });
    EXPECT_TRUE(found) << name << " has no item " << itemName;
  }
}

TEST_F(Keyboard, AnItemClicksItsButtonAndShowsItsState) {
  auto* line = Find<QAction>("bt_AddLineItem");
  line->trigger();
  EXPECT_TRUE(Find<QAbstractButton>("bt_AddLine")->isChecked());
  EXPECT_EQ(form->Easel().VectInteract(), pxvPutLine);
  EXPECT_TRUE(line->isChecked());
  Find<QAction>("bt_SelectionItem")->trigger();
  EXPECT_FALSE(line->isChecked());
  auto* fit = Find<QAction>("bt_FitItem");
  EXPECT_TRUE(fit->isChecked());
  fit->trigger();
  EXPECT_FALSE(Find<QAbstractButton>("bt_Fit")->isChecked());
}

// The area with the focus shows a frame in the highlight colour.
TEST_F(Keyboard, TheFocusIsDrawn) {
  const auto edge = [&](const char* name) {
    QWidget* w = Find(name);
    return w->grab().toImage().pixelColor(w->width() / 2, 1);
  };
  const QColor highlight = form->palette().color(QPalette::Highlight);
  for (const char* name : {"MultiView1", "VectView1", "MultiView2", "HelpRichView"}) {
    FocusOn(name);
    EXPECT_EQ(edge(name), highlight) << name;
    FocusOn(name == std::string("MultiView1") ? "MultiView2" : "MultiView1");
    EXPECT_NE(edge(name), highlight) << name;
  }
}

}  // namespace
}  // namespace quill
