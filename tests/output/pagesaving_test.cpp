/*
 * Tests the background saving of pages. TPageSave::Images writes each page to its own numbered
 * file on a given number of threads, and TPageSave::Pdf writes all pages into one document. Each
 * test builds pages with Pages and file names with Names, then starts the save and waits for it
 * with Run. It then checks the flags (Complete, Stopped, Error), the counts and the folder
 * listing. Results are compared byte for byte with the same pages written in the foreground by
 * WriteImageFile or WritePdfFile. Errors are rethrown from the stored exception to check their
 * type and message.
 */
#include "output/pagesaving.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "output/pdf/pdfwriter.h"
#include "output/pximagewriter.h"
#include "pdftesting.h"
#include "system/errors.h"
#include "writertesting.h"

namespace quill {
namespace {

using testing_output::GradientPage;
using testing_output::ReadFile;

// Path joins a name to the test's folder, and Listing gives the names of the files now in that
// folder, which the tests compare with std::set values.
class PageSaveTest : public testing_output::OutputFolder {
 protected:
  // Pages of different sizes and content, a speck of noise in each so that
  // no two encode alike.
  static std::vector<TSavedPage> Pages(int count) {
    std::vector<TSavedPage> pages;
    for (int i = 0; i < count; ++i) {
      // Page i is (61 + 17i) by (43 + 9i) pixels: page 0 is 61 x 43 and page 4 is 129 x 79.
      auto page = std::make_shared<TPxBitmap>(GradientPage(61 + 17 * i, 43 + 9 * i));
      // Flips 50 bytes with XOR 0x55, each the first byte of a pixel, since the modulo is taken
      // before the multiplication by 3. For example, i = 0 and k = 1 gives row 7 and byte (31 %
      // 61) * 3 = 93.
      for (int k = 0; k < 50; ++k) page->Scanline((k * 7 + i) % page->Height())[(k * 31 + i * 5) % page->Width() * 3] ^= 0x55;
      pages.push_back({std::move(page), TIOParamsVals{}});
    }
    return pages;
  }

  // Gives count names in the folder, numbered from 1; a later test expects "page_1.png" for stem
  // "page", extension ".png" and i = 1.
  std::vector<std::string> Names(const std::string& stem, const std::string& extension, int count) const {
    std::vector<std::string> names;
    for (int i = 1; i <= count; ++i) names.push_back(NumberedFileName(Path(stem + extension), i));
    return names;
  }

