// The strips and areas of the main window. From top to bottom: the tabbed
// tool strip; the three working areas side by side (the palettes keep their
// widths, the easel takes the rest); the status strip; the help strip.
#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QTabWidget>

#include "app/artwork.h"
#include "app/fonts.h"
#include "app/help/helprichview.h"
#include "app/mainwindow.h"
#include "app/widgets/captionstrip.h"
#include "app/widgets/gradientpanel.h"
#include "app/widgets/speedbutton.h"
#include "app/widgets/verticallabel.h"

namespace quill {

namespace {

// Sizes are in pixels; the tab strip's fixed height must hold the tab bar above a tab page whose
// toolbar is kTabToolbarHeight tall, and the page's stretch takes whatever is left over.
constexpr int kTopStripHeight = 83;
constexpr int kTabToolbarHeight = 42;
// The toolbars above the three working areas are a little taller than the tab strip's toolbars.
constexpr int kAreaToolbarHeight = 46;
// Only the two palettes have fixed widths; the easel between them is added with stretch 1, so it
// alone grows or shrinks with the window.
constexpr int kImagesAreaWidth = 177;
constexpr int kPagesAreaWidth = 216;
constexpr int kAddColumnWidth = 42;
constexpr int kStatusStripHeight = 21;
// The progress bar and the fixed space after it keep the right end of the status strip clear, so
// the caption's stretch never fills it.
constexpr int kProgressBarWidth = 232;
constexpr int kStatusRightSpace = 220;
constexpr int kHelpStripHeight = 67;
constexpr int kHelpLabelWidth = 16;

const QColor kHelpBackground(255, 245, 236);
const QColor kNavy(0, 0, 128);
// The toolbars shade from grey at the top to white at the bottom, and the Add columns shade the
// other way.
const TGradient kToolbarGradient{QColor(216, 216, 216), QColor(255, 255, 255), 100, Qt::Vertical};
const TGradient kAddColumnGradient{QColor(255, 255, 255), QColor(216, 216, 216), 100, Qt::Vertical};

// Makes a vertical layout on owner with no margins or spacing, so nested strips sit flush against
// each other.
QBoxLayout* Column(QWidget* owner) {
  auto* layout = new QVBoxLayout(owner);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return layout;
}

// With no owner the layout is not placed on any widget; it only shows once it is put into another
// layout with addLayout, as the areas row and the middle rows are.
QBoxLayout* Row(QWidget* owner = nullptr) {
  auto* layout = new QHBoxLayout(owner);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  return layout;
}

// A toolbar: a gradient panel of fixed height whose controls run left to right.
TGradientPanel* Toolbar(const char* name, int height, QBoxLayout*& bar) {
  auto* panel = new TGradientPanel(kToolbarGradient);
  panel->setObjectName(QString::fromLatin1(name));
  panel->setFixedHeight(height);
  bar = Row(panel);
  // Centres the buttons in the bar: for example, a height of 46 and a button size of 36 give (46 -
  // 36) / 2 = 5 pixels above and below. With an odd difference the division drops the spare pixel,
  // which then goes to the bottom.
  const int vertical = (height - TSpeedButton::kSize) / 2;
  bar->setContentsMargins(2, vertical, 2, vertical);
  return panel;
}

QWidget* Area(const char* name) {
  auto* area = new QWidget;
  area->setObjectName(QString::fromLatin1(name));
  return area;
}

}  // namespace

// The widgets are added from top to bottom. Only the areas row has stretch 1, so the top, status
// and help strips keep their fixed heights and all spare height goes to the working areas.
void TForm1::CreateLayout() {
  QBoxLayout* window = Column(this);
  window->addWidget(CreateTopStrip());
  QBoxLayout* areas = Row();
  areas->addWidget(CreateImagesArea());
  areas->addWidget(CreateEaselArea(), 1);
  areas->addWidget(CreatePagesArea());
  window->addLayout(areas, 1);
  window->addWidget(CreateStatusStrip());
  window->addWidget(CreateHelpStrip());
}

QWidget* TForm1::CreateTopStrip() {
  TabControl = new QTabWidget;
  TabControl->setObjectName(QStringLiteral("TabControl"));
  TabControl->setFixedHeight(kTopStripHeight);
  TabControl->setIconSize(QSize(kTabIconSize, kTabIconSize));
  TabControl->setDocumentMode(true);

  // Toolbar fills bar through its reference parameter, and the stretch under the toolbar keeps it
  // at the top of the tab page.
  auto page = [](const char* name, const char* toolbarName, QBoxLayout*& bar) {
    auto* tab = Area(name);
    QBoxLayout* column = Column(tab);
    column->addWidget(Toolbar(toolbarName, kTabToolbarHeight, bar));
    column->addStretch(1);
    return tab;
  };
  QBoxLayout* objectsBar = nullptr;
  QBoxLayout* drawingBar = nullptr;
  TabObjects = page("TabObjects", "ObjectsToolbar", objectsBar);
  TabDrawing = page("TabDrawing", "DrawingToolbar", drawingBar);
  // The Fill calls must come after page has run, because until then both bars are still nullptr.
  FillObjectsToolbar(objectsBar);
  FillDrawingToolbar(drawingBar);
  TabControl->addTab(TabObjects, IconPicture(QStringLiteral("tab_objects")),
                     QStringLiteral("Work with Objects"));
  TabControl->addTab(TabDrawing, IconPicture(QStringLiteral("tab_drawing")),
                     QStringLiteral("Text, Line, Shape"));
  // Makes the objects tab the one shown at start.
  TabControl->setCurrentWidget(TabObjects);
  return TabControl;
}

// The narrow gradient column beside a palette holding its tall "Add" button.
QWidget* TForm1::CreateAddColumn(const char* name, const char* buttonName, const char* glyph, const char* hint,
                                 TSpeedButton*& button) {
  // The column is a TGradientPanel with a fixed width, and CreateAddButton places the button on
  // it; the caller's pointer is set through the reference parameter.
  auto* column = new TGradientPanel(kAddColumnGradient);
  column->setObjectName(QString::fromLatin1(name));
  column->setFixedWidth(kAddColumnWidth);
  button = CreateAddButton(buttonName, glyph, hint, column);
  return column;
}

QWidget* TForm1::CreateImagesArea() {
  QWidget* area = Area("ImagesArea");
  area->setFixedWidth(kImagesAreaWidth);
  QBoxLayout* column = Column(area);
  QBoxLayout* bar = nullptr;
  column->addWidget(Toolbar("ImagesToolbar", kAreaToolbarHeight, bar));
  FillImagesToolbar(bar);

  QBoxLayout* middle = Row();
  middle->addWidget(CreateImagesPalette(), 1);
  // The Images Palette's Add column sits to the right of the palette, whereas in the Pages area it
  // goes on the left, so both columns face the easel.
  QWidget* addColumn = CreateAddColumn("ImagesAddColumn", "LMDSpeedButton1", "add_image", "Add Image to Page", LMDSpeedButton1);
  middle->addWidget(addColumn);
  column->addLayout(middle, 1);

  column->addWidget(new TCaptionStrip(QStringLiteral("ImagesCaption"), QStringLiteral("Images Palette"),
                                      IconPicture(QStringLiteral("images_palette")), Qt::AlignLeft));
  return area;
}

QWidget* TForm1::CreateEaselArea() {
  QWidget* area = Area("EaselArea");
  QBoxLayout* column = Column(area);
  QBoxLayout* bar = nullptr;
  column->addWidget(Toolbar("EaselToolbar", kAreaToolbarHeight, bar));
  FillEaselToolbar(bar);

  EaselBevel = new QFrame;
  EaselBevel->setObjectName(QStringLiteral("EaselBevel"));
  EaselBevel->setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
  // The layout is installed on the frame itself, so the easel built into it is drawn inside the
  // sunken bevel.
  CreateEasel(Column(EaselBevel));  // the layout keeps inside the frame
  column->addWidget(EaselBevel, 1);

  column->addWidget(new TCaptionStrip(QStringLiteral("EaselCaption"), QStringLiteral("Easel"),
                                      IconPicture(QStringLiteral("easel")), Qt::AlignLeft));
  return area;
}

QWidget* TForm1::CreatePagesArea() {
  QWidget* area = Area("PagesArea");
  area->setFixedWidth(kPagesAreaWidth);
  QBoxLayout* column = Column(area);
  QBoxLayout* bar = nullptr;
  column->addWidget(Toolbar("PagesToolbar", kAreaToolbarHeight, bar));
  FillPagesToolbar(bar);

  QBoxLayout* middle = Row();
  QWidget* addColumn = CreateAddColumn("PagesAddColumn", "LMDSpeedButton2", "add_page", "Add Page to Pages Palette", LMDSpeedButton2);
  middle->addWidget(addColumn);
  middle->addWidget(CreatePagesPalette(), 1);
  column->addLayout(middle, 1);

  // The caption is aligned to the right, mirroring the Images Palette's caption on the left.
  column->addWidget(new TCaptionStrip(QStringLiteral("PagesCaption"), QStringLiteral("Pages Palette"),
                                      IconPicture(QStringLiteral("pages_palette")), Qt::AlignRight));
  return area;
}

QWidget* TForm1::CreateStatusStrip() {
  Panel5 = new QFrame;
  Panel5->setObjectName(QStringLiteral("Panel5"));
  Panel5->setFixedHeight(kStatusStripHeight);
  Panel5->setFrameStyle(QFrame::Panel | QFrame::Raised);
  QBoxLayout* row = Row(Panel5);
  // A left margin of 5 keeps the caption text clear of the raised frame's edge.
  row->setContentsMargins(5, 1, 1, 1);

  Panel5Caption = new QLabel;
  Panel5Caption->setObjectName(QStringLiteral("Panel5Caption"));
  Panel5Caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QFont bold = font();
  bold.setBold(true);
  Panel5Caption->setFont(bold);
  QPalette navyText = Panel5Caption->palette();
  navyText.setColor(QPalette::WindowText, kNavy);
  Panel5Caption->setPalette(navyText);
  // The caption's stretch of 1 takes the spare width and pushes the progress bar and the fixed
  // space to the right.
  row->addWidget(Panel5Caption, 1);

  ProgressBar2 = new QProgressBar;
  ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
  ProgressBar2->setFixedWidth(kProgressBarWidth);
  ProgressBar2->setTextVisible(false);
  // The bar starts hidden; a layout gives no room to a hidden widget, so until it is shown the
  // caption takes its width as well.
  ProgressBar2->hide();
  row->addWidget(ProgressBar2);
  row->addSpacing(kStatusRightSpace);
  return Panel5;
}

QWidget* TForm1::CreateHelpStrip() {
  QWidget* strip = Area("HelpStrip");
  strip->setFixedHeight(kHelpStripHeight);
  QBoxLayout* row = Row(strip);

  // The strip's fixed width of 16 pixels is what the font chosen below is sized to fit.
  auto* caption = new TVerticalLabel(QStringLiteral("HelpCaption"), QStringLiteral("Quillmere Help"));
  caption->setFixedWidth(kHelpLabelWidth);
  // Arial bold at 9 pixels: the largest size at which the caption fits the
  // strip's height.
  caption->setFont(ArialFont(9, true));
  // The palette gives the caption the help strip's pale background colour and navy text, matching
  // the status caption's navy.
  QPalette captionColours = caption->palette();
  captionColours.setColor(QPalette::Window, kHelpBackground);
  captionColours.setColor(QPalette::WindowText, kNavy);
  caption->setPalette(captionColours);
  row->addWidget(caption);

  // Added with stretch 1, so the help panel takes all of the strip's width beside the narrow
  // caption.
  HelpRichView = new THelpRichView;
  // The window's own menu opens here too: the panel has none of its own.
  row->addWidget(HelpRichView, 1);
  return strip;
}

}  // namespace quill
