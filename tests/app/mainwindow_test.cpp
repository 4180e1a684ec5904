/*
 * Checks the main window, one `TForm1` per case, against its design: controls with their captions,
 * hints, sizes and states, toolbar order, layout geometry, colours, palette settings, the fitted
 * easel page, closing, and the context menu. `SetUp` builds each window on a fake clock set to
 * tick 7250, shows it and lets events settle, so every case starts from a laid-out window. The
 * helpers `Find`, `Place` and `ToolbarOrder` look controls up by object name and measure them in
 * the window's coordinates. The table `kControls` drives the control check, and the later cases
 * use the window's own getters for state that widgets do not show.
 */
#include "app/mainwindow.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFontInfo>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScreen>
#include <QSlider>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextFrame>
#include <algorithm>

#include "app/artwork.h"
#include "app/widgets/captionstrip.h"
#include "app/widgets/colorswatch.h"
#include "app/widgets/penwidthcombo.h"
#include "app/widgets/speedbutton.h"
#include "app/widgets/verticallabel.h"
#include "fakeclock.h"
#include "platform/widgets/pxviewhost.h"
#include "findnamed.h"

namespace quill {
namespace {

// One round of event processing can leave events unhandled that its own handlers posted, such as
// layout requests, so three rounds let such chains run a few steps before a case measures
// anything.
void Settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

class MainWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The clock is set before the window is built because construction waits on this clock; the
    // start-up case expects the wait to go from 7250 to 10001.
    fake.now = 7'250;
    form = std::make_unique<TForm1>(fake.Clock());
    form->show();
    Settle();
  }

  template <typename T = QWidget>
  T* Find(const char* name) const {
    // May give null for an unknown name; `Place` turns that into an empty rectangle, and the
    // control check asserts non-null before using it.
    return testing_app::FindNamed<T>(*form, name);
  }

  QTabWidget* TabControl() const { return Find<QTabWidget>("TabControl"); }

  void ShowTab(int index) const {
    // A page of the tab control that was not shown may not be laid out yet, so the tab is switched
    // and events settled before its toolbar is measured.
    TabControl()->setCurrentIndex(index);
    Settle();
  }

  // Where a control sits in the window.
  QRect Place(const char* name) const {
    QWidget* w = Find(name);
    // `mapTo` gives the control's top-left in the window's coordinates, whatever its nesting. A
    // missing control yields an empty `QRect`, so a comparison fails instead of dereferencing
    // null.
    return w ? QRect(w->mapTo(form.get(), QPoint(0, 0)), w->size()) : QRect();
  }

  // The controls of a toolbar, left to right (top to bottom where they share
  // a column), "|" for a separator.
  std::string ToolbarOrder(const char* toolbar) const {
    QWidget* bar = Find(toolbar);
    // Direct children only, so a control nested inside another, such as `cb_PenWidth` inside
    // `Label5`, is not listed; the drawing test checks that nesting separately.
    QList<QWidget*> items = bar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    std::sort(items.begin(), items.end(), [](QWidget* a, QWidget* b) {
      // Ordering by x first and y second puts controls that share a column top to bottom, which is
      // how "chb_Antialiasing chb_SoftShadow" comes out in that order.
      return std::pair(a->x(), a->y()) < std::pair(b->x(), b->y());
    });
    std::string order;
    for (QWidget* item : items) {
      if (!order.empty()) order += ' ';
      // Separators are recognised by their type and written as "|", so their object names never
      // matter; every other item is written by object name.
      order += dynamic_cast<TToolSeparator*>(item) ? std::string("|") : item->objectName().toStdString();
    }
    return order;
  }

  // Declared before `form`, so it is destroyed after the window that was given its clock.
  TFakeClock fake;
  std::unique_ptr<TForm1> form;
};

// Chooses which type the control must have and which checks apply in the control test's switch.
enum Kind { Button, TallButton, Check, Slider, Text, Swatch, PenList };
// `Plain` means not checkable; `Pressed` and `Released` are checkable buttons that start checked
// or not; `Checked` and `Unchecked` are the start states of check boxes.
enum State { Plain, Pressed, Released, Checked, Unchecked };

struct ControlCase {
  const char* name;
  Kind kind;
  const char* text;  // the hint for buttons, swatches and the list; else the caption
  // 0 here, as for height, leaves the width unchecked.
  int width;
  int height;  // 0: not fixed by the design
  State state;
};

