/*
 * A tool window of text style controls that stays above the easel's text editor and shows and sets
 * the format at the caret. Text2Controls fills the controls from CurrentCharInfo; Controls2Text,
 * run by every control, reads them back into a TPxMemoEditCharInfo for ApplyCharInfo, and Updating
 * stops either from setting off the other through the controls' signals. The window takes no
 * keyboard focus, so typing stays in the text box, except while a size is typed: a press on the
 * size field takes the keyboard and finishing the edit hands it back through OnFocusEasel.
 * Closing, by the title bar or Escape, goes to OnCloseRequest.
 */
#include "app/utext.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>
#include <QToolButton>
#include <QWindow>
#include <algorithm>

#include "app/artwork.h"
#include "app/fonts.h"
#include "app/widgets/colorswatch.h"
#include "app/widgets/gradientpanel.h"
#include "platform/gui/unicodetext.h"

namespace quill {

namespace {

constexpr QPoint kFirstPosition(458, 299);
constexpr int kFontNameWidth = 173;
constexpr int kFontSizeWidth = 26;
constexpr size_t kFaceNameLength = 31;  // a face name record holds 31 bytes of UTF-8

// Common face names that documents and the program's own defaults use; on
// this system they are not families of their own but resolve to
// metric-compatible ones.
constexpr const char* kAliasFaces[] = {"Arial", "Times New Roman", "Courier New"};

// The colour button shows the colour as a filled icon.
QToolButton* ColourButton(QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QStringLiteral("ColorSelect"));
  button->setToolTip(QStringLiteral("Select char color"));
  button->setAutoRaise(true);
  button->setFixedSize(24, 22);
  button->setIconSize(QSize(18, 16));
  return button;
}

void PaintColour(QToolButton* button, TColor colour) {
  QPixmap swatch(button->iconSize());
  swatch.fill(ToQColor(colour));
  button->setIcon(QIcon(swatch));
  // The colour is kept as a property so ColourOf reads back the exact TColor rather than the
  // icon's pixels.
  button->setProperty("colour", static_cast<uint>(colour));
}

TColor ColourOf(const QToolButton* button) { return button->property("colour").toUInt(); }

void AddSeparator(QHBoxLayout* bar) {
  bar->addSpacing(3);
  auto* line = new QFrame;
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  bar->addWidget(line);
  bar->addSpacing(3);
}

}  // namespace

Tftext::Tftext(QWidget* parent) : QDialog(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("ftext"));
  setWindowTitle(QStringLiteral("Text Style"));
  setFont(WindowFont());
  setFixedSize(kClientWidth, kClientHeight);
  move(kFirstPosition);
  ColorDialog = new QColorDialog(this);
  ColorDialog->setObjectName(QStringLiteral("ftextColorDialog"));

  auto* bar = new QHBoxLayout(this);
  bar->setContentsMargins(6, 0, 6, 0);
  bar->setSpacing(1);

  FontName = new QComboBox(this);
  FontName->setObjectName(QStringLiteral("FontName"));
  FontName->setEditable(false);
  FontName->setMaxVisibleItems(10);
  FontName->setFixedWidth(kFontNameWidth);
  FontName->setToolTip(QStringLiteral("Font Name"));
  bar->addWidget(FontName);
  AddSeparator(bar);

  // The arrows step the size by 2; a whole number from 2 to 400 may be
  // typed too, taken on Enter or when the field loses the focus. Anything
  // else goes back to the size shown before.
  UpDown1 = new QSpinBox(this);
  UpDown1->setObjectName(QStringLiteral("UpDown1"));
  UpDown1->setRange(2, 400);
  UpDown1->setSingleStep(2);
  UpDown1->setValue(40);
  UpDown1->setKeyboardTracking(false);
  UpDown1->setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
  // The spin box's own line edit; the event filter watches it for presses.
  FontSize = UpDown1->findChild<QLineEdit*>();
  FontSize->setObjectName(QStringLiteral("FontSize"));
  FontSize->setToolTip(QStringLiteral("Font Size"));
  UpDown1->setMinimumWidth(kFontSizeWidth + 24);
  bar->addWidget(UpDown1);
  AddSeparator(bar);

  BoldButton = AddToolButton("BoldButton", "bold", "Bold", true);
  ItalicButton = AddToolButton("ItalicButton", "italic", "Italic", true);
  UnderlineButton = AddToolButton("UnderlineButton", "underline", "Underline", true);
  for (QToolButton* b : {BoldButton, ItalicButton, UnderlineButton}) bar->addWidget(b);
  AddSeparator(bar);

  AlignGroup = new QButtonGroup(this);
  AlignGroup->setExclusive(true);
  LeftAlign = AddToolButton("LeftAlign", "align_left", "Align Left", true);
  CenterAlign = AddToolButton("CenterAlign", "align_center", "Center", true);
  RightAlign = AddToolButton("RightAlign", "align_right", "Align Right", true);
  JustifyAlign = AddToolButton("JustifyAlign", "align_justify", "Justified", true);
  for (QToolButton* b : {LeftAlign, CenterAlign, RightAlign, JustifyAlign}) {
    AlignGroup->addButton(b);
    bar->addWidget(b);
  }
  AddSeparator(bar);

  ColorSelect = ColourButton(this);
  PaintColour(ColorSelect, clBlack);
  bar->addWidget(ColorSelect);
  bar->addStretch(1);

  connect(FontName, &QComboBox::currentIndexChanged, this, [this] { Controls2Text(); });
  // With keyboard tracking off this fires on Enter, on focus loss or on an arrow step, not on each
  // typed digit.
  connect(UpDown1, &QSpinBox::valueChanged, this, [this] { Controls2Text(); });
  for (QToolButton* b : {BoldButton, ItalicButton, UnderlineButton, LeftAlign, CenterAlign, RightAlign, JustifyAlign})
    connect(b, &QToolButton::clicked, this, [this] { Controls2Text(); });
  connect(ColorSelect, &QToolButton::clicked, this, [this] { ColorSelectClick(); });
  // Typing goes on in the text box while the buttons and the list are
  // clicked: the window takes no keyboard focus (and is shown without it),
  // except while a size is typed into its field.
  setAttribute(Qt::WA_ShowWithoutActivating);
  setWindowFlag(Qt::WindowDoesNotAcceptFocus);
  FontSize->installEventFilter(this);
  // Ending a typed size, by Enter or leaving the field, returns the focus to the easel.
  connect(UpDown1, &QAbstractSpinBox::editingFinished, this, [this] { GiveKeyboardBack(); });

  FormCreate();
}

