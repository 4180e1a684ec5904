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
  // Qt's print path takes a whole page image at once, and strips would leave
  // hairline seams where a printer's renderer meets their edges.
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

void SetUpPaper(QPrinter& printer, const TPrinterChoice& choice) {
  if (choice.PaperWidth > 0 && choice.PaperHeight > 0) {
    const QSizeF millimetres(choice.PaperWidth / 100.0, choice.PaperHeight / 100.0);
    printer.setPageSize(QPageSize(millimetres, QPageSize::Millimeter, QString(),
                                  QPageSize::FuzzyOrientationMatch));
  }
  printer.setPageOrientation(choice.Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
}

// The printer service's answer to the job just handed over, as an error.
void CheckJobTaken() {
  const ipp_status_t status = cupsLastError();
  if (status <= IPP_STATUS_OK_EVENTS_COMPLETE) return;
  const char* message = cupsLastErrorString();
  throw EPrinter(std::string("The printer did not take the job: ") +
                 (message != nullptr ? message : ippErrorString(status)));
}

void PrintOneJob(const QPrinterInfo& info, const TPrinterChoice& choice, const std::string& title,
                 int index, const TPrintPage& printPage) {
  QPrinter printer(info, QPrinter::HighResolution);
  if (!printer.isValid()) throw EPrinter("Printer selected is not valid");
  printer.setFullPage(false);
  printer.setDocName(QString::fromStdString(title + " " + std::to_string(index + 1)));
  SetUpPaper(printer, choice);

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
  if (!painter.end() || printer.printerState() == QPrinter::Error)
    throw EPrinter("The printer could not finish the job");
  CheckJobTaken();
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
