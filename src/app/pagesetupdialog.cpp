/*
 * Implements the page setup dialog and turns its choice into page dimensions. The constructor
 * builds the printer list, headed by a default-printer entry whose data is an empty name. It then
 * fills the paper list for that printer with A4 selected, and refills the papers whenever the
 * printer changes, carrying the current paper over. SetSetup pushes a TPrintSetup into the
 * controls, and Setup reads one back from the item data, so a caller sets the setup before exec()
 * and reads it afterwards.
 */
#include "app/pagesetupdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPrinterInfo>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

namespace quill {

namespace {

// The papers offered when no printer says which it takes.
constexpr QPageSize::PageSizeId kCommonPapers[] = {
    QPageSize::A3,     QPageSize::A4,     QPageSize::A5,      QPageSize::A6,
    QPageSize::B5,     QPageSize::Letter, QPageSize::Legal,   QPageSize::Executive,
    QPageSize::Tabloid, QPageSize::EnvelopeC5, QPageSize::EnvelopeDL,
};

int HundredthsOfMillimetre(qreal millimetres) {
  return static_cast<int>(std::lround(millimetres * 100.0));
}

}  // namespace

// In landscape the paper's height becomes the page width. For example, A4 (210 x 297 mm) in
// landscape gives a width of 29700 and a height of 21000.
int TPrintSetup::PaperWidth() const {
  const QSizeF size = paper.size(QPageSize::Millimeter);
  return HundredthsOfMillimetre(orientation == QPageLayout::Landscape ? size.height() : size.width());
}

int TPrintSetup::PaperHeight() const {
  const QSizeF size = paper.size(QPageSize::Millimeter);
  return HundredthsOfMillimetre(orientation == QPageLayout::Landscape ? size.width() : size.height());
}

TPageSetupDialog::TPageSetupDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("PageSetupDialog1"));
  setWindowTitle(tr("Page Setup"));

  printer_ = new QComboBox(this);
  printer_->setObjectName(QStringLiteral("Printer"));
  paper_ = new QComboBox(this);
  paper_->setObjectName(QStringLiteral("Paper"));
  portrait_ = new QRadioButton(tr("Portrait"), this);
  portrait_->setObjectName(QStringLiteral("Portrait"));
  landscape_ = new QRadioButton(tr("Landscape"), this);
  landscape_->setObjectName(QStringLiteral("Landscape"));
  portrait_->setChecked(true);

  auto* form = new QFormLayout;
  form->addRow(tr("&Printer:"), printer_);
  form->addRow(tr("Paper &size:"), paper_);

  auto* orientationBox = new QGroupBox(tr("Orientation"), this);
  auto* orientationRow = new QHBoxLayout(orientationBox);
  orientationRow->addWidget(portrait_);
  orientationRow->addWidget(landscape_);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* column = new QVBoxLayout(this);
  column->addLayout(form);
  column->addWidget(orientationBox);
  column->addWidget(buttons);

  FillPrinters();
  FillPapers(QPageSize(QPageSize::A4));
  // Another printer may take other papers: offer those, keeping the choice
  // when the new printer has it too.
  connect(printer_, &QComboBox::currentIndexChanged, this,
          [this] { FillPapers(Setup().paper); });
}

void TPageSetupDialog::FillPrinters() {
  // The default entry's data is an empty string, the same as an empty TPrintSetup printerName, so
  // SetSetup's findData selects it for a default setup.
  printer_->addItem(tr("Default printer"), QString());
  for (const QString& name : QPrinterInfo::availablePrinterNames()) printer_->addItem(name, name);
}

// Asks the chosen printer, or the system default for the first entry, which paper sizes it takes.
// A null printer, or one that lists none, falls back to kCommonPapers.
void TPageSetupDialog::FillPapers(const QPageSize& keep) {
  QList<QPageSize> papers;
  const QString printerName = printer_->currentData().toString();
  const QPrinterInfo printer =
      printerName.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(printerName);
  if (!printer.isNull()) papers = printer.supportedPageSizes();
  if (papers.isEmpty()) {
    for (QPageSize::PageSizeId id : kCommonPapers) papers.append(QPageSize(id));
  }

  // Signals are blocked while the list is rebuilt, so clear() and addItem() announce no passing
  // selections. The block lifts when the function returns.
  const QSignalBlocker quiet(paper_);
  paper_->clear();
  int keepIndex = -1;
  for (const QPageSize& paper : papers) {
    // isEquivalentTo compares the sizes, so the same paper under another name still counts as
    // kept. If several entries are equal, the last one is selected.
    if (paper.isEquivalentTo(keep)) keepIndex = paper_->count();
    paper_->addItem(paper.name(), QVariant::fromValue(paper));
  }
  if (keepIndex < 0) {
    // The paper is not one the printer lists: keep it all the same, so a
    // confirmed dialog never changes the page by itself.
    keepIndex = paper_->count();
    paper_->addItem(keep.name(), QVariant::fromValue(keep));
  }
  paper_->setCurrentIndex(keepIndex);
}

void TPageSetupDialog::SetSetup(const TPrintSetup& setup) {
  {
    // The printer is set with signals blocked, so the constructor's connection does not refill the
    // papers from the old paper; FillPapers then runs once with setup.paper. An unknown printer
    // name falls back to entry 0, the default printer.
    const QSignalBlocker quiet(printer_);
    const int index = printer_->findData(setup.printerName);
    printer_->setCurrentIndex(index < 0 ? 0 : index);
  }
  FillPapers(setup.paper);
  (setup.orientation == QPageLayout::Landscape ? landscape_ : portrait_)->setChecked(true);
}

TPrintSetup TPageSetupDialog::Setup() const {
  TPrintSetup setup;
  setup.printerName = printer_->currentData().toString();
  // The paper is read from the current item's data, not from its displayed name.
  setup.paper = paper_->currentData().value<QPageSize>();
  setup.orientation = landscape_->isChecked() ? QPageLayout::Landscape : QPageLayout::Portrait;
  return setup;
}

}  // namespace quill