// Every control of the window's toolbars, with its name, caption or hint,
// size and state at start.
const ControlCase kControls[] = {
    // Easel toolbar.
    {"bt_NewPage", Button, "New Page", 42, 42, Plain},
    {"bt_PageSetup", Button, "Page Setup", 42, 42, Plain},
    {"bt_ColorPaper", Button, "Page Color...", 42, 42, Plain},
    {"bt_Fit", Button, "Fit Page", 42, 42, Pressed},
    {"bt_Help", Button, "Help", 42, 42, Plain},
    {"bt_About", Button, "About", 42, 42, Plain},
    {"bt_Exit", Button, "Exit", 42, 42, Plain},
    // Page "Work with Objects".
    {"bt_RotateLeft", Button, "Flip Object Left", 42, 42, Plain},
    {"bt_RotateRight", Button, "Flip Object Right", 42, 42, Plain},
    {"bt_FitToPage", Button, "Fit Object to Page", 42, 42, Plain},
    {"LMDSpeedButton8", Button, "Bring Object to Front", 42, 42, Plain},
    {"LMDSpeedButton7", Button, "Send Object to Back", 42, 42, Plain},
    {"bt_DeleteObject", Button, "Remove Selected Object(s)", 42, 42, Plain},
    {"Label1", Text, "Transparent Object", 61, 0, Plain},
    {"tb_Transparency", Slider, "", 116, 0, Plain},
    {"cb_AspectRatio", Check, "Aspect Ratio", 0, 0, Checked},
    {"chb_Antialiasing", Check, "Antialiasing", 0, 0, Unchecked},
    {"chb_SoftShadow", Check, "Soft Shadow", 0, 0, Unchecked},
    // Page "Text, Line, Shape".
    {"bt_Selection", Button, "Select Object", 42, 42, Pressed},
    {"bt_AddText", Button, "Text", 42, 42, Released},
    {"bt_AddLine", Button, "Line", 42, 42, Released},
    {"bt_AddPolyline", Button, "Curve", 42, 42, Released},
    {"bt_AddRectangle", Button, "Shape Rectangle", 42, 42, Released},
    {"bt_AddShape", Button, "Shape Rectangle with Border", 42, 42, Released},
    {"bt_AddCircle", Button, "Shape Ellipse", 42, 42, Released},
    {"bt_AddEllipse", Button, "Shape Ellipse with Border", 42, 42, Released},
    {"Shape2", Swatch, "Brush Color", 24, 42, Plain},
    {"bt_ColorShape", Button, "Brush Color", 42, 42, Plain},
    {"Shape3", Swatch, "Pen Color", 24, 42, Plain},
    {"LMDSpeedButton6", Button, "Pen Color", 42, 42, Plain},
    {"cb_PenWidth", PenList, "Pen Width", 69, 0, Plain},
    {"Label5", Text, "", 0, 0, Plain},
    // Palettes.
    {"btnOpenImage", Button, "Add Image(s) from File(s)...", 42, 42, Plain},
    {"bt_Paste", Button, "Paste Image from Clipboard", 42, 42, Plain},
    {"btnDeleteAllImages", Button, "Remove Selected Image(s)", 42, 42, Plain},
    {"LMDSpeedButton1", TallButton, "Add Image to Page", 42, 0, Plain},
    {"bt_Print", Button, "Print Pages", 42, 42, Plain},
    {"bt_SaveToPdf", Button, "Save Pages to Adobe Acrobat format file", 42, 42, Plain},
    {"bt_Save", Button, "Save Pages As Images", 42, 42, Plain},
    {"bt_Copy", Button, "Copy Selected Page", 42, 42, Plain},
    {"LMDSpeedButton4", Button, "Remove Selected Page(s)", 42, 42, Plain},
    {"LMDSpeedButton2", TallButton, "Add Page to Pages Palette", 42, 0, Plain},
};

TEST_F(MainWindow, HasEveryControlWithItsCaptionOrHintSizeAndInitialState) {
  for (const ControlCase& c : kControls) {
    // Each failure then names the control it concerns.
    SCOPED_TRACE(c.name);
    QWidget* w = Find(c.name);
    // The rest of the iteration dereferences `w`, so a missing control ends the whole test here.
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isHidden());
    EXPECT_TRUE(w->isEnabled());
    // Zero width or height in the table means the layout decides it, so nothing is compared.
    if (c.width) {
      EXPECT_EQ(w->width(), c.width);
    }
    if (c.height) {
      EXPECT_EQ(w->height(), c.height);
    }
    const QString text = QString::fromUtf8(c.text);
    switch (c.kind) {
      case Button:
      case TallButton: {
        auto* button = dynamic_cast<TSpeedButton*>(w);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->toolTip(), text);
        EXPECT_TRUE(button->autoRaise());
        EXPECT_FALSE(button->icon().isNull());
        // Only the two tall buttons carry the caption "Add"; every other speed button shows an
        // icon and no text.
        EXPECT_EQ(button->text(), c.kind == TallButton ? QStringLiteral("Add") : QString());
        // For example `bt_Fit` (`Pressed`) must be checkable and checked, `bt_AddText`
        // (`Released`) checkable but not checked, and `bt_Help` (`Plain`) not checkable at all.
        EXPECT_EQ(button->isCheckable(), c.state != Plain);
        EXPECT_EQ(button->isChecked(), c.state == Pressed);
        break;
      }
      case Check: {
        auto* box = dynamic_cast<QCheckBox*>(w);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), text);
        EXPECT_EQ(box->isChecked(), c.state == Checked);
        break;
      }
      case Text: {
        auto* label = dynamic_cast<QLabel*>(w);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), text);
        // A label that does not fill its background lets the toolbar's gradient show through it.
        EXPECT_FALSE(label->autoFillBackground()) << "transparent";
        break;
      }
      case Swatch:
        ASSERT_NE(dynamic_cast<TColorSwatch*>(w), nullptr);
        EXPECT_EQ(w->toolTip(), text);
        break;
      case PenList:
        ASSERT_NE(dynamic_cast<TPenWidthCombo*>(w), nullptr);
        EXPECT_EQ(w->toolTip(), text);
        break;
      case Slider:
        ASSERT_NE(dynamic_cast<QSlider*>(w), nullptr);
        break;
    }
  }
}

