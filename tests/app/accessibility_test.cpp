// What assistive technologies see of the window: the palettes' entries by
// their captions and selection, the easel's objects by kind, text, place
// and size, the help strip's text, and the buttons named by their help.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <memory>
#include <tuple>
#include <string>
#include <vector>

#include "app/mainwindow.h"
#include "fakeclock.h"
#include "findnamed.h"
#include "palettes/pxmultiview.h"

namespace quill {
namespace {

std::string Text(QAccessibleInterface* iface, QAccessible::Text kind = QAccessible::Name) {
  return iface != nullptr ? iface->text(kind).toStdString() : "(none)";
}

class Accessibility : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TForm1>(fake.Clock());
    form->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(folder.isValid());
  }

  template <typename T = QWidget>
  T* Find(const char* name) const {
    return testing_app::FindNamed<T>(*form, name);
  }
  QAccessibleInterface* Of(const char* name) const { return QAccessible::queryAccessibleInterface(Find(name)); }

  // Pictures dropped onto the window, as files of these names and sizes.
  void Drop(const std::vector<std::tuple<const char*, int, int>>& pictures) {
    std::vector<std::string> paths;
    for (const auto& [name, width, height] : pictures) {
      QImage image(width, height, QImage::Format_RGB32);
      image.fill(Qt::darkGreen);
      const QString path = folder.filePath(QString::fromLatin1(name));
      ASSERT_TRUE(image.save(path));
      paths.push_back(path.toStdString());
    }
    form->DropFiles(paths);
  }

  TFakeClock fake;
  std::unique_ptr<TForm1> form;
  QTemporaryDir folder;
};

TEST_F(Accessibility, ThePalettesAreListsOfTheirEntriesNamedByTheirCaptions) {
  Drop({{"holiday.png", 40, 30}, {"beach.png", 12, 34}});
  QAccessibleInterface* images = Of("MultiView1");
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(images->role(), QAccessible::List);
  EXPECT_EQ(Text(images), "Images Palette");
  ASSERT_EQ(images->childCount(), 2);
  EXPECT_EQ(Text(images->child(0)), "Frame 1, holiday.png, 40 x 30");
  EXPECT_EQ(Text(images->child(1)), "Frame 2, beach.png, 12 x 34");
  EXPECT_EQ(images->child(0)->role(), QAccessible::ListItem);
  EXPECT_EQ(images->indexOfChild(images->child(1)), 1);
  EXPECT_EQ(images->child(0)->parent(), images);
  EXPECT_EQ(images->child(0), images->child(0));  // one interface per entry

  TPxMultiView& palette = form->ImagesPalette();
  palette.SetSelectedIndex(0);
  EXPECT_TRUE(images->child(0)->state().selected);
  EXPECT_FALSE(images->child(1)->state().selected);
  palette.SetSelection({0, 1}, 1);
  EXPECT_TRUE(images->child(0)->state().selected);
  EXPECT_TRUE(images->child(1)->state().selected);

  // A cell's rectangle lies where the cell shows, and finds its entry.
  const QRect cell = images->child(1)->rect();
  EXPECT_EQ(cell.size(), QSize(TForm1::kImagesCellSize, TForm1::kImagesCellSize));
  EXPECT_EQ(images->childAt(cell.center().x(), cell.center().y()), images->child(1));

  // Removing an entry leaves the list one shorter.
  palette.SetSelectedIndex(0);
  Find<QAbstractButton>("btnDeleteAllImages")->click();
  ASSERT_EQ(images->childCount(), 1);
  EXPECT_EQ(Text(images->child(0)), "Frame 2, beach.png, 12 x 34");

  QAccessibleInterface* pages = Of("MultiView2");
  EXPECT_EQ(Text(pages), "Pages Palette");
  EXPECT_EQ(pages->childCount(), 0);
  Find<QAbstractButton>("LMDSpeedButton2")->click();
  ASSERT_EQ(pages->childCount(), 1);
  EXPECT_EQ(Text(pages->child(0)), "Page 1");
}

