// The palette written as a PDF document through its MultiIO: pages in
// palette order with their own records, progress and abort through the
// MultiIO's events and flag, and the empty palette.
#include <gtest/gtest.h>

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

TParsedPdf Written(TPxMultiIO& io) {
  TPdfMemoryStream stream;
  io.WritePdfStream(stream);
  return ParsePdf(std::string(stream.Text()));
}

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
  EXPECT_EQ(progress, (std::vector<int>{0, 50}));
  EXPECT_EQ(finished, 1);

  const std::string file = Path("album.pdf");
  io.WritePdfFile(file);
  EXPECT_EQ(QpdfProblems(file), "");
  EXPECT_EQ(finished, 2);
}

TEST_F(MultiIOPdf, SettingAbortingFromProgressEndsWithTheFirstPage) {
  io.OnProgress = [&](TPxMultiIO* sender, int) { sender->SetAborting(true); };
  const TParsedPdf pdf = Written(io);
  ASSERT_EQ(pdf.offsets.size(), 8u);
  EXPECT_EQ(pdf.Body(6), "<< /Type /Pages\n/Kids [5 0 R ]\n/Count 1\n>>");
  EXPECT_TRUE(io.Aborting());
}

TEST_F(MultiIOPdf, AnEmptyPaletteLeavesAnEmptyFileAndStillFinishes) {
  view.RemoveAllEntries();
  int finished = 0;
  io.OnFinishWork = [&](TPxMultiIO*) { ++finished; };
  const std::string file = Path("empty.pdf");
  WriteFile(file, "earlier");
  io.WritePdfFile(file);
  EXPECT_EQ(ReadFile(file), "");
  EXPECT_EQ(finished, 1);

  TPxMultiIO detached;
  TPdfMemoryStream stream;
  detached.WritePdfStream(stream);
  EXPECT_EQ(stream.Position(), 0u);
}

TEST_F(MultiIOPdf, AnEntryWithoutImageIsAnErrorNotThePreviousPage) {
  view.AddEntry();
  for (auto compression : {TPdfCompression::PdfFaxG4, TPdfCompression::PdfLzw}) {
    io.EntryParams(2)->PdfImageCompression = compression;
    TPdfMemoryStream stream;
    EXPECT_THROW(io.WritePdfStream(stream), EInOutError);
  }
}

}  // namespace
}  // namespace quill
