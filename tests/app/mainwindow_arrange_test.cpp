// The arranging commands of the context menu on the real window: each
// moves the selected objects as its rule says and is one step of the
// history, undone and redone whole; rotating in place keeps the centre;
// "Add Image to Page" centres every picture after the first and leaves it
// alone selected; each item shows its help entry.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QTextBrowser>
#include <map>

#include "app/arrangedialog.h"
#include "app/pagesource.h"
#include "app/help/helpentries.h"
#include "app/help/helprichview.h"
#include "app/mainwindow.h"
#include "easel/picturecrop.h"
#include "fakeclock.h"
#include "findnamed.h"
#include "palettes/pxmultiview.h"

namespace quill {
namespace {

// Each test gets a new window on a fake clock. The looping tests call SetUp again for every case,
// which replaces `form` and destroys the old window, so no case sees another's objects, selection
// or history.
class Arrange : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TForm1>(fake.Clock());
    form->show();
    // Handles the events queued by show() before any test drives the window.
    QCoreApplication::processEvents();
  }
  TEaselView& Easel() const { return form->Easel(); }
  QAction* Item(const char* name) const { return testing_app::FindNamed<QAction>(*form, name); }

  // Adds a box straight through the easel's setters, outside the history. Tests that count steps
  // call ForgetHistory afterwards. Returns the box's handle.
  int AddBox(int left, int top, int width, int height) const {
    const int h = Easel().AddObject();
    Easel().SetObjKind(h, pxvkBox);
    Easel().SetObjLeft(h, left);
    Easel().SetObjTop(h, top);
    Easel().SetObjWidth(h, width);
    Easel().SetObjHeight(h, height);
    return h;
  }
  // Snapshots every object's full frame, keyed by handle in z-order. Undo and redo are compared on
  // these whole frames rather than on Bounds, so a line's start and end points must also come back
  // exactly.
  std::map<int, TPxVFrame> Frames() const {
    std::map<int, TPxVFrame> frames;
    for (int h : Easel().ZOrder()) frames[h] = Easel().ObjectState(h)->Record.Frame;
    return frames;
  }
  // Bounds as left, top, width, height.
  std::vector<int> Bounds(int h) const {
    return {Easel().ObjLeft(h), Easel().ObjTop(h), Easel().ObjWidth(h), Easel().ObjHeight(h)};
  }

  // One red picture of each size in the Images Palette, all of them chosen;
  // their proportions, in palette order.
  std::vector<double> ChoosePictures(const std::vector<std::pair<int, int>>& sizes) const {
    TPxMultiView& images = form->ImagesPalette();
    std::vector<double> aspects;
    std::vector<int> entries;
    for (auto [w, h] : sizes) {
      TPxBitmap picture(w, h, pxpf24RGB);
      picture.Fill(clRed);
      entries.push_back(images.AddEntryFromBitmap(picture));
      aspects.push_back(static_cast<double>(w) / h);
    }
    images.SetSelection(entries, entries.front());
    return aspects;
  }

  TFakeClock fake;
  std::unique_ptr<TForm1> form;
};

