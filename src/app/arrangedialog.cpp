/*
 * The code behind "Arrange on Page...": settings read from and written to the "arrange/" group,
 * the geometry that turns the settings and the pictures' proportions into frames, and the dialog
 * that edits the settings. The geometry itself comes from the picture layout functions
 * (CollageLayout, AutomaticGrid, GridCells, FittedInCell). ArrangedFrames and PageGroups are free
 * functions, so a caller can lay pictures out without the dialog. Inside the dialog, every control
 * change runs ShowPreview. ShowPreview reads the settings back from the widgets with Settings(),
 * splits the pictures into pages, and hands the first page's frames to the preview widget.
 */
#include "app/arrangedialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QButtonGroup>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/widgets/colorswatch.h"

namespace quill {

namespace {

// The easel's page has 10 pixels per millimetre (paper sizes in hundredths
// of a millimetre, div 10).
constexpr double kPixelsPerMm = 10.0;
// Bounds margins and gaps in three places: loaded settings, the spin boxes and MmToPixels; 100 mm
// is 1000 pixels.
constexpr double kMostMm = 100.0;
// Bounds rows and columns, both when loading and in the spin boxes.
constexpr int kMostCells = 20;
// A new page takes at most 400 pictures, a full 20 x 20 grid.
constexpr int kMostPerPage = kMostCells * kMostCells;

// Clamps before rounding: 2.34 mm gives 23 pixels, -3 mm gives 0 and 150 mm gives 1000.
int64_t MmToPixels(double mm) { return std::llround(std::clamp(mm, 0.0, kMostMm) * kPixelsPerMm); }

// Prefixes every key, so "rows" is stored as "arrange/rows".
const QString kGroup = QStringLiteral("arrange/");

}  // namespace

TArrangeSettings TArrangeSettings::Load(const QSettings* settings) {
  TArrangeSettings s;
  if (settings == nullptr) return s;
  // Each value is read as a number. A finite one is clamped into [low, high]; anything else
  // (missing, text, infinite) gives the fallback. A stored rows of 35 becomes 20, and "abc" keeps
  // 2.
  const auto number = [&](const char* key, double fallback, double low, double high) {
    bool ok = false;
    const double v = settings->value(kGroup + QString::fromLatin1(key)).toDouble(&ok);
    return ok && std::isfinite(v) ? std::clamp(v, low, high) : fallback;
  };
  // After clamping, only a stored value of 1 or more gives a grid: 7 clamps to 1 and means grid,
  // 0.5 means collage.
  s.Kind = number("kind", s.Kind, 0, 1) == 1 ? kGrid : kCollage;
  // The fallback 1 matches the default of true. Any nonzero value, such as 0.3, counts as true.
  s.AutomaticGrid = number("automaticGrid", 1, 0, 1) != 0;
  // The cast truncates, so a stored 2.9 gives 2 rows.
  s.Rows = static_cast<int>(number("rows", s.Rows, 1, kMostCells));
  s.Columns = static_cast<int>(number("columns", s.Columns, 1, kMostCells));
  s.FillCells = number("fillCells", 0, 0, 1) != 0;
  s.MarginMm = number("marginMm", s.MarginMm, 0, kMostMm);
  s.GapMm = number("gapMm", s.GapMm, 0, kMostMm);
  s.Replace = number("replace", 1, 0, 1) != 0;
  // 0 keeps the layout on the easel. Anything above 400 is cut to 400.
  s.PicturesPerPage = static_cast<int>(number("picturesPerPage", 0, 0, kMostPerPage));
  return s;
}

// Kind and the flags are written as integers so that Load's numeric reading gets them back
// unchanged. sync writes them out at once.
void TArrangeSettings::Save(QSettings* settings) const {
  if (settings == nullptr) return;
  settings->setValue(kGroup + QStringLiteral("kind"), static_cast<int>(Kind));
  settings->setValue(kGroup + QStringLiteral("automaticGrid"), AutomaticGrid ? 1 : 0);
  settings->setValue(kGroup + QStringLiteral("rows"), Rows);
  settings->setValue(kGroup + QStringLiteral("columns"), Columns);
  settings->setValue(kGroup + QStringLiteral("fillCells"), FillCells ? 1 : 0);
  settings->setValue(kGroup + QStringLiteral("marginMm"), MarginMm);
  settings->setValue(kGroup + QStringLiteral("gapMm"), GapMm);
  settings->setValue(kGroup + QStringLiteral("replace"), Replace ? 1 : 0);
  settings->setValue(kGroup + QStringLiteral("picturesPerPage"), PicturesPerPage);
  settings->sync();
}

std::vector<TObjectBounds> ArrangedFrames(const TArrangeSettings& settings, const std::vector<double>& aspects,
                                          int pageWidth, int pageHeight) {
  // The area is built before the empty check, but nothing is laid out for zero pictures.
  const TPageArea area{pageWidth, pageHeight, MmToPixels(settings.MarginMm), MmToPixels(settings.GapMm)};
  if (aspects.empty()) return {};
  if (settings.Kind == TArrangeSettings::kCollage) return CollageLayout(aspects, area);

  // A grid: the pictures' typical proportion chooses the automatic shape.
  std::vector<double> sorted = aspects;
  // The work is done on a copy, because the order of `aspects` pairs each picture with its frame.
  // nth_element places only the middle element. For an even count it takes the upper middle:
  // {0.75, 1.5, 1.33, 2.0} gives index 2, which is 1.5.
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2), sorted.end());
  const double typical = sorted[sorted.size() / 2];
  TGridShape shape{settings.Rows, settings.Columns};
  // The automatic shape depends on the picture count, the typical proportion and the page area.
  // Otherwise the chosen rows and columns are used as they are.
  if (settings.AutomaticGrid) shape = AutomaticGrid(static_cast<int>(aspects.size()), typical, area);
  // Cells come in order and picture i takes cell i. So the frames number min(pictures, cells).
  const std::vector<TObjectBounds> cells = GridCells(shape.Rows, shape.Columns, area);
  std::vector<TObjectBounds> frames;
  // Pictures beyond the cells are left out.
  for (size_t i = 0; i < aspects.size() && i < cells.size(); ++i)
    frames.push_back(settings.FillCells ? cells[i] : FittedInCell(aspects[i], cells[i]));
  return frames;
}

