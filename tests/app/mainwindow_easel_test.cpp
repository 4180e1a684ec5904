// The window's commands on the easel, driven through the real buttons and
// dialogs.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QRadioButton>
#include <QSlider>
#include <QTimer>
#include <functional>

#include "app/mainwindow.h"
#include "app/pagesetupdialog.h"
#include "fakeclock.h"
#include "palettes/pxmultiview.h"
#include "findnamed.h"

namespace quill {
namespace {

// Each test gets a new window on a fake clock. The helpers drive it through its real buttons and
// dialogs.
class EaselCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TForm1>(fake.Clock());
    form->show();
    QCoreApplication::processEvents();
  }

  template <typename T = QWidget>
  T* Find(const char* name) const {
    return testing_app::FindNamed<T>(*form, name);
  }

  void Click(const char* name) const { Find<QAbstractButton>(name)->click(); }

  // Clicks `button`, which opens the modal dialog `dialogName`; `answer`
  // fills it in and closes it.
  template <typename Dialog>
  void ClickAndAnswer(const char* button, const char* dialogName, std::function<void(Dialog*)> answer) {
    // The click does not return until the modal dialog closes. The timer is therefore set before
    // the click and fires inside the dialog's own event loop, so the references to `answer` and
    // `dialogName` are used while this call is still running.
    QTimer::singleShot(0, form.get(), [&] {
      auto* dialog = Find<Dialog>(dialogName);
      ASSERT_NE(dialog, nullptr);
      answer(dialog);
    });
    Click(button);
  }

  void ChooseColour(const char* button, const char* dialogName, QColor colour) {
    // Captures the colour by value; the dialog is accepted with it chosen.
    ClickAndAnswer<QColorDialog>(button, dialogName, [colour](QColorDialog* d) {
      d->setCurrentColor(colour);
      d->accept();
    });
  }

  TEaselView& Easel() const { return form->Easel(); }

  // Adds a 100 x 50 box at the easel's default position. Only its transparency varies.
  int AddBox(int transparency) const {
    const int h = Easel().AddObject();
    Easel().SetObjKind(h, pxvkBox);
    Easel().SetObjWidth(h, 100);
    Easel().SetObjHeight(h, 50);
    Easel().SetObjTransparency(h, transparency);
    return h;
  }

  TFakeClock fake;
  std::unique_ptr<TForm1> form;
};

// Paper sizes are in hundredths of a millimetre, and landscape swaps width and height. Letter is
// 8.5 in = 215.9 mm, giving 21590. Legal in landscape gives 14 in = 355.6 mm as its width, 35560.
TEST(PrintSetup, PaperSizeInHundredthsWithOrientation) {
  struct Case {
    QPageSize::PageSizeId id;
    QPageLayout::Orientation orientation;
    int width, height;
  } cases[] = {
      {QPageSize::A4, QPageLayout::Portrait, 21000, 29700},
      {QPageSize::A4, QPageLayout::Landscape, 29700, 21000},
      {QPageSize::Letter, QPageLayout::Portrait, 21590, 27940},
      {QPageSize::Legal, QPageLayout::Landscape, 35560, 21590},
      {QPageSize::A5, QPageLayout::Portrait, 14800, 21000},
  };
  for (const Case& c : cases) {
    TPrintSetup setup;
    setup.paper = QPageSize(c.id);
    setup.orientation = c.orientation;
    EXPECT_EQ(setup.PaperWidth(), c.width) << setup.paper.name().toStdString();
    EXPECT_EQ(setup.PaperHeight(), c.height) << setup.paper.name().toStdString();
  }
}

TEST_F(EaselCommands, LandscapePageSetupTurnsThePageAndKeepsTheObjects) {
  const int h = AddBox(255);
  Easel().SetObjLeft(h, 300);
  ClickAndAnswer<TPageSetupDialog>("bt_PageSetup", "PageSetupDialog1", [](TPageSetupDialog* d) {
    d->findChild<QRadioButton*>(QStringLiteral("Landscape"))->setChecked(true);
    d->accept();
  });
  // The print setup counts hundredths of a millimetre and the easel's bitmap counts tenths: 29700
  // becomes 2970.
  EXPECT_EQ(form->PageWidth(), 29700);
  EXPECT_EQ(form->PageHeight(), 21000);
  EXPECT_EQ(Easel().ViewBitmap().Width(), 2970);
  EXPECT_EQ(Easel().ViewBitmap().Height(), 2100);
  EXPECT_EQ(Easel().ObjectsCount(), 1);
  // Turning the page keeps every object where it was.
  EXPECT_EQ(Easel().ObjLeft(h), 300);
  EXPECT_EQ(form->PrintSetup().orientation, QPageLayout::Landscape);
}

