// The controls on the window's toolbars, left to right, with the separators
// between their groups. Each command button is bound to its handler as the
// handler is written; until then it is present and does nothing.
#include <QBoxLayout>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QSlider>

#include "app/mainwindow.h"
#include "app/widgets/colorswatch.h"
#include "app/widgets/penwidthcombo.h"
#include "app/widgets/speedbutton.h"

namespace quill {

namespace {

// Pixel sizes of the fixed-size controls. Each is applied through setFixedWidth, setFixedSize or
// addSpacing, so the bar's layout never stretches or shrinks these controls.
constexpr int kSwatchWidth = 24;
constexpr int kSwatchGap = 3;
constexpr int kLabel1Width = 61;
constexpr int kSliderWidth = 116;
constexpr int kPenWidthListWidth = 69;
constexpr int kTallButtonHeight = 64;
// Colour of the "Add" caption that CreateAddButton puts on its button.
const QColor kAddCaptionGreen(0, 128, 0);
// Outline of the pen colour swatch: RGB(0, 64, 128).
constexpr TColor kPenSwatchOutline = 0x804000;

// Builds a check box with no parent. Qt gives it one once it is placed in a layout that belongs to
// a widget, as FillObjectsToolbar does with the Stack columns.
QCheckBox* CheckBox(const char* name, const char* caption, bool checked) {
  auto* box = new QCheckBox(QString::fromLatin1(caption));
  box->setObjectName(QString::fromLatin1(name));
  box->setChecked(checked);
  return box;
}

// A column of controls stacked and centred vertically in the toolbar.
QBoxLayout* Stack(QBoxLayout* bar) {
  auto* column = new QVBoxLayout;
  // A 4-pixel margin left and right keeps neighbouring columns apart. There is no top or bottom
  // margin, so the two stretches alone decide where the controls sit vertically.
  column->setContentsMargins(4, 0, 4, 0);
  column->setSpacing(2);
  // This stretch comes before any control, and EndStack adds another one after the last control.
  // Together they split the free height evenly above and below the stack. Without EndStack the
  // column's controls would be pushed to the bottom of the bar.
  column->addStretch(1);
  bar->addLayout(column);
  return column;
}

// Must follow the last control added to a column returned by Stack. The closing stretch balances
// the opening one, which centres the stack vertically.
void EndStack(QBoxLayout* column) { column->addStretch(1); }

}  // namespace

// Appends a new speed button at the current end of the bar, so the order of calls is the
// left-to-right order on the toolbar. The Fill* methods keep the returned pointer in the form's
// members.
TSpeedButton* TForm1::AddButton(QBoxLayout* bar, const char* name, const char* glyph, const char* hint) {
  auto* button =
      new TSpeedButton(QString::fromLatin1(name), QString::fromLatin1(glyph), QString::fromLatin1(hint));
  bar->addWidget(button);
  return button;
}

// Separators are not stored in any member; each one simply takes the next place in the bar.
void TForm1::AddSeparator(QBoxLayout* bar) { bar->addWidget(new TToolSeparator); }

// A colour swatch as tall as the buttons, with a narrow gap before the button
// that follows it.
TColorSwatch* TForm1::AddSwatch(QBoxLayout* bar, const char* name, const char* hint, TColor outline, TColor fill) {
  auto* swatch = new TColorSwatch(QString::fromLatin1(name), QString::fromLatin1(hint), outline, fill);
  swatch->setFixedSize(kSwatchWidth, TSpeedButton::kSize);
  bar->addWidget(swatch);
  bar->addSpacing(kSwatchGap);
  return swatch;
}

// Unlike AddButton, this adds nothing to a bar. It installs a new vertical layout on `column`,
// which must not already have a layout. The button gets the green "Add" caption and
// kTallButtonHeight, and sits at the top of the column with a 2-pixel top margin and a stretch
// beneath it.
TSpeedButton* TForm1::CreateAddButton(const char* name, const char* glyph, const char* hint, QWidget* column) {
  auto* button =
      new TSpeedButton(QString::fromLatin1(name), QString::fromLatin1(glyph), QString::fromLatin1(hint));
  button->SetCaption(QStringLiteral("Add"), kAddCaptionGreen, kTallButtonHeight);
  auto* layout = new QVBoxLayout(column);
  layout->setContentsMargins(0, 2, 0, 0);
  layout->addWidget(button);
  layout->addStretch(1);
  return button;
}

// The buttons are added in groups divided by separators. The stretch comes after the last button,
// so the groups stay packed at the left end of a bar wider than they are.
void TForm1::FillEaselToolbar(QBoxLayout* bar) {
  bt_NewPage = AddButton(bar, "bt_NewPage", "new_page", "New Page");
  AddSeparator(bar);
  bt_PageSetup = AddButton(bar, "bt_PageSetup", "page_setup", "Page Setup");
  bt_ColorPaper = AddButton(bar, "bt_ColorPaper", "page_color", "Page Color...");
  AddSeparator(bar);
  bt_Fit = AddButton(bar, "bt_Fit", "fit_page", "Fit Page");
  // bt_Fit is the only toggle on this bar, and it starts switched on.
  bt_Fit->setCheckable(true);
  bt_Fit->setChecked(true);
  AddSeparator(bar);
  bt_Help = AddButton(bar, "bt_Help", "help", "Help");
  bt_About = AddButton(bar, "bt_About", "about", "About");
  AddSeparator(bar);
  bt_Exit = AddButton(bar, "bt_Exit", "exit", "Exit");
  bar->addStretch(1);
  // `this` is passed as the context object, so the connection ends when the form is destroyed.
  connect(bt_Exit, &QAbstractButton::clicked, this, [this] { bt_ExitClick(); });
}

void TForm1::FillObjectsToolbar(QBoxLayout* bar) {
  bt_RotateLeft = AddButton(bar, "bt_RotateLeft", "flip_left", "Flip Object Left");
  bt_RotateRight = AddButton(bar, "bt_RotateRight", "flip_right", "Flip Object Right");
  AddSeparator(bar);
  bt_FitToPage = AddButton(bar, "bt_FitToPage", "fit_object", "Fit Object to Page");
  AddSeparator(bar);
  LMDSpeedButton8 = AddButton(bar, "LMDSpeedButton8", "bring_front", "Bring Object to Front");
  LMDSpeedButton7 = AddButton(bar, "LMDSpeedButton7", "send_back", "Send Object to Back");
  AddSeparator(bar);
  bt_DeleteObject = AddButton(bar, "bt_DeleteObject", "delete_object", "Remove Selected Object(s)");
  AddSeparator(bar);

  // A fixed width with word wrap lets the two-word caption break onto a second line rather than
  // widen the bar.
  Label1 = new QLabel(QStringLiteral("Transparent Object"));
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setFixedWidth(kLabel1Width);
  Label1->setAlignment(Qt::AlignCenter);
  Label1->setWordWrap(true);
  bar->addWidget(Label1);

  tb_Transparency = new QSlider(Qt::Horizontal);
  tb_Transparency->setObjectName(QStringLiteral("tb_Transparency"));
  tb_Transparency->setFixedWidth(kSliderWidth);
  // The slider starts at the top of its 0 to 255 range.
  tb_Transparency->setRange(0, 255);
  tb_Transparency->setValue(255);
  tb_Transparency->setTickInterval(25);
  tb_Transparency->setTickPosition(QSlider::TicksBothSides);
  // With TabFocus, only Tab moves keyboard focus to the slider; a mouse click leaves focus where
  // it was.
  tb_Transparency->setFocusPolicy(Qt::TabFocus);
  bar->addWidget(tb_Transparency);
  AddSeparator(bar);

  cb_AspectRatio = CheckBox("cb_AspectRatio", "Aspect Ratio", true);
  chb_Antialiasing = CheckBox("chb_Antialiasing", "Antialiasing", false);
  chb_SoftShadow = CheckBox("chb_SoftShadow", "Soft Shadow", false);
  // There are two columns: cb_AspectRatio alone, centred in the bar's height, and then
  // Antialiasing above Soft Shadow. Each column needs its own Stack and EndStack pair.
  QBoxLayout* alone = Stack(bar);
  alone->addWidget(cb_AspectRatio);
  EndStack(alone);
  QBoxLayout* pair = Stack(bar);
  pair->addWidget(chb_Antialiasing);
  pair->addWidget(chb_SoftShadow);
  EndStack(pair);
  bar->addStretch(1);
}

void TForm1::FillDrawingToolbar(QBoxLayout* bar) {
  // The group is owned by the form. Because it is exclusive, checking one tool unchecks the tool
  // checked before it.
  ToolGroup = new QButtonGroup(this);
  ToolGroup->setExclusive(true);
  // Adds a checkable button to both the bar and ToolGroup, and returns it for storing.
  auto tool = [&](const char* name, const char* glyph, const char* hint) {
    TSpeedButton* button = AddButton(bar, name, glyph, hint);
    button->setCheckable(true);
    ToolGroup->addButton(button);
    return button;
  };
  bt_Selection = tool("bt_Selection", "select", "Select Object");
  bt_AddText = tool("bt_AddText", "text", "Text");
  bt_AddLine = tool("bt_AddLine", "line", "Line");
  bt_AddPolyline = tool("bt_AddPolyline", "curve", "Curve");
  bt_AddRectangle = tool("bt_AddRectangle", "rectangle", "Shape Rectangle");
  bt_AddShape = tool("bt_AddShape", "rectangle_border", "Shape Rectangle with Border");
  bt_AddCircle = tool("bt_AddCircle", "ellipse", "Shape Ellipse");
  bt_AddEllipse = tool("bt_AddEllipse", "ellipse_border", "Shape Ellipse with Border");
  // This runs after every tool is in the group, so Select Object becomes the single tool checked
  // at start.
  bt_Selection->setChecked(true);
  AddSeparator(bar);

  // Each swatch is filled from the form's current colour (brushColor_ here, penColor_ below).
  // Those members must therefore hold their values before this method runs.
  Shape2 = AddSwatch(bar, "Shape2", "Brush Color", clNavy, brushColor_);
  bt_ColorShape = AddButton(bar, "bt_ColorShape", "brush_color", "Brush Color");
  AddSeparator(bar);

  Shape3 = AddSwatch(bar, "Shape3", "Pen Color", kPenSwatchOutline, penColor_);
  LMDSpeedButton6 = AddButton(bar, "LMDSpeedButton6", "pen_color", "Pen Color");

  // Label5 is the transparent area around the pen-width list; the list sits
  // in it, centred.
  Label5 = new QLabel;
  Label5->setObjectName(QStringLiteral("Label5"));
  // The area is 8 pixels wider than the list, because the layout below leaves 4 pixels on each
  // side: with kPenWidthListWidth at 69, the area is 77 wide. Its height matches the buttons.
  Label5->setFixedSize(kPenWidthListWidth + 8, TSpeedButton::kSize);
  cb_PenWidth = new TPenWidthCombo(QStringLiteral("cb_PenWidth"), QStringLiteral("Pen Width"));
  cb_PenWidth->setFixedWidth(kPenWidthListWidth);
  cb_PenWidth->setContextMenuPolicy(Qt::NoContextMenu);  // the window's menu opens here too
  auto* around = new QVBoxLayout(Label5);
  around->setContentsMargins(4, 0, 4, 0);
  around->addWidget(cb_PenWidth, 0, Qt::AlignVCenter);
  bar->addWidget(Label5);
  AddSeparator(bar);
  bar->addStretch(1);
  // Connected last. From here on, every index change, whether by the user or by code, calls
  // cb_PenWidthChange.
  connect(cb_PenWidth, &QComboBox::currentIndexChanged, this, [this] { cb_PenWidthChange(); });
}

void TForm1::FillImagesToolbar(QBoxLayout* bar) {
  btnOpenImage = AddButton(bar, "btnOpenImage", "open_images", "Add Image(s) from File(s)...");
  AddSeparator(bar);
  bt_Paste = AddButton(bar, "bt_Paste", "paste_image", "Paste Image from Clipboard");
  AddSeparator(bar);
  btnDeleteAllImages = AddButton(bar, "btnDeleteAllImages", "remove_images", "Remove Selected Image(s)");
  bar->addStretch(1);
}

// Only the bar's left and right contents margins are set to zero. The top and bottom ones are read
// back and kept before the buttons are added.
void TForm1::FillPagesToolbar(QBoxLayout* bar) {
  // Five buttons and a separator fill the area's width exactly.
  bar->setContentsMargins(0, bar->contentsMargins().top(), 0, bar->contentsMargins().bottom());
  bt_Print = AddButton(bar, "bt_Print", "print", "Print Pages");
  bt_SaveToPdf = AddButton(bar, "bt_SaveToPdf", "save_pdf", "Save Pages to Adobe Acrobat format file");
  bt_Save = AddButton(bar, "bt_Save", "save_images", "Save Pages As Images");
  bt_Copy = AddButton(bar, "bt_Copy", "copy_page", "Copy Selected Page");
  AddSeparator(bar);
  LMDSpeedButton4 = AddButton(bar, "LMDSpeedButton4", "remove_pages", "Remove Selected Page(s)");
  bar->addStretch(1);
}

}  // namespace quill
