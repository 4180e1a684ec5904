// The palette written as a PDF document through its MultiIO: pages in
// palette order with their own records, progress and abort through the
// MultiIO's events and flag, and the empty palette.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../output/pdftesting.h"
#include "output/pdf/pdfstream.h"
#include "system/errors.h"
#include "palettes/pxmultiio.h"
#include "palettes/pxmultiview.h"

namespace quill {
namespace {

using namespace pdftesting;

// Serialises the whole palette through WritePdfStream into memory and parses the text, so tests
// can look at numbered objects instead of raw bytes.
TParsedPdf Written(TPxMultiIO& io) {
  TPdfMemoryStream stream;
  io.WritePdfStream(stream);
  return ParsePdf(std::string(stream.Text()));
}

// Two entries of different sizes. The first carries a title and no page size; the second carries a
// 612-wide page and a title of its own. The tests expect only the first entry's title to reach the
// document information, while each page keeps its own media width.
class MultiIOPdf : public ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    view.AddEntryFromBitmap(first);
    view.AddEntryFromBitmap(second);
    io.EntryParams(0)->PdfInfoTitle = "Album";
    io.EntryParams(1)->PdfMediaWidth = 612;
    io.EntryParams(1)->PdfInfoTitle = "not used";
  }
  TPxBitmap first = Quarters(30, 20, {kRed, kGreen, kBlue, kYellow});
  TPxBitmap second = Quarters(10, 40, {kBlack, kWhite, kGreen, kRed});
  TPxMultiView view;
  TPxMultiIO& io = view.MultiIO();
};

// Object numbers follow the written layout: the first image is stream 3 with page 5, the second
// image is stream 6 with page 8, and 10 holds the information. The first page falls back to a 595
// × 842 box, and the second takes 612 from its record.
TEST_F(MultiIOPdf, WritesEveryEntryInOrderWithItsRecord) {
  std::vector<int> progress;
  int finished = 0;
  io.OnProgress = [&](TPxMultiIO* sender, int percent) {
    EXPECT_EQ(sender, &io);
    progress.push_back(percent);
  };
  io.OnFinishWork = [&](TPxMultiIO* sender) {
    EXPECT_EQ(sender, &io);
    ++finished;
  };
  // A flag left set from before is cleared at the start.
  io.SetAborting(true);
  const TParsedPdf pdf = Written(io);
  ASSERT_EQ(pdf.offsets.size(), 11u);
  EXPECT_EQ(pdf.StreamData(3), RgbBytes(first));
  EXPECT_EQ(pdf.StreamData(6), RgbBytes(second));
  EXPECT_NE(pdf.Body(5).find("/MediaBox [0 0 595 842 ]"), std::string::npos);
  EXPECT_NE(pdf.Body(8).find("/MediaBox [0 0 612 842 ]"), std::string::npos);
  EXPECT_NE(pdf.Body(10).find("/Title (Album)\n"), std::string::npos);
  // Progress is reported before each page as its share of the pages done, so two pages give 0 and
  // then 50.
  EXPECT_EQ(progress, (std::vector<int>{0, 50}));
  EXPECT_EQ(finished, 1);

  const std::string file = Path("album.pdf");
  io.WritePdfFile(file);
  EXPECT_EQ(QpdfProblems(file), "");
  // OnFinishWork fires once per write, whether to a stream or to a file.
  EXPECT_EQ(finished, 2);
}

// The handler raises the flag at the first report (0 %), yet that page is still written in full.
// The Pages object then follows it as object 6, listing just page 5. The flag stays set
// afterwards.
TEST_F(MultiIOPdf, SettingAbortingFromProgressEndsWithTheFirstPage) {
  io.OnProgress = [&](TPxMultiIO* sender, int) { sender->SetAborting(true); };
  const TParsedPdf pdf = Written(io);
  ASSERT_EQ(pdf.offsets.size(), 8u);
  EXPECT_EQ(pdf.Body(6), "<< /Type /Pages\n/Kids [5 0 R ]\n/Count 1\n>>");
  EXPECT_TRUE(io.Aborting());
}

// Writing an empty palette to a file truncates it rather than leaving the earlier contents, and
// the finish event still fires.
TEST_F(MultiIOPdf, AnEmptyPaletteLeavesAnEmptyFileAndStillFinishes) {
  view.RemoveAllEntries();
  int finished = 0;
  io.OnFinishWork = [&](TPxMultiIO*) { ++finished; };
  const std::string file = Path("empty.pdf");
  WriteFile(file, "earlier");
  io.WritePdfFile(file);
  EXPECT_EQ(ReadFile(file), "");
  EXPECT_EQ(finished, 1);

  // A MultiIO with no view writes no bytes at all.
  TPxMultiIO detached;
  TPdfMemoryStream stream;
  detached.WritePdfStream(stream);
  EXPECT_EQ(stream.Position(), 0u);
}

