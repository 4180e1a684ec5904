// Pages printed end to end: one job per page on a private CUPS server whose
// queue writes PDF files, and the pictures in them compared with the pages
// fitted and centred. The pages are entries of a palette, printed through
// its TPxMultiIO on the printer's canvas of each job.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <cmath>
#include <cstring>
#include <memory>

#include "output/pxprint.h"
#include "palettes/pxmultiio.h"
#include "palettes/pxmultiview.h"
#include "platform/print/printjobs.h"
#include "privatecups.h"

namespace quill {
namespace {

namespace fs = std::filesystem;
using testing::TPrivateCups;

// A page of four coloured quarters, so that a page turned, mirrored or cut
// shows.
TPxBitmap Quarters(int width, int height, const TColor (&colours)[4]) {
  TPxBitmap page(width, height, pxpf24RGB);
  for (int y = 0; y < height; ++y) {
    TRGB* row = reinterpret_cast<TRGB*>(page.Scanline(y));
    for (int x = 0; x < width; ++x)
      row[x] = ToRGB(colours[(y * 2 / height) * 2 + x * 2 / width]);
  }
  return page;
}

// The page as the program prints it: fitted to the printable area, centred.
void PrintPage(const TPxBitmap& page, TPrintCanvas& canvas) {
  PrintImage(TPrintSource{&page}, &canvas, 0, 0, 0, 0, VerticalCenter, HorizontalCenter, SizeFit,
             0, 0, 1.0);
}

struct TDifference {
  double mean = 0;     // mean difference per channel, 0..255
  double outliers = 0;  // share of pixels with a channel off by more than 64
};

TDifference Compare(const QImage& a, const QImage& b) {
  const QImage x = a.convertToFormat(QImage::Format_RGB888);
  const QImage y = b.convertToFormat(QImage::Format_RGB888);
  double sum = 0;
  int64_t outliers = 0;
  for (int row = 0; row < x.height(); ++row) {
    const uchar* p = x.constScanLine(row);
    const uchar* q = y.constScanLine(row);
    for (int i = 0; i < x.width(); ++i) {
      int worst = 0;
      for (int c = 0; c < 3; ++c) {
        const int d = std::abs(p[i * 3 + c] - q[i * 3 + c]);
        sum += d;
        worst = std::max(worst, d);
      }
      if (worst > 64) ++outliers;
    }
  }
  const double pixels = static_cast<double>(x.width()) * x.height();
  return {sum / (pixels * 3), outliers / pixels};
}

class PrintOnCups : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TPrivateCups::RunningAsRoot()) GTEST_SKIP() << "the printer backends of cupsd need root";
    cups_ = std::make_unique<TPrivateCups>();
  }
  void TearDown() override {
    for (const fs::path& pdf : pdfs_) fs::remove(pdf);
  }

  // A job title of this run only, so that its PDFs are told apart.
  std::string Title() const { return "quilltest" + std::to_string(getpid()); }

  std::unique_ptr<TPrivateCups> cups_;
  std::vector<fs::path> pdfs_;
};