TEST_F(MainWindow, ControlsStandInTheirGroupsWithSeparatorsBetween) {
  // The drawing toolbar lives on the second page of the tab control, so that page is shown before
  // it is measured.
  ShowTab(1);
  EXPECT_EQ(ToolbarOrder("DrawingToolbar"),
            "bt_Selection bt_AddText bt_AddLine bt_AddPolyline bt_AddRectangle bt_AddShape bt_AddCircle "
            "bt_AddEllipse | Shape2 bt_ColorShape | Shape3 LMDSpeedButton6 Label5 |");
  // Narrow gaps between each swatch and its button; the list sits in Label5.
  for (auto [swatch, button] : {std::pair("Shape2", "bt_ColorShape"), std::pair("Shape3", "LMDSpeedButton6")}) {
    // `QRect::right()` is the last pixel inside, so a swatch whose right is 99 and a button whose
    // left is 102 leave 102 − 99 − 1 = 2 free pixels, within the 1 to 4 allowed.
    const int gap = Place(button).left() - Place(swatch).right() - 1;
    EXPECT_GT(gap, 0) << swatch;
    EXPECT_LE(gap, 4) << swatch;
  }
  // The pen width list is a child of `Label5`, which is why `Label5` stands for it in the toolbar
  // order above.
  EXPECT_TRUE(Place("Label5").contains(Place("cb_PenWidth")));

  // The objects toolbar is on the first page, so that page is brought back before the remaining
  // orders are read.
  ShowTab(0);
  EXPECT_EQ(ToolbarOrder("EaselToolbar"),
            "bt_NewPage | bt_PageSetup bt_ColorPaper | bt_Fit | bt_Help bt_About | bt_Exit");
  EXPECT_EQ(ToolbarOrder("ObjectsToolbar"),
            "bt_RotateLeft bt_RotateRight | bt_FitToPage | LMDSpeedButton8 LMDSpeedButton7 | bt_DeleteObject | "
            "Label1 tb_Transparency | cb_AspectRatio chb_Antialiasing chb_SoftShadow");
  EXPECT_EQ(ToolbarOrder("ImagesToolbar"), "btnOpenImage | bt_Paste | btnDeleteAllImages");
  EXPECT_EQ(ToolbarOrder("PagesToolbar"), "bt_Print bt_SaveToPdf bt_Save bt_Copy | LMDSpeedButton4");

  // "Aspect Ratio" alone, "Antialiasing" above "Soft Shadow".
  const QRect aspect = Place("cb_AspectRatio"), anti = Place("chb_Antialiasing"), shadow = Place("chb_SoftShadow");
  // "Aspect Ratio" ends before the other two begin; those two share a left edge and stack without
  // overlap.
  EXPECT_LT(aspect.right(), anti.left());
  EXPECT_EQ(anti.left(), shadow.left());
  EXPECT_LT(anti.bottom(), shadow.top());
}

TEST_F(MainWindow, TheSliderTheToolGroupAndThePenWidthListStartAsDesigned) {
  auto* slider = Find<QSlider>("tb_Transparency");
  EXPECT_EQ(slider->orientation(), Qt::Horizontal);
  EXPECT_EQ(slider->minimum(), 0);
  // Full range 0 to 255, starting at the maximum; a tick every 25 gives about ten steps along the
  // track.
  EXPECT_EQ(slider->maximum(), 255);
  EXPECT_EQ(slider->value(), 255);
  EXPECT_EQ(slider->tickInterval(), 25);
  EXPECT_EQ(slider->tickPosition(), QSlider::TicksBothSides);

  auto* label = Find<QLabel>("Label1");
  EXPECT_TRUE(label->wordWrap());
  EXPECT_EQ(label->alignment(), Qt::AlignCenter);
  // At the label's designed width of 61 the caption needs at least two lines of the label's font.
  EXPECT_GE(label->heightForWidth(61), 2 * label->fontMetrics().height()) << "wrapped over two lines";

  // Pressing a tool releases the others.
  auto* selection = Find<QAbstractButton>("bt_Selection");
  ASSERT_NE(selection->group(), nullptr);
  EXPECT_TRUE(selection->group()->exclusive());
  // The eight buttons from `bt_Selection` to `bt_AddEllipse` in the table form the group.
  EXPECT_EQ(selection->group()->buttons().size(), 8);
  Find<QAbstractButton>("bt_AddLine")->click();
  EXPECT_TRUE(Find<QAbstractButton>("bt_AddLine")->isChecked());
  // In an exclusive group, clicking one button unchecks the one checked before.
  EXPECT_FALSE(selection->isChecked());
  // "Fit Page" is a toggle that may be released.
  auto* fit = Find<QAbstractButton>("bt_Fit");
  // `bt_Fit` starts pressed and belongs to no exclusive group, so one click releases it, which a
  // tool in the exclusive group would not allow.
  fit->click();
  EXPECT_FALSE(fit->isChecked());

  EXPECT_EQ(Find<TColorSwatch>("Shape2")->Fill(), clWhite);
  EXPECT_EQ(Find<TColorSwatch>("Shape2")->Outline(), clNavy);
  EXPECT_EQ(Find<TColorSwatch>("Shape3")->Fill(), clBlack);
  EXPECT_EQ(Find<TColorSwatch>("Shape3")->Outline(), RGBColor(0, 64, 128));

  auto* pens = Find<QComboBox>("cb_PenWidth");
  EXPECT_EQ(pens->currentText(), QStringLiteral("1"));
  EXPECT_EQ(form->PenWidth(), 1);
  EXPECT_EQ(form->Easel().ObjPenWidth(-1), 1) << "start-up applies the list to new objects";
  // Index 3 of the list is the entry whose width the next lines expect to be 4.
  pens->setCurrentIndex(3);
  EXPECT_EQ(form->PenWidth(), 4) << "the window's pen width follows the list";
  EXPECT_EQ(form->Easel().ObjPenWidth(-1), 4) << "and so does the width of new objects";
}