Tftext::~Tftext() {
  // The size field's focus goes as the window goes: nothing is applied then.
  UpDown1->disconnect(this);
  FontName->disconnect(this);
}

QToolButton* Tftext::AddToolButton(const char* name, const char* glyph, const char* hint, bool checkable) {
  auto* button = new QToolButton(this);
  button->setObjectName(QString::fromLatin1(name));
  button->setIcon(MenuIcon(QString::fromLatin1(glyph)));
  button->setIconSize(QSize(16, 16));
  button->setToolTip(QString::fromLatin1(hint));
  button->setAutoRaise(true);
  button->setCheckable(checkable);
  return button;
}

void Tftext::FormCreate() {
  Updating = false;
  FillFontList();
}

QString Tftext::FamilyName(const QString& databaseName) {
  // A family several foundries provide is listed by the font database as
  // "Family [Foundry]", once for each.
  const qsizetype bracket = databaseName.lastIndexOf(QLatin1String(" ["));
  // E.g. "Sans [Foundry]" gives "Sans"; a bracket at position 0 leaves the name whole rather than
  // empty.
  if (bracket > 0 && databaseName.endsWith(QLatin1Char(']'))) return databaseName.left(bracket);
  return databaseName;
}

QStringList Tftext::FontFamilies() {
  QStringList faces;
  for (const QString& family : QFontDatabase::families()) {
    if (QFontDatabase::isPrivateFamily(family)) continue;
    // Names are cut to what a face name record holds, so the list shows the name SetFace will
    // keep.
    faces.append(QString::fromStdString(Utf8Prefix(FamilyName(family).toStdString(), kFaceNameLength)));
  }
  for (const char* alias : kAliasFaces) {
    const QString name = QString::fromLatin1(alias);
    const QString resolved = QFontInfo(QFont(name)).family();
    // An alias is offered only when it is not listed yet and the family it resolves to is.
    if (!faces.contains(name) && faces.contains(resolved)) faces.append(name);
  }
  // Stripping foundries and cutting names leaves repeats.
  faces.removeDuplicates();
  std::sort(faces.begin(), faces.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  return faces;
}

void Tftext::FillFontList() {
  // Refilling must not apply a font to the text.
  const QSignalBlocker quiet(FontName);
  FontName->clear();
  FontName->addItems(FontFamilies());
  // No face shows until Text2Controls picks the one at the caret.
  FontName->setCurrentIndex(-1);
}

TPxMemoEditCharInfo Tftext::CharInfoNow() const {
  // Without a source the controls show Arial at 8 points.
  if (CurrentCharInfo) return CurrentCharInfo();
  TPxMemoEditCharInfo info;
  info.Font.LogFont.SetFace("Arial");
  info.Font.LogFont.Height = PointsToHeight(8);
  return info;
}

void Tftext::Text2Controls() {
  // Setting the controls below fires their signals, which Updating keeps from reaching
  // Controls2Text.
  if (Updating) return;
  Updating = true;
  const TPxMemoEditCharInfo info = CharInfoNow();
  const TPxLogFont& font = info.Font.LogFont;

  // A face not in the list finds -1 and the list shows none.
  FontName->setCurrentIndex(FontName->findText(QString::fromStdString(FaceNameText(font.Face())), Qt::MatchExactly));
  UpDown1->setValue(HeightToPoints(font.Height));
  BoldButton->setChecked(font.Weight >= fwBold);
  ItalicButton->setChecked(font.Italic != 0);
  UnderlineButton->setChecked(font.Underline != 0);
  PaintColour(ColorSelect, info.Font.Color);
  // Ordered by Alignment's values: 0 left, 1 right, 2 centre, 3 justify; a value of 4 or more
  // leaves the buttons as they were.
  QToolButton* align[] = {LeftAlign, RightAlign, CenterAlign, JustifyAlign};
  if (info.Alignment < 4) align[info.Alignment]->setChecked(true);
  Updating = false;
}

void Tftext::Controls2Text() {
  if (Updating) return;
  Updating = true;
  // Starts from the format at the caret, so whatever this window has no control for is kept.
  TPxMemoEditCharInfo info = CharInfoNow();
  TPxLogFont& font = info.Font.LogFont;

  font.Weight = BoldButton->isChecked() ? fwBold : fwNormal;
  font.Italic = ItalicButton->isChecked() ? 1 : 0;
  font.Underline = UnderlineButton->isChecked() ? 1 : 0;
  font.SetFace(Utf8Prefix(FontName->currentText().toStdString(), kFaceNameLength));
  // The size taken last: text still being typed counts once it is entered.
  font.Height = PointsToHeight(UpDown1->value());
  info.Font.Color = ColourOf(ColorSelect);
  // With no alignment button checked the alignment from CharInfoNow stays.
  if (LeftAlign->isChecked()) info.Alignment = 0;
  if (CenterAlign->isChecked()) info.Alignment = 2;
  if (RightAlign->isChecked()) info.Alignment = 1;
  if (JustifyAlign->isChecked()) info.Alignment = 3;

  if (ApplyCharInfo) ApplyCharInfo(info);
  Updating = false;
}

void Tftext::ColorSelectClick() {
  ColorDialog->setCurrentColor(ToQColor(ColourOf(ColorSelect)));
  // The dialog is modal; on cancel the colour button keeps its colour.
  if (ColorDialog->exec() == QDialog::Accepted) {
    const QColor chosen = ColorDialog->currentColor();
    PaintColour(ColorSelect, RGBColor(static_cast<uint8_t>(chosen.red()), static_cast<uint8_t>(chosen.green()),
                                            static_cast<uint8_t>(chosen.blue())));
  }
  // Runs whether or not a colour was chosen, then hands the focus back to the easel.
  Controls2Text();
  if (OnFocusEasel) OnFocusEasel();
}

void Tftext::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintGradient(painter, rect(), kWindowGradient);  // the main window's background
}