TEST_F(PrintOnCups, EveryPageIsAJobFittedAndCentred) {
  cups_->AddPdfQueue("QuillPdf", true);
  const TColor a[4] = {clRed, clLime, clBlue, clYellow};
  const TColor b[4] = {clNavy, clWhite, clFuchsia, clTeal};
  const std::vector<TPxBitmap> pages = {
      Quarters(2100, 2970, a),  // an A4 page of the program
      Quarters(2970, 2100, b),  // the same turned: landscape on a portrait sheet
      Quarters(300, 200, b),    // small: enlarged by the printer
      Quarters(400, 1800, a),   // tall and narrow
  };

  // The pages in a palette, printed as the Pages Palette prints them.
  TPxMultiView palette;
  TPxMultiIO io(&palette);
  for (const TPxBitmap& page : pages) palette.AddEntryFromBitmap(page);

  struct TSeen {
    int index, dpiX, dpiY, width, height;
  };
  std::vector<TSeen> seen;
  PrintPageJobs(TPrinterChoice{}, Title(), 4, [&](TPrintCanvas& canvas, int index) {
    EXPECT_EQ(PrinterCanvas(), &canvas);
    seen.push_back({index, canvas.PixelsPerInchX(), canvas.PixelsPerInchY(), canvas.PageWidth(),
                    canvas.PageHeight()});
    io.PrintPageImage(index, nullptr, 0, 0, 0, 0, VerticalCenter, HorizontalCenter, SizeFit, 0, 0,
                      1.0);
  });
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(PrinterCanvas(), nullptr);

  ASSERT_TRUE(cups_->WaitUntilIdle(std::chrono::seconds(180))) << cups_->ErrorLog();
  const std::vector<TPrivateCups::TJob> jobs = cups_->Jobs();
  ASSERT_EQ(jobs.size(), 4u) << cups_->ErrorLog();

  // Where the printable area sits on the sheet: the queue's printer prints
  // the whole A4 sheet (its imageable area is "0 0 595 842").
  const QRectF area(QPointF(0, 0), QPageSize(QPageSize::A4).size(QPageSize::Inch));

  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE("page " + std::to_string(i + 1));
    EXPECT_EQ(seen[i].index, i);
    EXPECT_EQ(jobs[i].Title, Title() + " " + std::to_string(i + 1));
    EXPECT_EQ(jobs[i].State, IPP_JSTATE_COMPLETED) << cups_->ErrorLog();
    const fs::path pdf = TPrivateCups::PdfOfJob(jobs[i].Title);
    ASSERT_FALSE(pdf.empty()) << "no PDF for job " << jobs[i].Id << "\n" << cups_->ErrorLog();
    pdfs_.push_back(pdf);

    // The sheet at 36 pixels per inch.
    constexpr int kDpi = 36;
    const fs::path out = cups_->Folder() / ("page" + std::to_string(i));
    cups_->Run({"/usr/bin/pdftoppm", "-r", std::to_string(kDpi), "-singlefile", pdf.string(),
                out.string()});
    const QImage sheet(QString::fromStdString(out.string() + ".ppm"));
    ASSERT_FALSE(sheet.isNull());

    // The page fitted into the printable area and centred there.
    const double areaWidth = static_cast<double>(seen[i].width) / seen[i].dpiX;
    const double areaHeight = static_cast<double>(seen[i].height) / seen[i].dpiY;
    const TPxBitmap& page = pages[i];
    const double scale = std::min(areaWidth / page.Width(), areaHeight / page.Height());
    const QRectF fitted(area.left() + (areaWidth - page.Width() * scale) / 2,
                        area.top() + (areaHeight - page.Height() * scale) / 2,
                        page.Width() * scale, page.Height() * scale);
    QImage expected(sheet.size(), QImage::Format_RGB888);
    expected.fill(Qt::white);
    {
      QPainter painter(&expected);
      painter.setRenderHint(QPainter::SmoothPixmapTransform);
      const QImage picture(page.Bits(), page.Width(), page.Height(),
                           static_cast<qsizetype>(page.RowLength()), QImage::Format_BGR888);
      painter.drawImage(QRectF(fitted.left() * kDpi, fitted.top() * kDpi, fitted.width() * kDpi,
                               fitted.height() * kDpi),
                        picture);
    }
    const TDifference difference = Compare(sheet, expected);
    EXPECT_LT(difference.mean, 4.0);
    EXPECT_LT(difference.outliers, 0.01);
  }
}

// The queue's printer prints to the edges of the sheet (its imageable area
// is the whole A4 sheet): an A4 page of the program, printed as the Pages
// Palette prints it, fills the sheet's width to within one printer pixel,
// which is all the truncation to whole pixels takes.
TEST_F(PrintOnCups, AnA4PageFillsTheWholePrintableSheet) {
  cups_->AddPdfQueue("QuillPdf", true);
  const TColor red[4] = {clRed, clRed, clRed, clRed};
  TPxMultiView palette;
  TPxMultiIO io(&palette);
  palette.AddEntryFromBitmap(Quarters(2100, 2970, red));
  PrintPageJobs(TPrinterChoice{}, Title(), 1, [&](TPrintCanvas& canvas, int index) {
    io.PrintPageImage(index, &canvas, 0, 0, 0, 0, VerticalCenter, HorizontalCenter, SizeFit, 0, 0, 1.0);
  });
  ASSERT_TRUE(cups_->WaitUntilIdle(std::chrono::seconds(180))) << cups_->ErrorLog();
  const std::vector<TPrivateCups::TJob> jobs = cups_->Jobs();
  ASSERT_EQ(jobs.size(), 1u) << cups_->ErrorLog();
  const fs::path pdf = TPrivateCups::PdfOfJob(jobs[0].Title);
  ASSERT_FALSE(pdf.empty()) << cups_->ErrorLog();
  pdfs_.push_back(pdf);

  // The sheet at the printer's own resolution, one pixel a printer pixel:
  // its middle row and its middle column (pdftoppm cuts a strip asked too
  // long at the sheet's edge).
  const int dpi = QPrinter(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution).resolution();
  const auto strip = [&](int x, int y, int w, int h, const char* name) {
    const fs::path out = cups_->Folder() / name;
    cups_->Run({"/usr/bin/pdftoppm", "-r", std::to_string(dpi), "-x", std::to_string(x), "-y", std::to_string(y), "-W",
                std::to_string(w), "-H", std::to_string(h), "-singlefile", pdf.string(), out.string()});
    return QImage(QString::fromStdString(out.string() + ".ppm"));
  };
  const int longest = 12 * dpi;
  const QImage row = strip(0, longest / 2, longest, 1, "row");
  const QImage column = strip(longest / 2, 0, 1, longest, "column");
  const int width = row.width(), height = column.height();
  // An A4 sheet, to the point.
  ASSERT_NEAR(width * 72.0 / dpi, 595.3, 1);
  ASSERT_NEAR(height * 72.0 / dpi, 841.9, 1);
  const auto redRun = [](auto pixel, int count) {
    int first = count, last = -1;
    for (int i = 0; i < count; ++i)
      if (qRed(pixel(i)) > 200 && qGreen(pixel(i)) < 60) {
        first = std::min(first, i);
        last = i;
      }
    return std::pair{first, last};
  };
  const auto [left, right] = redRun([&](int x) { return row.pixel(x, 0); }, width);
  const auto [top, bottom] = redRun([&](int y) { return column.pixel(0, y); }, height);
  EXPECT_LE(left, 1);
  EXPECT_GE(right, width - 2);
  // Its height follows from its width, a hair less than the sheet's (the
  // page is 297 / 210 as tall as wide, the sheet 842 / 595 points): centred
  // to within the sheet's rounding to whole points.
  EXPECT_NEAR(bottom - top + 1, (right - left + 1) * 2970.0 / 2100.0, 2);
  EXPECT_NEAR(top, height - 1 - bottom, 6);
}