TEST_F(MainWindow, IsLaidOutInItsStripsAndAreas) {
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Quillmere"));
  EXPECT_EQ(form->size(), QSize(716, 606));
  EXPECT_EQ(form->minimumSize(), QSize(716, 540));
  // Centred; the window system's frame may shift it by its border.
  const QPoint offCentre = form->geometry().center() - form->screen()->availableGeometry().center();
  EXPECT_LE(offCentre.manhattanLength(), 8);
  EXPECT_FALSE(form->windowIcon().isNull());
  const QFontInfo font(form->font());
  EXPECT_EQ(font.family(), QStringLiteral("Liberation Sans")) << "nearest installed face to MS Sans Serif";
  EXPECT_EQ(font.pixelSize(), 11);

  // Top strip: the tab control with its two pages and their toolbars.
  EXPECT_EQ(Place("TabControl"), QRect(0, 0, 716, 83));
  QTabWidget* tabs = TabControl();
  ASSERT_EQ(tabs->count(), 2);
  EXPECT_EQ(tabs->tabText(0), QStringLiteral("Work with Objects"));
  EXPECT_EQ(tabs->tabText(1), QStringLiteral("Text, Line, Shape"));
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_EQ(tabs->iconSize(), QSize(28, 28));
  for (int i = 0; i < 2; ++i) EXPECT_FALSE(tabs->tabIcon(i).isNull());
  EXPECT_EQ(Find("ObjectsToolbar")->height(), 42);
  EXPECT_EQ(Find("DrawingToolbar")->height(), 42);
  EXPECT_LE(Place("ObjectsToolbar").bottom(), 82);

  // The three working areas.
  const QRect images = Place("ImagesArea"), easel = Place("EaselArea"), pages = Place("PagesArea");
  // Height 606 − 83 − 21 − 67 = 435 for all three areas, with the Images Palette 177 wide at the
  // left.
  EXPECT_EQ(images, QRect(0, 83, 177, 606 - 83 - 21 - 67));
  // The Pages Palette starts at 716 − 216 = 500; the easel gets the 323 pixels between the
  // palettes.
  EXPECT_EQ(pages, QRect(716 - 216, 83, 216, images.height()));
  EXPECT_EQ(easel, QRect(177, 83, 716 - 177 - 216, images.height()));
  for (const char* bar : {"ImagesToolbar", "EaselToolbar", "PagesToolbar"}) EXPECT_EQ(Find(bar)->height(), 46) << bar;
  EXPECT_EQ(Place("ImagesAddColumn").width(), 42);
  EXPECT_EQ(Place("ImagesAddColumn").right(), images.right()) << "right of the Images Palette";
  // The view sits under the 46-high toolbar and above the 24-high caption strip, beside the
  // 42-wide add column: x 0, y 129, 135 by 365.
  EXPECT_EQ(Place("MultiView1"), QRect(0, 83 + 46, 177 - 42, images.height() - 46 - 24));
  EXPECT_EQ(Place("PagesAddColumn").width(), 42);
  EXPECT_EQ(Place("PagesAddColumn").left(), pages.left()) << "left of the Pages Palette";
  // Mirrored on the right: the add column is at the palette's left, so the view starts at 500 + 42
  // = 542 and is 174 wide.
  EXPECT_EQ(Place("MultiView2"), QRect(716 - 216 + 42, 83 + 46, 216 - 42, images.height() - 46 - 24));
  EXPECT_EQ(Place("LMDSpeedButton1").top(), Place("ImagesAddColumn").top() + 2);

  struct Strip {
    const char* name;
    const char* caption;
    Qt::Alignment side;
  };
  for (const Strip& s : {Strip{"ImagesCaption", "Images Palette", Qt::AlignLeft},
                         Strip{"EaselCaption", "Easel", Qt::AlignLeft},
                         Strip{"PagesCaption", "Pages Palette", Qt::AlignRight}}) {
    SCOPED_TRACE(s.name);
    auto* strip = Find<TCaptionStrip>(s.name);
    EXPECT_EQ(strip->height(), 24);
    // Each caption strip ends on the same bottom row as the areas, taking the 24 pixels left below
    // the palette views.
    EXPECT_EQ(Place(s.name).bottom(), images.bottom());
    EXPECT_EQ(strip->Caption(), QString::fromLatin1(s.caption));
    EXPECT_EQ(strip->Side(), s.side);
    EXPECT_TRUE(strip->font().bold());
    EXPECT_EQ(QFontInfo(strip->font()).family(), QStringLiteral("Liberation Sans")) << "the window's face";
  }

  // Status strip and help strip at the bottom.
  EXPECT_EQ(Place("Panel5"), QRect(0, 606 - 67 - 21, 716, 21));
  EXPECT_EQ(Place("HelpStrip"), QRect(0, 606 - 67, 716, 67));
  auto* caption = Find<QLabel>("Panel5Caption");
  EXPECT_TRUE(caption->font().bold());
  EXPECT_EQ(QFontInfo(caption->font()).family(), QStringLiteral("Liberation Sans"));
  EXPECT_EQ(QFontInfo(Find("LMDSpeedButton2")->font()).family(), QStringLiteral("Liberation Sans"));
  EXPECT_EQ(caption->palette().color(QPalette::WindowText), QColor(0, 0, 128));
  EXPECT_TRUE(caption->alignment() & Qt::AlignLeft);
  auto* progress = Find<QProgressBar>("ProgressBar2");
  EXPECT_TRUE(progress->isHidden()) << "hidden until images are loaded";
  EXPECT_EQ(progress->width(), 232);
  // The progress bar starts hidden, so it is shown and events are settled before its place can be
  // measured.
  progress->show();
  Settle();
  // 716 − 1 − right − 1 = 221 holds only when the bar's last pixel is at x 493, so the 232-wide
  // bar spans x 262 to 493.
  EXPECT_EQ(716 - 1 - Place("ProgressBar2").right() - 1, 220 + 1) << "a 220-wide space at the right end";

  auto* helpCaption = Find<TVerticalLabel>("HelpCaption");
  EXPECT_EQ(Place("HelpCaption"), QRect(0, 606 - 67, 16, 67));
  EXPECT_EQ(helpCaption->Caption(), QStringLiteral("Quillmere Help"));
  EXPECT_TRUE(helpCaption->font().bold());
  EXPECT_EQ(QFontInfo(helpCaption->font()).family(), QStringLiteral("Liberation Sans"));
  // The caption is drawn vertically, so its text length must fit the strip's height of 67.
  EXPECT_LE(helpCaption->fontMetrics().horizontalAdvance(helpCaption->Caption()), 67) << "the caption fits";
  EXPECT_EQ(helpCaption->palette().color(QPalette::WindowText), QColor(0, 0, 128));
  EXPECT_EQ(helpCaption->palette().color(QPalette::Window), QColor(255, 245, 236));

  auto* help = Find<QTextBrowser>("HelpRichView");
  // The help view takes the remaining 716 − 16 = 700 pixels beside the vertical caption.
  EXPECT_EQ(Place("HelpRichView"), QRect(16, 606 - 67, 700, 67));
  EXPECT_EQ(help->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
  EXPECT_TRUE(help->isReadOnly());
  EXPECT_TRUE(help->textInteractionFlags() & Qt::TextSelectableByMouse);
  EXPECT_TRUE(help->focusPolicy() & Qt::TabFocus);
  EXPECT_EQ(help->palette().color(QPalette::Base), QColor(255, 245, 236));
  const QTextFrameFormat frame = help->document()->rootFrame()->frameFormat();
  // The document's root frame keeps 5 pixels clear at each side of the help text.
  EXPECT_EQ(frame.leftMargin(), 5);
  EXPECT_EQ(frame.rightMargin(), 5);
}

TEST_F(MainWindow, ToolbarsAndPalettesWearTheirGradientsAndWallpaper) {
  const QImage bar = Find("ObjectsToolbar")->grab().toImage();
  // Two pixels in from the right edge lie past the toolbar's last control, so only the background
  // is sampled there.
  const int x = bar.width() - 2;  // right of the last control
  // Grey at the top row and white at the bottom row show a vertical gradient behind the toolbar.
  EXPECT_EQ(bar.pixelColor(x, 0), QColor(216, 216, 216));
  EXPECT_EQ(bar.pixelColor(x, bar.height() - 1), QColor(255, 255, 255));

  for (TPxMultiView* palette : {&form->ImagesPalette(), &form->PagesPalette()}) {
    EXPECT_EQ(palette->Background(), RGBColor(255, 234, 213));
    EXPECT_EQ(palette->WallPaper().Width(), 150);
    EXPECT_EQ(palette->WallPaper().Height(), 51);
    EXPECT_TRUE(palette->WallPaper().HasAlphaChannel()) << "the background shows through the weave";
    EXPECT_EQ(palette->WallPaperStyle(), pxwoTile);
  }
  // The Images Palette's corner, where no cell lies: the weave over the peach.
  const QImage images = Find("MultiView1")->grab().toImage();
  // Pixel (1, 1) of the Images Palette's view lies in no cell. It must differ from the plain peach
  // background but stay reddish, as the weave drawn over the peach would.
  const QColor corner = images.pixelColor(1, 1);
  EXPECT_NE(corner, QColor(255, 234, 213));
  EXPECT_GT(corner.red(), 150);
}

TEST_F(MainWindow, ResizingBelowTheMinimumIsRefusedAndTheEaselAbsorbsTheChange) {
  struct Case {
    QSize asked;
    QSize got;
  };
  // Too small in both directions is raised to the minimum 716 × 540; too narrow only raises the
  // width; a larger size or exactly the minimum is kept.
  for (const Case& c : {Case{QSize(600, 400), QSize(716, 540)}, Case{QSize(700, 1000), QSize(716, 1000)},
                        Case{QSize(1000, 800), QSize(1000, 800)}, Case{QSize(716, 540), QSize(716, 540)}}) {
    // The size is folded into one number for the trace: 600 × 400 shows as 6000400.
    SCOPED_TRACE(c.asked.width() * 10000 + c.asked.height());
    form->resize(c.asked);
    Settle();
    EXPECT_EQ(form->size(), c.got);
    EXPECT_EQ(Find("ImagesArea")->width(), 177);
    EXPECT_EQ(Find("PagesArea")->width(), 216);
    // Side palettes keep their widths, so the easel takes all of the change: at 1000 × 800 it is
    // 1000 − 393 = 607 wide and 800 − 171 = 629 high.
    EXPECT_EQ(Find("EaselArea")->width(), c.got.width() - 177 - 216);
    EXPECT_EQ(Find("EaselArea")->height(), c.got.height() - 83 - 21 - 67);
    EXPECT_EQ(Find("HelpStrip")->height(), 67);
    EXPECT_EQ(Find("Panel5")->height(), 21);
  }
}

TEST_F(MainWindow, FormCreateHoldsStartUpByTheTickRuleThenSetsUpTheDrawingState) {
  // Created at tick 7250: the whole seconds reach 10 at tick 10000.
  EXPECT_EQ(fake.now, 10'001u);
  // The fake clock records each sleep it is asked for; the last one asked for a single tick.
  EXPECT_EQ(fake.sleeps.back(), 1u);

  EXPECT_EQ(form->PageColor(), clWhite);
  EXPECT_EQ(form->BrushColor(), clWhite);
  EXPECT_EQ(form->PenColor(), clBlack);
  EXPECT_EQ(form->PenWidth(), 1);
  // The page size is ten times the blank bitmap's 2100 × 2970 in each direction.
  EXPECT_EQ(form->PageWidth(), 21000);
  EXPECT_EQ(form->PageHeight(), 29700);
  EXPECT_EQ(Find<QColorDialog>("ColorDialog1")->currentColor(), QColor(Qt::white)) << "page colour";
  EXPECT_EQ(Find<QColorDialog>("ColorDialog2")->currentColor(), QColor(Qt::white)) << "brush colour";
  EXPECT_EQ(Find<QColorDialog>("ColorDialog3")->currentColor(), QColor(Qt::black)) << "pen colour";

  const TPxBitmap& page = form->BlankPage();
  ASSERT_EQ(page.Width(), 2100);
  ASSERT_EQ(page.Height(), 2970);
  EXPECT_EQ(page.PixelFormat(), pxpf24RGB);
  // Only the 3 × width bytes of pixels in each row are compared, so any padding at a row's end is
  // not looked at. The assert stops at the first row that is not all 0xFF.
  for (int y = 0; y < page.Height(); ++y) {
    const uint8_t* row = page.Scanline(y);
    ASSERT_TRUE(std::all_of(row, row + 3 * page.Width(), [](uint8_t b) { return b == 0xFF; })) << "row " << y;
  }
}

// True when every pixel byte of every row equals `value`; it stops at the first row that differs.
// It counts three bytes a pixel, so it reads only 24-bit bitmaps correctly.
bool AllPixels(const TPxBitmap& bitmap, uint8_t value) {
  for (int y = 0; y < bitmap.Height(); ++y) {
    const uint8_t* row = bitmap.Scanline(y);
    if (!std::all_of(row, row + 3 * bitmap.Width(), [value](uint8_t b) { return b == value; })) return false;
  }
  return true;
}

// The zoom that fits a 2100 × 2970 page into a borderless view of `size`.
double FitZoom(QSize size) { return std::min(size.width() * 100.0 / 2100, size.height() * 100.0 / 2970); }

TEST_F(MainWindow, TheEaselShowsTheBlankA4PageFittedAndRefitsItOnResize) {
  auto* host = Find<TPxViewHost>("VectView1");
  TEaselView& easel = form->Easel();
  // The host on the window and the easel the window hands out are the same view object.
  ASSERT_EQ(&host->View(), &easel);
  // The view lies 2 pixels inside the bevel on every side.
  EXPECT_EQ(Place("VectView1"), Place("EaselBevel").adjusted(2, 2, -2, -2)) << "inside a lowered bevel";
  EXPECT_EQ(easel.Background(), clBlack);
  EXPECT_EQ(easel.BorderStyle(), bsNone);
  EXPECT_TRUE(easel.AutoFit());
  EXPECT_EQ(easel.WallPaperStyle(), pxwoTile);
  EXPECT_EQ(easel.WallPaper().Width(), 150);
  EXPECT_EQ(easel.WallPaper().Height(), 51);

  const TPxBitmap& page = easel.ViewBitmap();
  ASSERT_EQ(page.Width(), 2100);
  ASSERT_EQ(page.Height(), 2970);
  EXPECT_EQ(page.PixelFormat(), pxpf24RGB);
  EXPECT_TRUE(AllPixels(page, 0xFF)) << "white";

  for (QSize windowSize : {QSize(716, 606), QSize(1200, 700), QSize(716, 540)}) {
    SCOPED_TRACE(windowSize.width());
    form->resize(windowSize);
    Settle();
    EXPECT_DOUBLE_EQ(easel.ZoomPercent(), FitZoom(host->size()));
    // A fitted page has no room to scroll, so both scroll ranges stay 0 at every size.
    EXPECT_EQ(easel.MaxScrollX(), 0);
    EXPECT_EQ(easel.MaxScrollY(), 0);
  }
  // The page in the middle, the dark canvas beside it.
  const QImage shot = host->grab().toImage();
  // Two pixels in from the left at mid-height lie beside the fitted page, on the canvas.
  const QRgb besides = shot.pixel(2, shot.height() / 2);
  EXPECT_EQ(shot.pixelColor(shot.width() / 2, shot.height() / 2), QColor(Qt::white));
  EXPECT_LT(qGray(besides), 120);
  // Darker than grey yet brighter than black: the wallpaper is drawn there, not the bare black
  // background.
  EXPECT_GT(qGray(besides), 20) << "wallpaper, not the black background";
}

TEST_F(MainWindow, AcceptsDroppedFilesOnceShown) {
  EXPECT_TRUE(form->acceptDrops());
  // A clock of its own, because building a window waits on its clock and would otherwise move the
  // fixture's.
  TFakeClock other;
  const TForm1 hidden(other.Clock());
  // This window is never shown and does not accept drops, unlike the shown fixture window.
  EXPECT_FALSE(hidden.acceptDrops());
}

TEST_F(MainWindow, ThePalettesCarryTheSettingsOfTheWindowsDesign) {
  // The caption font both palettes are expected to use for top captions; only the Images Palette
  // also uses it at the bottom.
  TPxFont arial;
  arial.LogFont.SetFace("Arial");
  arial.LogFont.Height = 12;
  arial.Color = clBlack;
  struct Expected {
    TPxMultiView* palette;
    int cell;
    bool bottomArial, fill, shadow;
  };
  for (const Expected& e : {Expected{&form->ImagesPalette(), 110, true, true, false},
                            Expected{&form->PagesPalette(), 149, false, false, true}}) {
    SCOPED_TRACE(e.cell);
    TPxMultiView& p = *e.palette;
    EXPECT_EQ(p.ThumbWidth(), e.cell);
    EXPECT_EQ(p.ThumbHeight(), e.cell);
    EXPECT_EQ(p.HorizBorder(), 4);
    EXPECT_EQ(p.GridWidth(), 1);
    EXPECT_EQ(p.Style(), pxmsFlat);
    EXPECT_EQ(p.ThumbnailsBackground(), clWhite);
    EXPECT_EQ(p.ThumbnailsBorderWidth(), 1);
    EXPECT_EQ(p.ThumbnailsBorderColor(), clGray);
    EXPECT_TRUE(p.ThumbnailsInternalBorder());
    EXPECT_EQ(p.SelectionWidth(), 3);
    EXPECT_EQ(p.SelectionColor(), clNavy);
    EXPECT_TRUE(p.EnableMultiSelect());
    EXPECT_TRUE(p.FlatScrollBars());
    EXPECT_EQ(p.BorderStyle(), bsNone);
    EXPECT_FALSE(p.ParentCtl3D());
    EXPECT_EQ(p.TopCaptionFont(), arial);
    EXPECT_EQ(p.BottomCaptionFont() == arial, e.bottomArial);
    EXPECT_EQ(p.FillThumbnailCells(), e.fill);
    EXPECT_EQ(p.ThumbnailShadow().Enabled(), e.shadow);
    // The shadow's offset is 3 on both palettes, even where the shadow is off.
    EXPECT_EQ(p.ThumbnailShadow().OffsetX(), 3);
  }
}

TEST_F(MainWindow, ThePalettesShowTheirEntries) {
  TPxBitmap picture(300, 200, pxpf24RGB);
  picture.Fill(clRed);
  form->ImagesPalette().AddEntryFromBitmap(picture);
  form->PagesPalette().AddEntryFromBitmap(picture);
  Settle();
  for (const char* name : {"MultiView1", "MultiView2"}) {
    // The point lies 4 pixels of border plus 50 and 60 pixels into the first cell, inside the red
    // thumbnail on both palettes.
    const QColor middle = Find(name)->grab().toImage().pixelColor(4 + 50, 4 + 60);
    // The Pages Palette's shadowed thumbnail is scaled back by a smoothing
    // filter, which may take a step off the pure colour.
    EXPECT_GE(middle.red(), 250) << name;
    // Near-pure red is enough; the tolerance covers the smoothing step named above.
    EXPECT_LE(middle.green(), 5) << name;
  }
}

TEST_F(MainWindow, ClosingAsksNothingAndReleasesThePage) {
  TPxBitmap picture(30, 20, pxpf24RGB);
  form->ImagesPalette().AddEntryFromBitmap(picture);
  form->PagesPalette().AddEntryFromBitmap(picture);
  // `close` returning true means the close went ahead without any question to the user.
  EXPECT_TRUE(form->close());
  EXPECT_EQ(form->ImagesPalette().EntryCount(), 0);
  EXPECT_EQ(form->PagesPalette().EntryCount(), 0);
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // No top-level dialog may be left visible, or the close would have stopped to ask something.
  for (QWidget* w : QApplication::topLevelWidgets())
    EXPECT_FALSE(w->isVisible() && dynamic_cast<QDialog*>(w)) << w->objectName().toStdString();
  EXPECT_TRUE(form->BlankPage().IsEmpty());
  // After closing, the easel's page bitmap holds only zero bytes.
  EXPECT_TRUE(AllPixels(form->Easel().ViewBitmap(), 0x00)) << "the easel's page cleared to its black background";
}

TEST_F(MainWindow, TheExitButtonClosesTheWindow) {
  Find<QAbstractButton>("bt_Exit")->click();
  EXPECT_FALSE(form->isVisible());
  // The exit button takes the same path as closing: the window hides and the blank page is
  // released.
  EXPECT_TRUE(form->BlankPage().IsEmpty());
}

TEST_F(MainWindow, TheContextMenuHasItsItemsIconsSeparatorsAndShortcuts) {
  QMenu* menu = form->PopupMenu();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->objectName(), QStringLiteral("PopupMenu1"));
  struct Item {
    const char* name;  // "-" for a separator
    const char* caption;
    QKeySequence shortcut;
  };
  // The menu's actions must match this table in order, separators included.
  const Item expected[] = {
      // With nothing to undo or redo the items name no step.
      {"Undo1", "Undo", QKeySequence(QStringLiteral("Ctrl+Z"))},
      {"Redo1", "Redo", QKeySequence(QStringLiteral("Ctrl+Shift+Z"))},
      {"-", "", {}},
      {"NewPage2", "New Page", QKeySequence(QStringLiteral("Ctrl+N"))},
      {"-", "", {}},
      {"FittoPage2", "Fit to Page", QKeySequence(QStringLiteral("Ctrl+T"))},
      {"FillFrame2", "Fill Frame", {}},
      {"FitInFrame2", "Fit in Frame", {}},
      {"ArrangeOnPage2", "Arrange on Page...", {}},
      {"-", "", {}},
      {"BringtoFront2", "Bring to Front", QKeySequence(QStringLiteral("Ctrl+F"))},
      {"SendtoBack2", "Send to Back", QKeySequence(QStringLiteral("Ctrl+B"))},
      {"-", "", {}},
      {"FlipLeft2", "Flip Left", QKeySequence(QStringLiteral("Ctrl+L"))},
      {"FlipRight2", "Flip Right", QKeySequence(QStringLiteral("Ctrl+R"))},
      {"-", "", {}},
      {"RotateInPlaceLeft2", "Rotate in Place Left", QKeySequence(QStringLiteral("Ctrl+Shift+L"))},
      {"RotateInPlaceRight2", "Rotate in Place Right", QKeySequence(QStringLiteral("Ctrl+Shift+R"))},
      {"AlignMenuItem", "Align", {}},  // the submenu of the align, distribute, same-size and centre items
      {"-", "", {}},
      {"DeleteObject2", "Delete Object", QKeySequence(QStringLiteral("Del"))},
      {"-", "", {}},
      {"PageSetup1", "Page Setup...", QKeySequence(QStringLiteral("Ctrl+S"))},
      // The buttons' commands that have no item of their own, by area, each
      // opened by its underlined letter.
      {"-", "", {}},
      {"ImagesMenuItem", "&Images Palette", {}},
      {"PagesPaletteMenuItem", "Pa&ges Palette", {}},
      {"PageMenuItem", "&Page", {}},
      {"DrawingMenuItem", "&Text, Line, Shape", {}},
      {"ProgramMenuItem", "P&rogram", {}},
  };
  const QList<QAction*> actions = menu->actions();
  // The sizes must match before the loop indexes `actions` by the table's positions.
  ASSERT_EQ(actions.size(), static_cast<qsizetype>(std::size(expected)));
  for (size_t i = 0; i < std::size(expected); ++i) {
    const Item& item = expected[i];
    QAction* action = actions[static_cast<qsizetype>(i)];
    SCOPED_TRACE(item.name);
    // A separator is checked only for being one; its name and caption do not matter.
    if (std::string(item.name) == "-") {
      EXPECT_TRUE(action->isSeparator());
      continue;
    }
    EXPECT_EQ(action->objectName(), QString::fromLatin1(item.name));
    EXPECT_EQ(action->text(), QString::fromLatin1(item.caption));
    EXPECT_EQ(action->shortcut(), item.shortcut);
    EXPECT_EQ(action->shortcutContext(), Qt::WindowShortcut);
    // Window-wide shortcut context, and being among the window's own actions, make each shortcut
    // work while the menu is closed.
    EXPECT_TRUE(form->actions().contains(action)) << "a shortcut of the window, menu open or not";
    // A null icon gives an empty pixmap, so a 16 × 16 result shows every named item carries an
    // icon.
    EXPECT_EQ(action->icon().pixmap(16).size(), QSize(16, 16));
  }
  // Redo answers Ctrl+Y too.
  EXPECT_TRUE(actions[1]->shortcuts().contains(QKeySequence(QStringLiteral("Ctrl+Y"))));
}

TEST_F(MainWindow, ARightClickAnywhereOpensTheWindowsMenu) {
  // The help browser receives mouse events through its viewport, so the event is sent there rather
  // than to the browser.
  QWidget* help = Find<QTextBrowser>("HelpRichView")->viewport();
  for (QWidget* target : {help, Find("bt_Print"), Find("MultiView1"), Find("EaselBevel"), Find("Panel5"),
                          Find("tb_Transparency"), Find("cb_PenWidth"), Find("chb_SoftShadow"), Find("HelpCaption"),
                          static_cast<QWidget*>(TabControl()->tabBar()), static_cast<QWidget*>(form.get())}) {
    SCOPED_TRACE(target->metaObject()->className());
    const QPoint local(3, 3);
    QContextMenuEvent click(QContextMenuEvent::Mouse, local, target->mapToGlobal(local));
    // The event goes straight to the target, so each kind of child, the tab bar and the window
    // itself is tested on its own. Had the menu been run modally, this call would not return while
    // it was open.
    QApplication::sendEvent(target, &click);
    EXPECT_TRUE(form->PopupMenu()->isVisible());
    // Hidden again so the next target's check sees only the menu that target opened.
    form->PopupMenu()->hide();
  }
}

}  // namespace
}  // namespace quill