  // A failed ASSERT here returns from Run only, so the calling test goes on to its own checks.
  static void Run(TPageSave& save) {
    save.Start();
    save.Wait();
    ASSERT_TRUE(save.Done());
  }
};

// Each extension is tried with 1, 2 and 4 threads, so that any encoding that depends on thread
// order would show up as different bytes.
TEST_F(PageSaveTest, PagesSavedOnSeveralThreadsAreByteIdenticalToPagesWrittenOneAfterTheOther) {
  const std::vector<TSavedPage> pages = Pages(5);
  for (const char* extension : {".png", ".jpg", ".bmp", ".gif", ".tif", ".pcx", ".ppm"})
    for (const int threads : {1, 2, 4}) {
      // The reference files "one_N" are written again each round, one page after the other on this
      // thread.
      const std::vector<std::string> sequential = Names("one", extension, 5);
      for (size_t i = 0; i < pages.size(); ++i)
        ASSERT_TRUE(WriteImageFile(*pages[i].Bitmap, pages[i].Params, sequential[i]));
      const std::vector<std::string> background = Names("many", extension, 5);
      auto save = TPageSave::Images(pages, background, threads);
      Run(*save);
      EXPECT_TRUE(save->Complete()) << extension;
      EXPECT_FALSE(save->Stopped()) << extension;
      EXPECT_FALSE(save->Error()) << extension;
      EXPECT_EQ(save->PagesDone(), 5);
      EXPECT_EQ(save->FilesWritten(), 5);
      for (size_t i = 0; i < pages.size(); ++i) {
        const std::vector<uint8_t> expected = ReadFile(sequential[i]);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(ReadFile(background[i]), expected) << background[i] << " on " << threads << " threads";
      }
      // Nothing but the pages: no temporary file is left behind.
      EXPECT_EQ(Listing().size(), 10u) << extension;
      // Emptying the folder lets the next round count its own 10 files again.
      for (const std::string& name : Listing()) ::unlink(Path(name).c_str());
    }
}

// The run counts as complete even though no file is written: an unknown extension is not an error.
TEST_F(PageSaveTest, AnExtensionWithoutAWriterWritesNothingAndSaysSo) {
  auto save = TPageSave::Images(Pages(2), Names("page", ".unknown", 2), 2);
  Run(*save);
  EXPECT_TRUE(save->Complete());
  EXPECT_EQ(save->FilesWritten(), 0);
  EXPECT_TRUE(Listing().empty());
}

TEST_F(PageSaveTest, AFailingPageIsReportedAndTheRunEndsWithoutPartialFiles) {
  std::vector<std::string> names = Names("page", ".png", 4);
  // The second page goes to a folder that does not exist, so its file cannot be created.
  names[1] = Path("no such folder/page_2.png");
  auto save = TPageSave::Images(Pages(4), names, 1);
  Run(*save);
  EXPECT_FALSE(save->Complete());
  ASSERT_TRUE(save->Error());
  try {
    std::rethrow_exception(save->Error());
  } catch (const EInOutError& error) {
    // An rfind from position 0 succeeds only at the start, so this checks that the message begins
    // with the quoted path.
    EXPECT_EQ(std::string(error.what()).rfind("Cannot create file \"" + names[1] + "\".", 0), 0u) << error.what();
  }
  // On one thread the pages after the failing one are not begun.
  EXPECT_EQ(save->FilesWritten(), 1);
  EXPECT_EQ(Listing(), std::set<std::string>{"page_1.png"});
}

// With 3 threads, pages 3 and 5 both fail. The error reported must be page 3's, the first failing
// page in page order, whichever thread fails first.
TEST_F(PageSaveTest, AFailureOnSeveralThreadsIsTheFirstFailingPagesAndLeavesOnlyWholeFiles) {
  std::vector<std::string> names = Names("page", ".png", 6);
  names[2] = Path("missing/page_3.png");
  names[4] = Path("missing/page_5.png");
  const std::vector<TSavedPage> pages = Pages(6);
  auto save = TPageSave::Images(pages, names, 3);
  Run(*save);
  EXPECT_FALSE(save->Complete());
  ASSERT_TRUE(save->Error());
  try {
    std::rethrow_exception(save->Error());
  } catch (const EInOutError& error) {
    EXPECT_NE(std::string(error.what()).find(names[2]), std::string::npos) << error.what();
  }
  // Each file there is whole: the same bytes as the page written alone.
  for (const std::string& name : Listing()) {
    // In "page_N.png" the digit N is at index 5, so "page_4.png" gives page index 3; this works
    // for the single-digit numbers of these six pages.
    const int page = name[5] - '1';
    // Writing the same page alone gives the bytes that a whole file must have, so a file cut short
    // by the failure would not match.
    ASSERT_TRUE(WriteImageFile(*pages[page].Bitmap, pages[page].Params, Path("alone.png")));
    EXPECT_EQ(ReadFile(Path(name)), ReadFile(Path("alone.png"))) << name;
    ::unlink(Path("alone.png").c_str());
  }
}

// Stop is called before Start, so no page may begin: the counts stay at zero and no error is
// recorded.
TEST_F(PageSaveTest, AStoppedSaveBeginsNoPage) {
  auto images = TPageSave::Images(Pages(3), Names("page", ".png", 3), 2);
  images->Stop();
  Run(*images);
  EXPECT_TRUE(images->Stopped());
  EXPECT_FALSE(images->Complete());
  EXPECT_FALSE(images->Error());
  EXPECT_EQ(images->PagesDone(), 0);
  EXPECT_TRUE(Listing().empty());
}

// The document with its creation date blotted out.
std::string Undated(std::vector<uint8_t> bytes) {
  std::string text(bytes.begin(), bytes.end());
  const size_t date = text.find("(D:");
  // Replaces the fourteen digits after the first "(D:" with '#', so two documents made at
  // different seconds still compare equal.
  if (date != std::string::npos) text.replace(date + 3, 14, 14, '#');
  return text;
}

TEST_F(PageSaveTest, APdfSavedInTheBackgroundIsTheDocumentWrittenSequentially) {
  const std::vector<TSavedPage> pages = Pages(3);
  pdftesting::TTestPages sequential;
  for (const TSavedPage& page : pages) sequential.Add(*page.Bitmap, page.Params);
  // Both documents use the same fill colour, so the only difference left between them is the date.
  sequential.fill = clYellow;
  WritePdfFile(sequential, Path("one.pdf"));
  auto save = TPageSave::Pdf(pages, clYellow, Path("many.pdf"));
  Run(*save);
  EXPECT_TRUE(save->Complete());
  EXPECT_FALSE(save->Error());
  EXPECT_EQ(save->PagesDone(), 3);
  const std::string expected = Undated(ReadFile(Path("one.pdf")));
  // Checking the size first keeps two empty reads from passing as equal.
  ASSERT_GT(expected.size(), 1000u);
  EXPECT_EQ(Undated(ReadFile(Path("many.pdf"))), expected);
  EXPECT_EQ(Listing(), (std::set<std::string>{"one.pdf", "many.pdf"}));
}

// The loop runs twice: first with no file there, then over a document written earlier, which must
// survive the abort unchanged.
TEST_F(PageSaveTest, APdfCalledOffPartWayIsNotWrittenAndAnEarlierOneStaysWhole) {
  pdftesting::TTestPages pages;
  for (const TSavedPage& page : Pages(4)) pages.Add(*page.Bitmap);
  for (const bool earlier : {false, true}) {
    const std::string name = Path("album.pdf");
    if (earlier) WritePdfFile(pages, name);
    const std::vector<uint8_t> before = ReadFile(name);
    int asked = 0;
    TPdfWriteEvents events;
    // Aborting answers true the second time it is asked, so the write stops part way through.
    events.Aborting = [&asked] { return ++asked == 2; };
    EXPECT_FALSE(WritePdfFileUnlessAborted(pages, name, events));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(ReadFile(name), before);
    EXPECT_EQ(Listing().size(), earlier ? 1u : 0u);
    // Not called off: written whole.
    EXPECT_TRUE(WritePdfFileUnlessAborted(pages, name, {}));
    EXPECT_GT(ReadFile(name).size(), 1000u);
    ::unlink(name.c_str());
  }
}

TEST_F(PageSaveTest, AStoppedPdfSaveLeavesNoFile) {
  // A nullopt fill means no page fill colour is given.
  auto save = TPageSave::Pdf(Pages(3), std::nullopt, Path("album.pdf"));
  save->Stop();
  Run(*save);
  EXPECT_TRUE(save->Stopped());
  EXPECT_FALSE(save->Complete());
  EXPECT_FALSE(save->Error());
  EXPECT_TRUE(Listing().empty());
}

TEST_F(PageSaveTest, APdfThatCannotBeCreatedIsReported) {
  // The "missing" folder does not exist, so the file cannot be created.
  auto save = TPageSave::Pdf(Pages(1), std::nullopt, Path("missing/album.pdf"));
  Run(*save);
  EXPECT_FALSE(save->Complete());
  ASSERT_TRUE(save->Error());
  EXPECT_THROW(std::rethrow_exception(save->Error()), EInOutError);
}

}  // namespace
}  // namespace quill