TEST_F(Accessibility, TheEaselShowsItsObjectsWithTextPlaceAndSize) {
  Drop({{"holiday.png", 400, 300}});
  Find<QAbstractButton>("LMDSpeedButton1")->click();  // a quarter of the page wide
  TEaselView& easel = form->Easel();
  const int text = easel.AddObject();
  easel.SetObjKind(text, pxvkText);
  easel.Object(text)->Frame = TPxVFrame{100, 205, 599, 404};
  easel.Object(text)->Text = "Grüße aus Rom";
  easel.SetSelection({text});

  QAccessibleInterface* page = Of("VectView1");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Text(page), "Easel");
  EXPECT_EQ(Text(page, QAccessible::Description),
            "A page 210.0 mm wide and 297.0 mm high with 2 object(s), 1 selected");
  ASSERT_EQ(page->childCount(), 2);
  QAccessibleInterface* picture = page->child(0);
  EXPECT_EQ(Text(picture), "Picture");
  EXPECT_EQ(picture->role(), QAccessible::Graphic);
  EXPECT_EQ(Text(picture, QAccessible::Description),
            "Picture, at 0.0 mm from the left and 0.0 mm from the top, 52.5 mm wide and 39.4 mm high");
  EXPECT_FALSE(picture->state().selected);
  QAccessibleInterface* box = page->child(1);
  EXPECT_EQ(Text(box), "Text box: Gr\u00FC\u00DFe aus Rom");
  EXPECT_EQ(Text(box, QAccessible::Description),
            "Text box, at 10.0 mm from the left and 20.5 mm from the top, 50.0 mm wide and 20.0 mm high");
  EXPECT_TRUE(box->state().selected);
  EXPECT_EQ(page->indexOfChild(box), 1);
  // Brought to the back, it is the first child.
  easel.SendObjectToBack(text);
  EXPECT_EQ(page->child(0), box);
  // The text being typed shows at once.
  easel.StartTextEdit(text);
  char typed = '>';
  easel.TextEditor().KeyPress(typed);
  EXPECT_EQ(Text(box), "Text box: >Gr\u00FC\u00DFe aus Rom");
  easel.EndTextEdit();
  easel.RemoveObject(text);
  EXPECT_EQ(page->childCount(), 1);
  EXPECT_FALSE(box->isValid());
}

TEST_F(Accessibility, ButtonsAreNamedAndDescribedByTheirHelpAndTheHelpStripIsRead) {
  QAccessibleInterface* open = Of("btnOpenImage");
  EXPECT_EQ(Text(open), "Add Image(s) from File(s)...");
  EXPECT_EQ(Text(open, QAccessible::Description),
            "Click this button to add one or multiple images to the \"Images Palette\" from File(s).");
  // Paragraphs are lines of the description.
  const std::string add = Text(Of("LMDSpeedButton2"), QAccessible::Description);
  EXPECT_EQ(add.rfind("Click this button. Page with images and objects will be added to \"Pages Palette\".\nImportant! ",
                      0),
            0u)
      << add;
  QAccessibleInterface* help = Of("HelpRichView");
  ASSERT_NE(help->textInterface(), nullptr);
  const std::string shown = help->textInterface()->text(0, help->textInterface()->characterCount()).toStdString();
  EXPECT_NE(shown.find("you can easily create memorable photo album"), std::string::npos) << shown;
}

// A screen reader works a button through its action; a button that stays
// down must then do what its click does, not only change its look.
TEST_F(Accessibility, TogglingAButtonThatStaysDownDoesItsCommand) {
  const struct {
    const char* Button;
    TPxVInteract Tool;
  } tools[] = {{"bt_AddText", pxvPutText},       {"bt_AddLine", pxvPutLine},     {"bt_AddPolyline", pxvPutCurve},
               {"bt_AddRectangle", pxvPutBox},   {"bt_AddShape", pxvPutBox},     {"bt_AddCircle", pxvPutEllipse},
               {"bt_AddEllipse", pxvPutEllipse}, {"bt_Selection", pxvSelectObjects}};
  for (const auto& c : tools) {
    SCOPED_TRACE(c.Button);
    QAccessibleInterface* button = Of(c.Button);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(button->actionInterface(), nullptr);
    EXPECT_EQ(button->role(), QAccessible::CheckBox);
    EXPECT_TRUE(button->state().checkable);
    EXPECT_FALSE(button->state().checked);
    button->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(button->state().checked);
    EXPECT_EQ(form->Easel().VectInteract(), c.Tool);
  }
  // Toggling the chosen tool again keeps it, as a click does.
  Of("bt_Selection")->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_TRUE(Find<QAbstractButton>("bt_Selection")->isChecked());
  EXPECT_EQ(form->Easel().VectInteract(), pxvSelectObjects);

  // A check box of the toolbar and the fitting button do their command too.
  QAccessibleInterface* smooth = Of("chb_Antialiasing");
  EXPECT_EQ(Text(smooth), "Antialiasing");
  const bool smoothBefore = form->Easel().ObjAntialias();
  smooth->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_EQ(form->Easel().ObjAntialias(), !smoothBefore);
  EXPECT_EQ(smooth->state().checked, !smoothBefore);
  const bool fitBefore = form->Easel().AutoFit();
  Of("bt_Fit")->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
  EXPECT_EQ(form->Easel().AutoFit(), !fitBefore);
}

}  // namespace
}  // namespace quill