std::vector<std::pair<size_t, size_t>> PageGroups(const TArrangeSettings& settings, size_t pictures) {
  // If PicturesPerPage is 0 and there are no pictures, `each` is 0, but the loop never runs, so
  // the result is empty rather than endless.
  const size_t each = settings.PicturesPerPage > 0 ? static_cast<size_t>(settings.PicturesPerPage) : pictures;
  std::vector<std::pair<size_t, size_t>> groups;
  // 7 pictures at 3 a page give (0,3), (3,6), (6,7). The last group holds the remainder.
  for (size_t first = 0; first < pictures; first += each) groups.emplace_back(first, std::min(first + each, pictures));
  return groups;
}

// The page as the layout would fill it, scaled to the widget.
class TArrangePreview : public QWidget {
 public:
  explicit TArrangePreview(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ArrangePreview"));
    setMinimumSize(220, 260);
  }
  void Show(int pageWidth, int pageHeight, TColor pageColor, std::vector<TObjectBounds> frames) {
    pageWidth_ = pageWidth;
    pageHeight_ = pageHeight;
    pageColor_ = pageColor;
    frames_ = std::move(frames);
    // Only schedules a repaint; the drawing happens in paintEvent.
    update();
  }
  const std::vector<TObjectBounds>& Frames() const { return frames_; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    // Stops a zero-sized page from dividing by zero below.
    if (pageWidth_ <= 0 || pageHeight_ <= 0) return;
    // The page is fitted inside a 4-pixel border and keeps its proportions. For a 220 x 260 widget
    // and a 2100 x 2970 page, scale = min(212/2100, 252/2970) ≈ 0.0848, so the page is drawn about
    // 178 x 252, centred.
    const double scale = std::min((width() - 8.0) / pageWidth_, (height() - 8.0) / pageHeight_);
    const QRectF page((width() - pageWidth_ * scale) / 2, (height() - pageHeight_ * scale) / 2, pageWidth_ * scale,
                      pageHeight_ * scale);
    painter.fillRect(page, ToQColor(pageColor_));
    painter.setPen(QColor(96, 96, 96));
    painter.drawRect(page);
    painter.setPen(QColor(40, 70, 140));
    for (size_t i = 0; i < frames_.size(); ++i) {
      const TObjectBounds& f = frames_[i];
      const QRectF r(page.left() + static_cast<double>(f.Left) * scale, page.top() + static_cast<double>(f.Top) * scale,
                     static_cast<double>(f.Width) * scale, static_cast<double>(f.Height) * scale);
      painter.fillRect(r, QColor(150, 180, 230));
      painter.drawRect(r);
      // Numbers start at 1 and follow the pictures' order.
      painter.drawText(r, Qt::AlignCenter, QString::number(i + 1));
    }
  }