// The third entry has no image. Both compressions must throw rather than silently reuse the second
// page's pixels.
TEST_F(MultiIOPdf, AnEntryWithoutImageIsAnErrorNotThePreviousPage) {
  view.AddEntry();
  for (auto compression : {TPdfCompression::PdfFaxG4, TPdfCompression::PdfLzw}) {
    io.EntryParams(2)->PdfImageCompression = compression;
    TPdfMemoryStream stream;
    EXPECT_THROW(io.WritePdfStream(stream), EInOutError);
  }
}

// A page of a collage: white paper with three photograph-like pictures
// (smooth shading, hard-edged discs, fine texture and grain), different on
// every page.
TPxBitmap CollagePage(int width, int height, int number) {
  // White paper carrying three bands of picture, each a quarter of the height, with gaps of a
  // sixteenth and side margins of a tenth. For 2100 rows the bands start at 131, 787 and 1443,
  // each 525 tall.
  TPxBitmap page(width, height, pxpf24RGB);
  // A linear congruential generator seeded with the page number, so every page gets its own grain
  // and every run repeats it.
  uint32_t grain = static_cast<uint32_t>(number);
  page.Fill(clWhite);
  const int pictureHeight = height / 4;
  for (int picture = 0; picture < 3; ++picture) {
    const int top = height / 16 + picture * (pictureHeight + height / 16);
    for (int y = top; y < top + pictureHeight; ++y) {
      uint8_t* p = page.Scanline(y) + 3 * (width / 10);
      for (int x = width / 10; x < width - width / 10; ++x, p += 3) {
        const double u = double(x) / width + picture, v = double(y) / height + number;
        const double shade = 0.5 + 0.35 * std::sin(6.0 * u + 2.0 * v) * std::cos(4.0 * v - u);
        const double texture = 0.06 * std::sin(x * 0.9) * std::sin(y * 0.7);
        const int dx = (x + number * 37) % 257 - 128, dy = y % 241 - 120;
        const double disc = dx * dx + dy * dy < 80 * 80 ? 0.2 : 0;
        for (int ch = 0; ch < 3; ++ch) {
          grain = grain * 1103515245u + 12345u;
          // The noise term spans -4 to +4. The (ch - 1) × u tilt makes the three channels differ,
          // so the picture is coloured rather than grey. The sum is clamped to a byte.
          const double value = 255 * (shade + texture + disc + 0.1 * (ch - 1) * u) + int((grain >> 16) % 9) - 4;
          p[ch] = static_cast<uint8_t>(std::clamp(value, 0.0, 255.0));
        }
      }
    }
  }
  return page;
}

class MultiIOPdfCompression : public ScratchFolder {};

TEST_F(MultiIOPdfCompression, TheChosenCompressionReachesTheFileAndTheEstimateIsNear) {
  // An A5 page and a smaller one, each larger than what the estimate codes
  // of it.
  TPxMultiView view;
  view.AddEntryFromBitmap(CollagePage(1480, 2100, 1));
  view.AddEntryFromBitmap(CollagePage(1600, 1600, 2));
  TPxMultiIO& io = view.MultiIO();
  // The estimate is taken once, before any compression is chosen, and then compared against every
  // written file in the loop below.
  const TPdfSizeEstimate estimate = io.EstimatePdfSize();
  EXPECT_EQ(estimate.PageCount(), 2);

  struct Case {
    TPdfCompression compression;
    int quality;
    const char* filter;  // "" for none
  };
  for (const Case c : {Case{TPdfCompression::PdfJpeg, 90, "/DCTDecode"}, Case{TPdfCompression::PdfJpeg, 55, "/DCTDecode"},
                       Case{TPdfCompression::PdfLzw, 90, "/LZWDecode"}, Case{TPdfCompression::PdfRaw, 90, ""}}) {
    for (int i = 0; i < 2; ++i) {
      io.EntryParams(i)->PdfImageCompression = c.compression;
      io.EntryParams(i)->JpegQuality = c.quality;
    }
    const std::string file = Path("collage.pdf");
    io.WritePdfFile(file);
    const std::string bytes = ReadFile(file);
    const std::string what = std::string(c.filter) + " at " + std::to_string(c.quality);
    size_t filters = 0;
    // Each image stream names its filter once, so a compressed two-page file has exactly two, and
    // the raw file has none.
    for (size_t at = bytes.find("/Filter"); at != std::string::npos; at = bytes.find("/Filter", at + 1)) ++filters;
    if (*c.filter != '\0') {
      EXPECT_EQ(filters, 2u) << what;
      EXPECT_NE(bytes.find(std::string("/Filter ") + c.filter), std::string::npos) << what;
    } else {
      EXPECT_EQ(filters, 0u) << what;
    }
    const double written = static_cast<double>(bytes.size());
    const double estimated = static_cast<double>(estimate.Bytes(c.compression, c.quality));
    // The estimate for the chosen compression and quality must be within 10 % of the actual file
    // size.
    EXPECT_NEAR(estimated / written, 1.0, 0.10) << what << ": estimated " << estimated << ", written " << written;
  }

  TPxMultiView empty;
  // A palette with no entries estimates zero bytes.
  EXPECT_EQ(empty.MultiIO().EstimatePdfSize().Bytes(TPdfCompression::PdfJpeg, 90), 0u);
}

}  // namespace
}  // namespace quill