// A page that fails ends the run: its job is dropped and later pages are
// not printed; the pages before it stay printed.
TEST_F(PrintOnCups, AFailingPageAbortsItsJobAndSkipsTheRest) {
  cups_->AddPdfQueue("QuillPdf", true);
  const TColor colours[4] = {clRed, clLime, clBlue, clYellow};
  const TPxBitmap page = Quarters(200, 300, colours);
  std::vector<int> printed;
  EXPECT_THROW(PrintPageJobs(TPrinterChoice{"QuillPdf"}, Title(), 4,
                             [&](TPrintCanvas& canvas, int index) {
                               printed.push_back(index);
                               PrintPage(page, canvas);
                               if (index == 1) throw EOutOfResources("Out of memory");
                             }),
               EOutOfResources);
  EXPECT_EQ(printed, (std::vector<int>{0, 1}));
  ASSERT_TRUE(cups_->WaitUntilIdle(std::chrono::seconds(120))) << cups_->ErrorLog();
  const std::vector<TPrivateCups::TJob> jobs = cups_->Jobs();
  ASSERT_EQ(jobs.size(), 1u) << cups_->ErrorLog();
  EXPECT_EQ(jobs[0].Title, Title() + " 1");
  if (fs::path pdf = TPrivateCups::PdfOfJob(jobs[0].Title); !pdf.empty())
    pdfs_.push_back(pdf);
}

// A printer that refuses the job is an error, and the run ends there.
TEST_F(PrintOnCups, ARefusedJobIsReported) {
  cups_->AddPdfQueue("QuillPdf", true);
  cups_->RejectJobs("QuillPdf");
  const TColor colours[4] = {clRed, clLime, clBlue, clYellow};
  const TPxBitmap page = Quarters(200, 300, colours);
  std::vector<int> printed;
  EXPECT_THROW(PrintPageJobs(TPrinterChoice{}, Title(), 3,
                             [&](TPrintCanvas& canvas, int index) {
                               printed.push_back(index);
                               PrintPage(page, canvas);
                             }),
               EPrinter);
  EXPECT_EQ(printed, (std::vector<int>{0}));
  EXPECT_TRUE(cups_->Jobs().empty());
}

// With no printer at all nothing is printed and the error names the cause.
TEST_F(PrintOnCups, WithoutAPrinterNothingIsPrinted) {
  int printed = 0;
  const auto count = [&](TPrintCanvas&, int) { ++printed; };
  try {
    PrintPageJobs(TPrinterChoice{}, Title(), 2, count);
    ADD_FAILURE() << "printing without a printer went through";
  } catch (const EPrinter& e) {
    EXPECT_STREQ(e.what(), "There is no default printer currently selected");
  }
  try {
    PrintPageJobs(TPrinterChoice{"NoSuchPrinter"}, Title(), 2, count);
    ADD_FAILURE() << "printing on a missing printer went through";
  } catch (const EPrinter& e) {
    EXPECT_STREQ(e.what(), "Printer selected is not valid");
  }
  EXPECT_EQ(printed, 0);
  EXPECT_TRUE(cups_->Jobs().empty());
}

}  // namespace
}  // namespace quill