 private:
  int pageWidth_ = 0, pageHeight_ = 0;
  TColor pageColor_ = clWhite;
  std::vector<TObjectBounds> frames_;
};

TArrangeDialog::TArrangeDialog(QWidget* parent, std::vector<double> aspects, int pageWidth, int pageHeight,
                               const TArrangeSettings& settings, TColor pageColor)
    : QDialog(parent), aspects_(std::move(aspects)), pageWidth_(pageWidth), pageHeight_(pageHeight), pageColor_(pageColor) {
  setObjectName(QStringLiteral("ArrangeDialog1"));
  setWindowTitle(QStringLiteral("Arrange on Page"));

  auto* kind = new QGroupBox(QStringLiteral("Layout"));
  collage_ = new QRadioButton(QStringLiteral("Collage: rows of whole pictures filling the page"));
  collage_->setObjectName(QStringLiteral("Collage"));
  grid_ = new QRadioButton(QStringLiteral("Grid: a picture in each cell"));
  grid_->setObjectName(QStringLiteral("Grid"));
  automatic_ = new QCheckBox(QStringLiteral("Rows and columns from the number of pictures"));
  automatic_->setObjectName(QStringLiteral("AutomaticGrid"));
  fillCells_ = new QCheckBox(QStringLiteral("Fill the cells (pictures cropped), else whole in them"));
  fillCells_->setObjectName(QStringLiteral("FillCells"));
  rows_ = new QSpinBox;
  rows_->setObjectName(QStringLiteral("GridRows"));
  columns_ = new QSpinBox;
  columns_->setObjectName(QStringLiteral("GridColumns"));
  // Same range as Load clamps rows and columns to.
  for (QSpinBox* box : {rows_, columns_}) box->setRange(1, kMostCells);
  auto* cells = new QHBoxLayout;
  cells->addWidget(rows_);
  cells->addWidget(new QLabel(QStringLiteral("rows \u00d7")));
  cells->addWidget(columns_);
  cells->addWidget(new QLabel(QStringLiteral("columns")));
  cells->addStretch(1);
  auto* kindLayout = new QVBoxLayout(kind);
  kindLayout->addWidget(collage_);
  kindLayout->addWidget(grid_);
  kindLayout->addWidget(automatic_);
  kindLayout->addLayout(cells);
  kindLayout->addWidget(fillCells_);

  margin_ = new QDoubleSpinBox;
  margin_->setObjectName(QStringLiteral("MarginMm"));
  gap_ = new QDoubleSpinBox;
  gap_->setObjectName(QStringLiteral("GapMm"));
  for (QDoubleSpinBox* box : {margin_, gap_}) {
    box->setRange(0, kMostMm);
    box->setDecimals(1);
    box->setSuffix(QStringLiteral(" mm"));
  }
  auto* colour = new QPushButton(QStringLiteral("Page Color..."));
  colour->setObjectName(QStringLiteral("ArrangePageColor"));
  replace_ = new QRadioButton(QStringLiteral("Replace the objects on the page"));
  replace_->setObjectName(QStringLiteral("ReplaceObjects"));
  add_ = new QRadioButton(QStringLiteral("Add to the objects on the page"));
  add_->setObjectName(QStringLiteral("AddToObjects"));
  onNewPages_ = new QRadioButton(QStringLiteral("Make new pages in the Pages Palette,"));
  onNewPages_->setObjectName(QStringLiteral("OnNewPages"));
  perPage_ = new QSpinBox;
  perPage_->setObjectName(QStringLiteral("PicturesPerPage"));
  // Starts at 1 because 0 (the easel) is expressed by leaving onNewPages_ unchecked.
  perPage_->setRange(1, kMostPerPage);
  perPage_->setSuffix(QStringLiteral(" a page"));
  pagesNote_ = new QLabel;
  pagesNote_->setObjectName(QStringLiteral("ArrangePagesNote"));
  auto* newPages = new QHBoxLayout;
  newPages->addWidget(onNewPages_);
  newPages->addWidget(perPage_);
  newPages->addStretch(1);
  // Makes the three placement choices one exclusive set of their own, apart from collage and grid
  // in the group box.
  auto* fill = new QButtonGroup(this);
  fill->addButton(replace_);
  fill->addButton(add_);
  fill->addButton(onNewPages_);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Margins:"), margin_);
  form->addRow(QStringLiteral("Gaps:"), gap_);
  form->addRow(QString(), colour);
  form->addRow(QString(), replace_);
  form->addRow(QString(), add_);
  form->addRow(QString(), newPages);
  form->addRow(QString(), pagesNote_);

  // Created before the widgets get their values, so the first ShowPreview has a preview to fill.
  preview_ = new TArrangePreview(this);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* left = new QVBoxLayout;
  left->addWidget(kind);
  left->addLayout(form);
  left->addStretch(1);
  auto* top = new QHBoxLayout;
  top->addLayout(left);
  top->addWidget(preview_, 1);
  auto* whole = new QVBoxLayout(this);
  whole->addLayout(top, 1);
  whole->addWidget(buttons);

  (settings.Kind == TArrangeSettings::kGrid ? grid_ : collage_)->setChecked(true);
  automatic_->setChecked(settings.AutomaticGrid);
  fillCells_->setChecked(settings.FillCells);
  rows_->setValue(settings.Rows);
  columns_->setValue(settings.Columns);
  margin_->setValue(settings.MarginMm);
  gap_->setValue(settings.GapMm);
  (settings.PicturesPerPage > 0 ? onNewPages_ : settings.Replace ? replace_ : add_)->setChecked(true);
  // When the layout goes on the easel, the box shows 1, its least value, and stays disabled.
  perPage_->setValue(settings.PicturesPerPage > 0 ? settings.PicturesPerPage : 1);

  // Every change shows at once.
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{collage_, grid_, automatic_, fillCells_, onNewPages_})
    connect(b, &QAbstractButton::toggled, this, [this] { ShowPreview(); });
  // The signals are connected only after the values are set, so setup draws no intermediate
  // previews. replace_ and add_ are left unconnected because the preview does not depend on them.
  for (QSpinBox* box : {rows_, columns_, perPage_}) connect(box, &QSpinBox::valueChanged, this, [this] { ShowPreview(); });
  for (QDoubleSpinBox* box : {margin_, gap_})
    connect(box, &QDoubleSpinBox::valueChanged, this, [this] { ShowPreview(); });
  connect(colour, &QPushButton::clicked, this, [this] { ChoosePageColor(); });
  ShowPreview();
}