TEST_F(Arrange, EachCommandMovesTheSelectionAndIsOneStepUndoneAndRedone) {
  struct Case {
    const char* item;
    const char* step;
    std::vector<int> a, b, c;  // the three boxes after the command
  } cases[] = {
      // a (100, 50) 200 x 100, b (400, 300) 51 x 31, c (20, 700) 600 x 401, selected a, b, c.
      {"AlignLeft", "Align Left", {20, 50, 200, 100}, {20, 300, 51, 31}, {20, 700, 600, 401}},
      {"AlignCentre", "Align Centre", {220, 50, 200, 100}, {294, 300, 51, 31}, {20, 700, 600, 401}},
      {"AlignRight", "Align Right", {420, 50, 200, 100}, {569, 300, 51, 31}, {20, 700, 600, 401}},
      {"AlignTop", "Align Top", {100, 50, 200, 100}, {400, 50, 51, 31}, {20, 50, 600, 401}},
      {"AlignMiddle", "Align Middle", {100, 525, 200, 100}, {400, 560, 51, 31}, {20, 375, 600, 401}},
      {"AlignBottom", "Align Bottom", {100, 1001, 200, 100}, {400, 1070, 51, 31}, {20, 700, 600, 401}},
      // Across, by left edge c, a, b: c and b stay; a starts one (negative)
      // gap after c's right edge: 620 + (400 - 620 - 200) / 2 = 410.
      {"DistributeHorizontally", "Distribute Horizontally", {410, 50, 200, 100}, {400, 300, 51, 31},
       {20, 700, 600, 401}},
      // Down: a (50..149), b, c (700..): b goes to 150 + (550 - 31) / 2 rounded = 410.
      {"DistributeVertically", "Distribute Vertically", {100, 50, 200, 100}, {400, 410, 51, 31},
       {20, 700, 600, 401}},
      {"SameWidth", "Same Width", {100, 50, 200, 100}, {400, 300, 200, 31}, {20, 700, 200, 401}},
      {"SameHeight", "Same Height", {100, 50, 200, 100}, {400, 300, 51, 100}, {20, 700, 600, 100}},
      {"SameSize", "Same Size", {100, 50, 200, 100}, {400, 300, 200, 100}, {20, 700, 200, 100}},
      // Together 20..619 x 50..1100 on the 2100 x 2970 page: moved by (730, 0), (0, 909), both.
      {"CentreHorizontally", "Centre on Page Horizontally", {830, 50, 200, 100}, {1130, 300, 51, 31},
       {750, 700, 600, 401}},
      {"CentreVertically", "Centre on Page Vertically", {100, 959, 200, 100}, {400, 1209, 51, 31},
       {20, 1609, 600, 401}},
      {"CentreOnPage", "Centre on Page", {830, 959, 200, 100}, {1130, 1209, 51, 31}, {750, 1609, 600, 401}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // A fresh window for each case, so the history count starts from this case alone.
    SetUp();
    const int a = AddBox(100, 50, 200, 100), b = AddBox(400, 300, 51, 31), boxC = AddBox(20, 700, 600, 401);
    Easel().SetSelection({a, b, boxC});
    form->ForgetHistory();  // the boxes were made outside the history
    const auto before = Frames();
    Item(c.item)->trigger();
    EXPECT_EQ(Bounds(a), c.a);
    EXPECT_EQ(Bounds(b), c.b);
    EXPECT_EQ(Bounds(boxC), c.c);
    const auto after = Frames();
    // A command that leaves every frame as it was must add no history step at all. Only when
    // something moved are the undo and redo checks run.
    if (after == before) {
      EXPECT_EQ(form->History().Count(), 0) << "nothing moved, no step";
      continue;
    }
    EXPECT_EQ(form->History().Count(), 1) << "one step";
    // The history step must carry the command's own name, not a generic one.
    EXPECT_EQ(form->History().UndoName().toStdString(), c.step);
    // One undo must restore every frame from `before`, and one redo must bring back `after`. This
    // proves the three moves were recorded as a single step.
    form->History().Undo();
    EXPECT_EQ(Frames(), before);
    form->History().Redo();
    EXPECT_EQ(Frames(), after);
  }
}

// A line's frame keeps its direction: the start point is (300, 400) and the end point is (100,
// 200). Its bounds are inclusive, 100..300 x 200..400. Sizing and aligning must move both points
// without swapping them.
TEST_F(Arrange, ALineDrawnLeftwardsKeepsItsDirectionWhenSized) {
  const int line = Easel().AddObject();
  Easel().SetObjKind(line, pxvkLine);
  // Copies the record and changes only its frame. The state is set back with no picture.
  TPxVObject record = Easel().ObjectState(line)->Record;
  record.Frame = {300, 400, 100, 200};  // from lower right to upper left
  Easel().SetObjectState(line, TPxVectView::TObjectState{record, nullptr});
  const int box = AddBox(0, 0, 101, 51);
  // The box is selected first, so Same Size takes its 101 x 51. The line's end stays at (100, 200)
  // and its start moves to (100 + 100, 200 + 50).
  Easel().SetSelection({box, line});
  Item("SameSize")->trigger();
  // 101 x 51 with its bounds' top left corner kept at (100, 200).
  EXPECT_EQ(Easel().ObjectState(line)->Record.Frame, (TPxVFrame{200, 250, 100, 200}));
  // The selection's left edge is the box's 0, so the line shifts left by 100 and keeps its
  // direction: start at x 200 - 100 = 100, end at 0.
  Item("AlignLeft")->trigger();
  EXPECT_EQ(Easel().ObjectState(line)->Record.Frame, (TPxVFrame{100, 250, 0, 200}));
}

// The sizes include odd widths (301) and odd heights (33), so the centre can fall on a half pixel.
TEST_F(Arrange, RotatingInPlaceKeepsTheCentreAndIsOneStep) {
  struct Case {
    int left, top, width, height;
  } cases[] = {{100, 200, 400, 100}, {1000, 50, 301, 40}, {7, 9, 64, 33}};
  for (const Case& c : cases) {
    for (const char* item : {"RotateInPlaceLeft2", "RotateInPlaceRight2"}) {
      SCOPED_TRACE(item);
      // A new window for every size and direction, so the history count below starts at zero.
      SetUp();
      const int h = AddBox(c.left, c.top, c.width, c.height);
      Easel().SetSelection({h});
      form->ForgetHistory();  // the boxes were made outside the history
      Item(item)->trigger();
      EXPECT_EQ(Easel().ObjWidth(h), c.height);
      EXPECT_EQ(Easel().ObjHeight(h), c.width);
      // Centres as twice the coordinate, to count half pixels exactly.
      const int cx2 = 2 * c.left + c.width, cy2 = 2 * c.top + c.height;
      // A tolerance of 1 in doubled units is half a pixel. For 1000, 50, 301 x 40 the centre is
      // cx2 = 2301. After the turn the width is 40, and a left of 1130 gives 2 * 1130 + 40 = 2300,
      // which is within one.
      EXPECT_LE(std::abs(2 * Easel().ObjLeft(h) + Easel().ObjWidth(h) - cx2), 1);
      EXPECT_LE(std::abs(2 * Easel().ObjTop(h) + Easel().ObjHeight(h) - cy2), 1);
      EXPECT_EQ(form->History().Count(), 1);
      // Four turns bring it back exactly.
      for (int i = 0; i < 3; ++i) Item(item)->trigger();
      EXPECT_EQ(Bounds(h), (std::vector<int>{c.left, c.top, c.width, c.height}));
    }
  }
}

// The picture is 1600 x 1200 and becomes a quarter of the 2100 page width: 525 wide and 525 * 1200
// / 1600 = 393.75, so 394 high.
TEST_F(Arrange, AddImageToPageCentresLaterPicturesAndSelectsOnlyTheNewOne) {
  TPxMultiView& images = form->ImagesPalette();
  TPxBitmap picture(1600, 1200, pxpf24RGB);
  images.SetSelectedIndex(images.AddEntryFromBitmap(picture));
  QAbstractButton* add = testing_app::FindNamed<QAbstractButton>(*form, "LMDSpeedButton1");
  add->click();
  const int first = Easel().SelObjects(0);
  EXPECT_EQ(Bounds(first), (std::vector<int>{0, 0, 525, 394})) << "on an empty page: the top left corner";
  add->click();
  // After the second add, the first picture must no longer be selected.
  ASSERT_EQ(Easel().SelObjectsCount(), 1) << "only the new picture is selected";
  const int second = Easel().SelObjects(0);
  EXPECT_NE(second, first);
  // (2100 - 525) / 2 = 787.5 and (2970 - 394) / 2 = 1288.
  EXPECT_EQ(Bounds(second), (std::vector<int>{787, 1288, 525, 394}));
}

// For each name from the help table, a separate THelpRichView renders the expected text. The hover
// must make the window's own help view show the same text.
TEST_F(Arrange, EveryArrangingItemShowsItsHelpEntry) {
  auto* help = testing_app::FindNamed<QTextBrowser>(*form, "HelpRichView");
  for (std::string_view name : HelpMenuItemNames()) {
    SCOPED_TRACE(std::string(name));
    const std::string itemName(name);
    QAction* item = Item(itemName.c_str());
    ASSERT_NE(item, nullptr);
    THelpRichView reference;
    reference.ShowEntry(HelpEntryFor(name));
    // Checks the entry is not the default one. Otherwise a name with no entry would pass, with
    // both views showing the same default text.
    ASSERT_NE(&HelpEntryFor(name), &DefaultHelpEntry());
    item->hover();
    EXPECT_EQ(help->toPlainText(), reference.toPlainText());
  }
}

// Ten pictures of mixed proportions chosen in the Images Palette, "Arrange
// on Page...", Collage, OK: the pictures land as the collage's frames, in
// palette order, as one step; the settings come back next time.
TEST_F(Arrange, ArrangeOnPageLaysTheChosenPicturesOutInOneStep) {
  // Uses a settings file in a temporary folder, so the dialog's choices are saved there and can be
  // read back from disk below.
  QTemporaryDir folder;
  form->UseSettings(std::make_unique<QSettings>(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat));
  const std::vector<std::pair<int, int>> sizes = {{300, 200}, {200, 300}, {100, 100}, {400, 300}, {600, 200},
                                                  {150, 200}, {300, 200}, {120, 120}, {200, 300}, {160, 90}};
  const std::vector<double> aspects = ChoosePictures(sizes);
  const int old = AddBox(10, 10, 100, 100);  // replaced by the layout
  form->ForgetHistory();  // the boxes were made outside the history

  // The dialog is modal, so clicking the button does not return until it closes. The timer is set
  // first and fires inside the dialog's own event loop, where it fills the dialog in and accepts
  // it.
  QTimer::singleShot(0, form.get(), [&] {
    auto* dialog = testing_app::FindNamed<TArrangeDialog>(*form, "ArrangeDialog1");
    ASSERT_NE(dialog, nullptr);
    testing_app::FindNamed<QRadioButton>(*dialog, "Collage")->setChecked(true);
    testing_app::FindNamed<QDoubleSpinBox>(*dialog, "MarginMm")->setValue(5);
    testing_app::FindNamed<QDoubleSpinBox>(*dialog, "GapMm")->setValue(5);
    testing_app::FindNamed<QRadioButton>(*dialog, "ReplaceObjects")->setChecked(true);
    dialog->accept();
  });
  testing_app::FindNamed<QAbstractButton>(*form, "bt_ArrangeOnPage")->click();

  // Page units are tenths of a millimetre: 5 mm of margin and 5 mm of gap each become 50 on the
  // 2100 x 2970 page.
  const std::vector<TObjectBounds> expected = CollageLayout(aspects, TPageArea{2100, 2970, 50, 50});
  ASSERT_EQ(Easel().ObjectsCount(), 10);
  for (int h : Easel().ZOrder()) EXPECT_EQ(Easel().ObjKind(h), pxvkPicture) << "the layout replaced the box";
  // The selection order must follow the palette order. Each picture's width is checked against
  // `sizes`, and each bounds against the collage frame of the same index.
  ASSERT_EQ(Easel().SelObjectsCount(), 10) << "the placed pictures are selected";
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    const int h = Easel().SelObjects(i);
    EXPECT_EQ(Easel().ObjKind(h), pxvkPicture);
    EXPECT_EQ(Easel().ObjBitmap(h)->Width(), sizes[static_cast<size_t>(i)].first) << "palette order";
    const TObjectBounds& f = expected[static_cast<size_t>(i)];
    // The layout's frames are converted to int to be compared with the easel's integer bounds.
    EXPECT_EQ(Bounds(h), (std::vector<int>{static_cast<int>(f.Left), static_cast<int>(f.Top),
                                           static_cast<int>(f.Width), static_cast<int>(f.Height)}));
  }
  EXPECT_EQ(form->History().Count(), 1);
  EXPECT_EQ(form->History().UndoName(), QStringLiteral("Arrange on Page"));
  // The replaced box and the ten pictures were one step, so a single undo reverses both.
  form->History().Undo();
  EXPECT_EQ(Easel().ObjectsCount(), 1) << "one undo brings the box back and takes the pictures away";
  EXPECT_EQ(Easel().ObjKind(old), pxvkBox);

  // The next time the dialog opens as it was left; a grid added to the page.
  QTimer::singleShot(0, form.get(), [&] {
    auto* dialog = testing_app::FindNamed<TArrangeDialog>(*form, "ArrangeDialog1");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(testing_app::FindNamed<QRadioButton>(*dialog, "Collage")->isChecked());
    testing_app::FindNamed<QRadioButton>(*dialog, "Grid")->setChecked(true);
    testing_app::FindNamed<QCheckBox>(*dialog, "AutomaticGrid")->setChecked(true);
    testing_app::FindNamed<QDoubleSpinBox>(*dialog, "MarginMm")->setValue(8);
    testing_app::FindNamed<QRadioButton>(*dialog, "AddToObjects")->setChecked(true);
    dialog->accept();
  });
  Item("ArrangeOnPage2")->trigger();
  // The box came back with the undo. The ten pictures are added beside it, making 11.
  EXPECT_EQ(Easel().ObjectsCount(), 11) << "added beside the box";
  // A new QSettings on the same file proves the choices reached the disk, not just memory.
  QSettings reread(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
  const TArrangeSettings remembered = TArrangeSettings::Load(&reread);
  EXPECT_EQ(remembered.Kind, TArrangeSettings::kGrid);
  EXPECT_EQ(remembered.MarginMm, 8);
  EXPECT_FALSE(remembered.Replace);
  // The grid's pictures sit whole in 5 x 2 cells inside 8 mm margins.
  for (int i = 0; i < Easel().SelObjectsCount(); ++i) {
    const int h = Easel().SelObjects(i);
    EXPECT_GE(Easel().ObjLeft(h), 80);
    EXPECT_GE(Easel().ObjTop(h), 80);
    EXPECT_LE(Easel().ObjLeft(h) + Easel().ObjWidth(h), 2100 - 80);
    EXPECT_LE(Easel().ObjTop(h) + Easel().ObjHeight(h), 2970 - 80);
  }
}

// Five pictures at two per page need three pages: two, two and one. The dialog's note must say so
// before it is accepted.
TEST_F(Arrange, ArrangeOnNewPagesMakesAPageForEveryNPicturesInOneStep) {
  QTemporaryDir folder;
  form->UseSettings(std::make_unique<QSettings>(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat));
  TPxMultiView& pages = form->PagesPalette();
  const std::vector<std::pair<int, int>> sizes = {{300, 200}, {200, 300}, {100, 100}, {400, 300}, {600, 200}};
  const std::vector<double> aspects = ChoosePictures(sizes);
  const int box = AddBox(10, 10, 100, 100);  // stays on the easel
  form->ForgetHistory();

  QTimer::singleShot(0, form.get(), [&] {
    auto* dialog = testing_app::FindNamed<TArrangeDialog>(*form, "ArrangeDialog1");
    ASSERT_NE(dialog, nullptr);
    testing_app::FindNamed<QRadioButton>(*dialog, "Collage")->setChecked(true);
    testing_app::FindNamed<QDoubleSpinBox>(*dialog, "MarginMm")->setValue(5);
    testing_app::FindNamed<QDoubleSpinBox>(*dialog, "GapMm")->setValue(5);
    testing_app::FindNamed<QRadioButton>(*dialog, "OnNewPages")->setChecked(true);
    testing_app::FindNamed<QSpinBox>(*dialog, "PicturesPerPage")->setValue(2);
    EXPECT_EQ(testing_app::FindNamed<QLabel>(*dialog, "ArrangePagesNote")->text(),
              QStringLiteral("3 new pages; the first is shown."));
    dialog->accept();
  });
  // Opened from the menu item this time, not from the button.
  Item("ArrangeOnPage2")->trigger();

  // Pictures 1-2, 3-4 and 5, each page laid out on its own.
  const std::vector<std::pair<size_t, size_t>> groups = {{0, 2}, {2, 4}, {4, 5}};
  ASSERT_EQ(pages.EntryCount(), 3);
  for (size_t p = 0; p < groups.size(); ++p) {
    SCOPED_TRACE(p);
    const auto [first, last] = groups[p];
    // Each page's expected collage is laid out from that page's own aspects only, not from all
    // five.
    const std::vector<double> share(aspects.begin() + static_cast<std::ptrdiff_t>(first),
                                    aspects.begin() + static_cast<std::ptrdiff_t>(last));
    const std::vector<TObjectBounds> expected = CollageLayout(share, TPageArea{2100, 2970, 50, 50});
    const std::shared_ptr<const TPageSource> source = PageSourceOf(pages, static_cast<int>(p));
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(source->Objects.size(), last - first);
    for (size_t i = 0; i < source->Objects.size(); ++i) {
      const TPxVectView::TObjectState& object = source->Objects[i];
      ASSERT_NE(object.Picture, nullptr);
      EXPECT_EQ(object.Picture->Width(), sizes[first + i].first) << "palette order";
      const TObjectBounds& f = expected[i];
      // The page's stored frames use inclusive right and bottom coordinates: a frame at left 50
      // and 100 wide ends at 149.
      EXPECT_EQ(object.Record.Frame,
                (TPxVFrame{static_cast<int32_t>(f.Left), static_cast<int32_t>(f.Top),
                           static_cast<int32_t>(f.Left + f.Width - 1), static_cast<int32_t>(f.Top + f.Height - 1)}));
    }
  }
  // Arranging on new pages leaves the easel alone: the box keeps its place and size.
  ASSERT_EQ(Easel().ObjectsCount(), 1) << "the easel keeps its own objects";
  EXPECT_EQ(Easel().ObjKind(box), pxvkBox);
  EXPECT_EQ(Bounds(box), (std::vector<int>{10, 10, 100, 100}));
  EXPECT_EQ(form->History().Count(), 1);
  EXPECT_EQ(form->History().UndoName(), QStringLiteral("Arrange on New Pages"));
  QSettings reread(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
  EXPECT_EQ(TArrangeSettings::Load(&reread).PicturesPerPage, 2);

  // All three new pages were one step, so a single undo removes them all and a redo brings all
  // three back.
  form->History().Undo();
  EXPECT_EQ(pages.EntryCount(), 0) << "one undo takes every new page away";
  EXPECT_EQ(Easel().ObjectsCount(), 1);
  form->History().Redo();
  EXPECT_EQ(pages.EntryCount(), 3);
}

// A grid whose pictures fill their cells: each picture's frame is its cell
// to the pixel, the picture cropped to the cell's proportions, centred;
// filled grids on new pages too.
TEST_F(Arrange, AGridOfFilledCellsCropsEachPictureToItsCell) {
  QTemporaryDir folder;
  form->UseSettings(std::make_unique<QSettings>(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat));
  const std::vector<std::pair<int, int>> sizes = {{300, 200}, {200, 300}, {100, 100}, {600, 200}, {160, 90}};
  ChoosePictures(sizes);
  // Runs the same filled grid twice in one window: first replacing the easel's objects, then on
  // new pages. Five pictures per page puts the second run on a single page.
  for (const bool onNewPages : {false, true}) {
    SCOPED_TRACE(onNewPages ? "on new pages" : "on the easel");
    QTimer::singleShot(0, form.get(), [&] {
      auto* dialog = testing_app::FindNamed<TArrangeDialog>(*form, "ArrangeDialog1");
      ASSERT_NE(dialog, nullptr);
      testing_app::FindNamed<QRadioButton>(*dialog, "Grid")->setChecked(true);
      testing_app::FindNamed<QCheckBox>(*dialog, "AutomaticGrid")->setChecked(false);
      testing_app::FindNamed<QSpinBox>(*dialog, "GridRows")->setValue(3);
      testing_app::FindNamed<QSpinBox>(*dialog, "GridColumns")->setValue(2);
      testing_app::FindNamed<QCheckBox>(*dialog, "FillCells")->setChecked(true);
      testing_app::FindNamed<QDoubleSpinBox>(*dialog, "MarginMm")->setValue(5);
      testing_app::FindNamed<QDoubleSpinBox>(*dialog, "GapMm")->setValue(3);
      testing_app::FindNamed<QRadioButton>(*dialog, onNewPages ? "OnNewPages" : "ReplaceObjects")->setChecked(true);
      testing_app::FindNamed<QSpinBox>(*dialog, "PicturesPerPage")->setValue(5);
      dialog->accept();
    });
    Item("ArrangeOnPage2")->trigger();
    // A 3 mm gap becomes 30 units and a 5 mm margin 50. Three rows and two columns give six cells
    // for five pictures, so the last cell stays empty.
    const std::vector<TObjectBounds> cells = GridCells(3, 2, TPageArea{2100, 2970, 50, 30});
    std::vector<TPxVectView::TObjectState> placed;
    if (onNewPages) {
      ASSERT_EQ(form->PagesPalette().EntryCount(), 1);
      for (const auto& object : PageSourceOf(form->PagesPalette(), 0)->Objects) placed.push_back(object);
    } else {
      // On the easel, the placed pictures are read in z-order and matched to cells by index.
      for (int h : Easel().ZOrder()) placed.push_back(*Easel().ObjectState(h));
    }
    ASSERT_EQ(placed.size(), sizes.size());
    for (size_t i = 0; i < placed.size(); ++i) {
      SCOPED_TRACE(i);
      const TObjectBounds& cell = cells[i];
      EXPECT_EQ(placed[i].Record.Frame,
                (TPxVFrame{static_cast<int32_t>(cell.Left), static_cast<int32_t>(cell.Top),
                           static_cast<int32_t>(cell.Right() - 1), static_cast<int32_t>(cell.Bottom() - 1)}));
      const auto [w, h] = sizes[i];
      // Each crop must be what FillCrop gives for the picture's own size and its cell's size.
      EXPECT_EQ(placed[i].Record.Crop, FillCrop(w, h, cell.Width, cell.Height));
      EXPECT_NE(placed[i].Record.Crop, (TRect{0, 0, w, h})) << "cropped: no picture has its cell's proportions";
    }
  }
  QSettings reread(folder.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
  EXPECT_TRUE(TArrangeSettings::Load(&reread).FillCells);
}

// Without filling, the grid's frames are the pictures fitted whole in the cells.
TEST(ArrangedFrames, AFilledGridGivesItsCellsAndAFittedOneThePicturesInThem) {
  // Calls ArrangedFrames directly, with no window. Two rows by two columns give four cells for the
  // three aspects.
  TArrangeSettings settings;
  settings.Kind = TArrangeSettings::kGrid;
  settings.AutomaticGrid = false;
  settings.Rows = 2;
  settings.Columns = 2;
  settings.MarginMm = 5;
  settings.GapMm = 5;
  const std::vector<double> aspects = {1.5, 0.5, 1.0};
  const std::vector<TObjectBounds> cells = GridCells(2, 2, TPageArea{2100, 2970, 50, 50});
  settings.FillCells = true;
  // With filled cells the frames are exactly the first three grid cells, and the fourth goes
  // unused.
  EXPECT_EQ(ArrangedFrames(settings, aspects, 2100, 2970), std::vector<TObjectBounds>(cells.begin(), cells.begin() + 3));
  EXPECT_TRUE(settings.CropsToFrames());
  settings.FillCells = false;
  const std::vector<TObjectBounds> fitted = ArrangedFrames(settings, aspects, 2100, 2970);
  ASSERT_EQ(fitted.size(), 3u);
  // Without filling, each frame is its picture fitted whole inside the cell of the same index.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(fitted[i], FittedInCell(aspects[i], cells[i]));
  EXPECT_FALSE(settings.CropsToFrames());
  settings.Kind = TArrangeSettings::kCollage;
  settings.FillCells = true;
  EXPECT_FALSE(settings.CropsToFrames()) << "a collage never crops";
}

TEST_F(Arrange, ArrangeOnPageWithNoPictureChosenOpensNoDialog) {
  // No picture is chosen, so no dialog opens. There is no timer waiting to answer one, and the
  // test would block if a dialog did open.
  Item("ArrangeOnPage2")->trigger();  // an empty palette: returns at once
  EXPECT_EQ(Easel().ObjectsCount(), 0);
  EXPECT_EQ(form->History().Count(), 0);
}

}  // namespace
}  // namespace quill