void Tftext::closeEvent(QCloseEvent* event) {
  // FormCloseQuery: closing ends the editing; it is never refused.
  event->accept();
  if (OnCloseRequest) OnCloseRequest();
}

// Escape goes through close, so closeEvent and OnCloseRequest run as for the title bar.
void Tftext::reject() { close(); }

bool Tftext::event(QEvent* event) {
  // A key the size field does not take for itself is no shortcut of the
  // main window while the editor claims it.
  if (event->type() == QEvent::ShortcutOverride && EditorClaimsKey &&
      EditorClaimsKey(*static_cast<QKeyEvent*>(event))) {
    // An accepted ShortcutOverride makes Qt deliver the key as a key press instead of firing a
    // shortcut.
    event->accept();
    return true;
  }
  return QDialog::event(event);
}

bool Tftext::eventFilter(QObject* watched, QEvent* event) {
  // The press still reaches the field after the keyboard is taken.
  if (watched == FontSize && event->type() == QEvent::MouseButtonPress) TakeKeyboard();
  return QDialog::eventFilter(watched, event);
}

void Tftext::TakeKeyboard() {
  // The window is made able to take focus before it is activated, else activation would not give
  // the field the keyboard.
  if (QWindow* window = windowHandle()) window->setFlag(Qt::WindowDoesNotAcceptFocus, false);
  activateWindow();
  FontSize->setFocus(Qt::MouseFocusReason);
}

void Tftext::GiveKeyboardBack() {
  if (QWindow* window = windowHandle()) window->setFlag(Qt::WindowDoesNotAcceptFocus, true);
  // A hidden window does not move the focus.
  if (isVisible() && OnFocusEasel) OnFocusEasel();
}

}  // namespace quill
