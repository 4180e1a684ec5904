#pragma once
// TPageSetupDialog: the page setup of the window: the printer, the paper and
// its orientation, and nothing else. Pages carry no margins: the printing
// fits each page into the printable area of the sheet by itself, so the
// dialog offers none.
//
// The choice is a TPrintSetup: the printer the pages go to (empty for the
// system's default) and the paper, which also gives the size of the page on
// the easel, in hundredths of a millimetre with the orientation applied.
#include <QDialog>
#include <QPageLayout>
#include <QPageSize>
#include <QString>

class QComboBox;
class QRadioButton;

namespace quill {

struct TPrintSetup {
  QString printerName;  // empty: the system's default printer
  QPageSize paper = QPageSize(QPageSize::A4);
  QPageLayout::Orientation orientation = QPageLayout::Portrait;

  // The paper's width and height in hundredths of a millimetre, rounded to
  // whole hundredths, swapped for landscape.
  int PaperWidth() const;
  int PaperHeight() const;
};

class TPageSetupDialog : public QDialog {
  Q_OBJECT

 public:
  explicit TPageSetupDialog(QWidget* parent = nullptr);

  // Shows `setup` in the controls, for the next exec().
  void SetSetup(const TPrintSetup& setup);
  // What the controls show now.
  TPrintSetup Setup() const;

 private:
  void FillPrinters();
  void FillPapers(const QPageSize& keep);

  QComboBox* printer_ = nullptr;
  QComboBox* paper_ = nullptr;
  QRadioButton* portrait_ = nullptr;
  QRadioButton* landscape_ = nullptr;
};

}  // namespace quill
