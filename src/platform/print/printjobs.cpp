// Print jobs on the system's printers through Qt's printing over CUPS.
#include "platform/print/printjobs.h"

#include <cups/cups.h>

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/gui/qimagebridge.h"
#include "system/tempfile.h"

namespace quill {

namespace {

// The canvas of one job: a painter on a QPrinter that draws on the
// printable area, its origin the area's top-left pixel.
class TQtPrinterCanvas : public TPrintCanvas {
 public:
  TQtPrinterCanvas(QPrinter& printer, QPainter& painter) : printer_(printer), painter_(painter) {
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
  }

  int PixelsPerInchX() const override { return printer_.logicalDpiX(); }
  int PixelsPerInchY() const override { return printer_.logicalDpiY(); }
  int PageWidth() const override { return printer_.width(); }
  int PageHeight() const override { return printer_.height(); }
  // The page document takes a whole page image at once, and strips would
  // leave hairline seams where a printer's renderer meets their edges.
  bool PrintsInStrips() const override { return false; }

  void DrawImage(const TRect& dest, const TPxBitmap& image, int firstRow, int rowCount) override {
    if (dest.IsEmpty() || rowCount <= 0 || image.IsEmpty()) return;
    const QRectF target(dest.Left, dest.Top, dest.Width(), dest.Height());
    const QRectF rows(0, firstRow, image.Width(), rowCount);
    QImage wrapped = WrapAsQImage(image);
    if (wrapped.isNull()) {
      TPxBitmap colour(image);
      colour.RemoveAlphaChannel();
      colour.ConvertTo(pxpf24RGB);
      painter_.drawImage(target, WrapAsQImage(colour), rows);
      return;
    }
    painter_.drawImage(target, wrapped, rows);
  }

  // The document is not handed to the printer service until the page is
  // complete, so dropping it is all an abort needs; the printer is told too.
  void Abort() override { printer_.abort(); }

 private:
  QPrinter& printer_;
  QPainter& painter_;
};

bool printing = false;

class TPrintingFlag {
 public:
  TPrintingFlag() { printing = true; }
  ~TPrintingFlag() { printing = false; }
  TPrintingFlag(const TPrintingFlag&) = delete;
  TPrintingFlag& operator=(const TPrintingFlag&) = delete;
};

QPrinterInfo FindPrinter(const TPrinterChoice& choice) {
  if (choice.PrinterName.empty()) {
    QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull()) throw EPrinter("There is no default printer currently selected");
    return info;
  }
  QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(choice.PrinterName));
  if (info.isNull()) throw EPrinter("Printer selected is not valid");
  return info;
}

// The paper of the job: the page setup's choice, or the printer's default
// paper; the margins are the printer's.
void SetUpPaper(QPrinter& printer, const TPrinterChoice& choice) {
  if (choice.PaperWidth > 0 && choice.PaperHeight > 0) {
    const QSizeF millimetres(choice.PaperWidth / 100.0, choice.PaperHeight / 100.0);
    printer.setPageSize(QPageSize(millimetres, QPageSize::Millimeter, QString(),
                                  QPageSize::FuzzyOrientationMatch));
  }
  printer.setPageOrientation(choice.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

// The layout of a job: the paper and orientation chosen, with the printer's
// own margins, the edges it cannot print on, as the margins. Qt starts a
// printer's layout with margins of its own (10 points a side) inside
// those; pages are fitted to the printable area, so those go. The printer
// gives its margins for the sheet held upright; a landscape page is turned
// a quarter counter-clockwise onto it, so its top edge lies on the sheet's
// left, its left edge on the sheet's bottom.
QPageLayout PrintableLayout(const QPageLayout& device) {
  QPageLayout layout = device;
  const QMarginsF sheet = device.minimumMargins();
  const QMarginsF margins = device.orientation() == QPageLayout::Landscape
                                ? QMarginsF(sheet.bottom(), sheet.left(), sheet.top(), sheet.right())
                                : sheet;
  layout.setMinimumMargins(margins);
  layout.setMargins(margins);
  return layout;
}

// One page drawn into a PDF document of the printer's resolution, paper and
// printable area. The document is a temporary file of this process that
// vanishes when the job is over, handed to the printer service only once the
// page is complete: a page that fails on the way never reaches the printer.
void PrintOneJob(const QPrinterInfo& info, const TPrinterChoice& choice, const std::string& title,
                 int index, const TPrintPage& printPage) {
  QPrinter device(info, QPrinter::HighResolution);
  if (!device.isValid()) throw EPrinter("Printer selected is not valid");
  SetUpPaper(device, choice);

  const platform::TemporaryFile document = platform::TemporaryFile::Create("PRN");
  const std::string documentPath = "/proc/self/fd/" + std::to_string(document.Descriptor());
  const std::string jobTitle = title + " " + std::to_string(index + 1);
  {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(documentPath));
    printer.setResolution(device.resolution());
    printer.setPageLayout(PrintableLayout(device.pageLayout()));
    printer.setFullPage(false);
    printer.setDocName(QString::fromStdString(jobTitle));
    printer.setCreator(QStringLiteral("Quillmere"));

    QPainter painter;
    if (!painter.begin(&printer)) throw EPrinter("The printer could not start the job");
    TQtPrinterCanvas canvas(printer, painter);
    try {
      TPrinterCanvasScope scope(canvas);
      printPage(canvas, index);
    } catch (...) {
      canvas.Abort();
      painter.end();
      throw;
    }
    if (!painter.end()) throw EPrinter("The printer could not finish the job");
  }

  // The paper by the printer's own name for it, as the page setup chose it.
  const QByteArray media = device.pageLayout().pageSize().key().toUtf8();
  cups_option_t* options = nullptr;
  int optionCount = 0;
  if (!media.isEmpty()) optionCount = cupsAddOption("media", media.constData(), optionCount, &options);
  const QByteArray printerName = info.printerName().toUtf8();
  const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, printerName.constData(), documentPath.c_str(),
                                 jobTitle.c_str(), optionCount, options);
  cupsFreeOptions(optionCount, options);
  if (job == 0) {
    const char* reason = cupsLastErrorString();
    throw EPrinter(std::string("The printer did not take the job: ") +
                   (reason != nullptr ? reason : ippErrorString(cupsLastError())));
  }
}

}  // namespace

void PrintPageJobs(const TPrinterChoice& choice, const std::string& title, int count,
                   const TPrintPage& printPage) {
  if (count <= 0) return;
  if (printing || PrinterCanvas() != nullptr) throw EPrinter("Printing in progress");
  TPrintingFlag flag;
  const QPrinterInfo info = FindPrinter(choice);
  for (int index = 0; index < count; ++index) PrintOneJob(info, choice, title, index, printPage);
}

}  // namespace quill