// Reads every widget, including disabled ones, so chosen rows and columns are kept even while
// automatic is on.
TArrangeSettings TArrangeDialog::Settings() const {
  TArrangeSettings s;
  s.Kind = grid_->isChecked() ? TArrangeSettings::kGrid : TArrangeSettings::kCollage;
  s.AutomaticGrid = automatic_->isChecked();
  s.FillCells = fillCells_->isChecked();
  s.Rows = rows_->value();
  s.Columns = columns_->value();
  s.MarginMm = margin_->value();
  s.GapMm = gap_->value();
  // False whenever add_ or onNewPages_ is checked.
  s.Replace = replace_->isChecked();
  // The per-page count only matters on new pages; otherwise it is 0.
  s.PicturesPerPage = onNewPages_->isChecked() ? perPage_->value() : 0;
  return s;
}

void TArrangeDialog::ShowPreview() {
  const bool grid = grid_->isChecked();
  automatic_->setEnabled(grid);
  fillCells_->setEnabled(grid);
  // Rows and columns are editable only for a grid that is not automatic.
  rows_->setEnabled(grid && !automatic_->isChecked());
  columns_->setEnabled(grid && !automatic_->isChecked());
  perPage_->setEnabled(onNewPages_->isChecked());
  const TArrangeSettings settings = Settings();
  const std::vector<std::pair<size_t, size_t>> pages = PageGroups(settings, aspects_.size());
  QString note;
  // 7 pictures at 3 a page give "3 new pages; the first is shown."
  if (settings.PicturesPerPage > 0)
    note = pages.size() == 1 ? QStringLiteral("1 new page.")
                             : QStringLiteral("%1 new pages; the first is shown.").arg(pages.size());
  pagesNote_->setText(note);
  // The first page's share of the pictures.
  const size_t first = pages.empty() ? 0 : pages.front().second;
  const std::vector<double> shown(aspects_.begin(), aspects_.begin() + static_cast<std::ptrdiff_t>(first));
  preview_->Show(pageWidth_, pageHeight_, pageColor_, ArrangedFrames(settings, shown, pageWidth_, pageHeight_));
}

void TArrangeDialog::ChoosePageColor() {
  QColorDialog dialog(ToQColor(pageColor_), this);
  dialog.setObjectName(QStringLiteral("ArrangeColorDialog"));
  // Cancelling keeps the current colour and redraws nothing.
  if (dialog.exec() != QDialog::Accepted) return;
  const QColor c = dialog.currentColor();
  // Only red, green and blue are kept; the chosen alpha is dropped.
  pageColor_ = RGBColor(static_cast<uint8_t>(c.red()), static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue()));
  ShowPreview();
}

}  // namespace quill