TEST_F(EaselCommands, CancelledPageSetupChangesNothing) {
  ClickAndAnswer<TPageSetupDialog>("bt_PageSetup", "PageSetupDialog1", [](TPageSetupDialog* d) {
    d->findChild<QRadioButton*>(QStringLiteral("Landscape"))->setChecked(true);
    d->reject();
  });
  // A rejected dialog leaves the page portrait, even though Landscape was checked in it.
  EXPECT_EQ(Easel().ViewBitmap().Width(), 2100);
  EXPECT_EQ(form->PrintSetup().orientation, QPageLayout::Portrait);
}

TEST_F(EaselCommands, NewPageClearsThePixelsAndKeepsTheObjects) {
  AddBox(255);
  // The red fill must not survive the new page. The objects are kept.
  Easel().ViewBitmap().Fill(clRed);  // as a flattened page would
  Click("bt_NewPage");
  EXPECT_EQ(ToColor(Easel().ViewBitmap().PixelRGB(10, 10)), clWhite);
  EXPECT_EQ(Easel().ObjectsCount(), 1);
}

TEST_F(EaselCommands, PageColourReplacesTheShownPage) {
  Easel().ViewBitmap().Fill(clRed);
  ChooseColour("bt_ColorPaper", "ColorDialog1", QColor(0, 128, 255));
  EXPECT_EQ(form->PageColor(), RGBColor(0, 128, 255));
  // The new colour appears both on the shown page and in the blank page kept by the form.
  EXPECT_EQ(ToColor(Easel().ViewBitmap().PixelRGB(1000, 1000)), RGBColor(0, 128, 255));
  EXPECT_EQ(ToColor(form->BlankPage().PixelRGB(0, 0)), RGBColor(0, 128, 255));
}

TEST_F(EaselCommands, FitPageFollowsTheToggle) {
  // Fit starts switched on, so the first click turns it off.
  Click("bt_Fit");
  EXPECT_FALSE(Easel().AutoFit());
  Click("bt_Fit");
  EXPECT_TRUE(Easel().AutoFit());
}

TEST_F(EaselCommands, BrushColourWithBorderlessEllipseAlsoSetsTheOutline) {
  // Choosing the circle tool means the colour goes to the template object used for new shapes. For
  // this shape the brush colour also sets the outline.
  Find<QAbstractButton>("bt_AddCircle")->setChecked(true);
  ChooseColour("bt_ColorShape", "ColorDialog2", QColor(0, 255, 0));
  EXPECT_EQ(Easel().ObjBrushColor(TEaselView::kTemplate), clLime);
  EXPECT_EQ(Easel().ObjPenColor(TEaselView::kTemplate), clLime);
  EXPECT_EQ(form->BrushColor(), clLime);

  // The outline's own button changes only the pen; the brush stays lime.
  ChooseColour("LMDSpeedButton6", "ColorDialog3", QColor(0, 0, 255));
  EXPECT_EQ(Easel().ObjPenColor(TEaselView::kTemplate), clBlue);
  EXPECT_EQ(Easel().ObjBrushColor(TEaselView::kTemplate), clLime);
}

TEST_F(EaselCommands, BrushColourWithBorderedShapeLeavesTheOutline) {
  Find<QAbstractButton>("bt_AddEllipse")->setChecked(true);
  // Records the ellipse's pen before the change, to show the brush colour leaves it alone.
  const TColor pen = Easel().ObjPenColor(TEaselView::kTemplate);
  ChooseColour("bt_ColorShape", "ColorDialog2", QColor(0, 255, 0));
  EXPECT_EQ(Easel().ObjPenColor(TEaselView::kTemplate), pen);
}

TEST_F(EaselCommands, ColourDialogsOpenOnTheCurrentColourAfterACancelledBrowse) {
  for (const auto& [button, dialog] : {std::pair("bt_ColorShape", "ColorDialog2"), std::pair("LMDSpeedButton6", "ColorDialog3")}) {
    SCOPED_TRACE(button);
    ChooseColour(button, dialog, QColor(0, 255, 0));
    // Red browsed, then cancelled: the colour stays green.
    ClickAndAnswer<QColorDialog>(button, dialog, [](QColorDialog* d) {
      d->setCurrentColor(QColor(255, 0, 0));
      d->reject();
    });
    QColor opened;
    ClickAndAnswer<QColorDialog>(button, dialog, [&opened](QColorDialog* d) {
      opened = d->currentColor();
      d->reject();
    });
    EXPECT_EQ(opened, QColor(0, 255, 0));
  }
  EXPECT_EQ(form->BrushColor(), clLime);
}

// The first box has transparency 100, a soft shadow and no fixed aspect ratio. The second box's
// different values must not show in the controls.
TEST_F(EaselCommands, SelectionShowsTheFirstSelectedObjectsValuesWithoutChangingAny) {
  const int first = AddBox(100);
  const int second = AddBox(255);
  Easel().ObjSoftShadow(first)->SetEnabled(true);
  Easel().SetObjAspectRatio(first, false);
  Easel().SetObjAspectRatio(second, true);
  Easel().SelectObject(first);
  Easel().SelectObject(second);

  EXPECT_EQ(Find<QSlider>("tb_Transparency")->value(), 100);
  EXPECT_TRUE(Find<QCheckBox>("chb_SoftShadow")->isChecked());
  EXPECT_FALSE(Find<QCheckBox>("cb_AspectRatio")->isChecked());
  // Showing the first box's values must not write them onto the second: its transparency stays
  // 255.
  EXPECT_EQ(Easel().ObjTransparency(first), 100);
  EXPECT_EQ(Easel().ObjTransparency(second), 255);
}

TEST_F(EaselCommands, ObjectSettingsApplyToEverySelectedObject) {
  const int a = AddBox(255);
  const int b = AddBox(255);
  const int unselected = AddBox(255);
  Easel().SelectObject(a);
  Easel().SelectObject(b);

  // Moving the slider and clicking the checkbox change only the two selected boxes.
  Find<QSlider>("tb_Transparency")->setValue(40);
  Click("chb_SoftShadow");
  for (int h : {a, b}) {
    EXPECT_EQ(Easel().ObjTransparency(h), 40);
    EXPECT_TRUE(Easel().ObjSoftShadow(h)->Enabled());
  }
  EXPECT_EQ(Easel().ObjTransparency(unselected), 255);
  EXPECT_FALSE(Easel().ObjSoftShadow(unselected)->Enabled());

  // Delete removes both selected boxes, leaving only the unselected one at index 0.
  Click("bt_DeleteObject");
  EXPECT_EQ(Easel().ObjectsCount(), 1);
  EXPECT_EQ(Easel().ObjectAt(0), unselected);
}

TEST_F(EaselCommands, AntialiasingBoxAndEaselAgree) {
  auto* box = Find<QCheckBox>("chb_Antialiasing");
  EXPECT_FALSE(box->isChecked());
  EXPECT_FALSE(Easel().ObjAntialias());
  box->click();
  EXPECT_TRUE(Easel().ObjAntialias());
}

// A quarter of the 2100 page width is 525. A 1600 x 1200 picture is 393.75 high, which becomes
// 394. A 1200 x 1600 picture becomes 700.
TEST_F(EaselCommands, AddImageToPagePlacesAQuarterPageWidePictureInItsProportions) {
  struct Case {
    int w, h, objectW, objectH;
  } cases[] = {{1600, 1200, 525, 394}, {1200, 1600, 525, 700}};
  for (const Case& c : cases) {
    TPxMultiView& images = form->ImagesPalette();
    // The palette and the page are cleared each round, so the new picture lands at the top left
    // corner.
    images.RemoveAllEntries();
    Easel().RemoveAllObjects();  // on an empty page a picture goes to the top left corner
    TPxBitmap picture(c.w, c.h, pxpf24RGB);
    picture.Fill(clRed);
    images.SetSelectedIndex(images.AddEntryFromBitmap(picture));
    const int before = Easel().ObjectsCount();
    Click("LMDSpeedButton1");
    ASSERT_EQ(Easel().ObjectsCount(), before + 1);
    const int h = TEaselView::kLastAdded;
    EXPECT_EQ(Easel().ObjKind(h), pxvkPicture);
    EXPECT_EQ(Easel().ObjLeft(h), 0);
    EXPECT_EQ(Easel().ObjTop(h), 0);
    EXPECT_EQ(Easel().ObjWidth(h), c.objectW);
    EXPECT_EQ(Easel().ObjHeight(h), c.objectH);
    EXPECT_TRUE(Easel().ObjAspectRatio(h));
    EXPECT_TRUE(Easel().IsSelectedObject(Easel().ObjectAt(Easel().ObjectsCount() - 1)));
    // Adding the picture does not shrink its palette entry: the entry keeps its full width.
    EXPECT_EQ(images.EntryWidth(images.SelectedIndex()), c.w);  // the entry is given back whole
  }
}

// Covers two empty cases: first an empty palette, then a palette with an entry but nothing
// selected.
TEST_F(EaselCommands, AddImageToPageWithoutAChosenPictureDoesNothing) {
  Click("LMDSpeedButton1");  // empty palette
  TPxBitmap picture(10, 10, pxpf24RGB);
  form->ImagesPalette().AddEntryFromBitmap(picture);
  form->ImagesPalette().ClearSelection();
  Click("LMDSpeedButton1");
  EXPECT_EQ(Easel().ObjectsCount(), 0);
}

// The object is scaled to one pixel over the page's shorter span, 2101. A 525 x 394 box becomes
// 394 * 2101 / 525 = 1576.7, which is 1577. In landscape a 525 x 700 box becomes 2101 high and
// 1575.75, so 1576, wide.
TEST_F(EaselCommands, FitObjectToPageSpansThePagePlusOnePixel) {
  struct Case {
    bool landscape;
    int w, h, fittedW, fittedH;
  } cases[] = {{false, 525, 394, 2101, 1577}, {false, 525, 700, 2101, 2801}, {true, 525, 700, 1576, 2101}};
  for (const Case& c : cases) {
    if (c.landscape) {
      ClickAndAnswer<TPageSetupDialog>("bt_PageSetup", "PageSetupDialog1", [](TPageSetupDialog* d) {
        d->findChild<QRadioButton*>(QStringLiteral("Landscape"))->setChecked(true);
        d->accept();
      });
    }
    // The boxes from earlier cases stay on the page but are deselected, so only the new box is
    // fitted.
    Easel().DeselectAllObjects();
    const int h = AddBox(255);
    Easel().SetObjLeft(h, 40);
    Easel().SetObjTop(h, 30);
    Easel().SetObjWidth(h, c.w);
    Easel().SetObjHeight(h, c.h);
    Easel().SelectObject(h);
    Click("bt_FitToPage");
    EXPECT_EQ(Easel().ObjLeft(h), 0);
    EXPECT_EQ(Easel().ObjTop(h), 0);
    EXPECT_EQ(Easel().ObjWidth(h), c.fittedW);
    EXPECT_EQ(Easel().ObjHeight(h), c.fittedH);
  }
}

TEST_F(EaselCommands, BringToFrontLeavesTheFirstSelectedOnTop) {
  const int a = AddBox(255);
  const int b = AddBox(255);
  AddBox(255);
  Easel().SelectObject(a);
  Easel().SelectObject(b);
  // The first press puts both selected boxes above the unselected one, with a, the first selected,
  // at the highest index. The second press sends them below it, with a at index 0.
  Click("LMDSpeedButton8");
  EXPECT_EQ(Easel().ObjectAt(2), a);
  EXPECT_EQ(Easel().ObjectAt(1), b);
  Click("LMDSpeedButton7");
  EXPECT_EQ(Easel().ObjectAt(0), a);
  EXPECT_EQ(Easel().ObjectAt(1), b);
}

// Each flip is compared with a reference box rotated about the page by the easel itself, from the
// same starting point.
TEST_F(EaselCommands, FlipsTurnTheSelectionAboutThePage) {
  // Each flip is a quarter turn about the page: right is 270 degrees, left 90.
  for (const auto& [button, angle] : {std::pair{"bt_RotateRight", 270}, std::pair{"bt_RotateLeft", 90}}) {
    Easel().DeselectAllObjects();
    const int flipped = AddBox(255);
    const int reference = AddBox(255);
    for (int h : {flipped, reference}) {
      Easel().SetObjLeft(h, 100);
      Easel().SetObjTop(h, 200);
    }
    Easel().SelectObject(flipped);
    Click(button);
    Easel().RotateObject(reference, rcPage, angle);
    EXPECT_EQ(Easel().ObjLeft(flipped), Easel().ObjLeft(reference)) << button;
    EXPECT_EQ(Easel().ObjTop(flipped), Easel().ObjTop(reference)) << button;
    // Makes sure the flip really moved the box, and did not leave both boxes where they started.
    EXPECT_NE(Easel().ObjLeft(flipped), 100) << button;
  }
}

}  // namespace
}  // namespace quill
