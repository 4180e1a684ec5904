/*
 * Tests the PDF writer at three levels. The first is PdfFitImage's scaling. The second is
 * documents written into memory, checked by qpdf and read back through their own cross-reference
 * table with ParsePdf. The third is files on disk that qpdf checks and pdftoppm renders. Page
 * sources are TTestPages holding bitmaps and records; two subclasses fail to copy one page or
 * report a page size the bitmap lacks. For page k, the expected objects are the image at 3k, the
 * content stream at 3k + 1 and the page at 3k + 2, after the catalog at 1 and the shared resources
 * at 2; the page tree and Info follow them.
 */
#include "output/pdf/pdfwriter.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <ctime>

#include "output/pdf/pdfcollector.h"
#include "imageformats/jpeg.h"
#include "pdftesting.h"
#include "system/errors.h"

namespace quill {
namespace {

using namespace pdftesting;

// "D:" and fourteen digits.
bool IsDateStamp(const std::string& text) {
  // A stamp is 16 characters: "D:" and then fourteen digits.
  if (text.size() != 16 || text.compare(0, 2, "D:") != 0) return false;
  for (size_t i = 2; i < text.size(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

// Writes the document into memory; qpdf checks every one written so.
TParsedPdf WriteToMemory(const TPdfPageSource& source, const TPdfWriteEvents& events = {}) {
  // The check file is named after the process id, so test processes running at the same time do
  // not write over each other's file.
  TPdfMemoryStream stream;
  WritePdfStream(source, stream, events);
  const std::string check = testing::TempDir() + "/quill-pdf-check-" + std::to_string(::getpid()) + ".pdf";
  WriteFile(check, stream.Text());
  // An EXPECT rather than an ASSERT, so a document qpdf complains about is still parsed and
  // checked further.
  EXPECT_EQ(QpdfProblems(check), "");
  ::unlink(check.c_str());
  return ParsePdf(std::string(stream.Text()));
}

// The second line of a content stream: "DW 0 0 DH 0 y cm".
std::string Placement(const TParsedPdf& pdf, int contentObject) {
  // Takes the second line of the content stream; the first line of an unfilled page is "q". For
  // "q\n595 0 0 297 0 545 cm\n/lm1 Do\nQ" this gives "595 0 0 297 0 545 cm".
  const std::string data = pdf.StreamData(contentObject);
  const size_t first = data.find('\n');
  return data.substr(first + 1, data.find('\n', first + 1) - first - 1);
}

// The image keeps its proportions within the media. For 2480 x 3508, 595/2480 (about 0.2399) is
// below 842/3508 (about 0.2400), so the width is 595 and the height is 3508 x 595 / 2480, about
// 841.64, truncated to 841. A side never drops below 1.
TEST(PdfFit, ScalesByTheDoubleQuotientAndTruncatesInExtendedPrecision) {
  const struct {
    int width, height, mediaWidth, mediaHeight;
    int64_t drawnWidth, drawnHeight;
  } cases[] = {
      {2480, 3508, 595, 842, 595, 841},
      {1000, 1000, 595, 842, 594, 594},  // 1000 x 0.595 held as a double
      {1, 1, 595, 842, 595, 595},
      {2100, 2970, 595, 842, 594, 841},  // 594.99999999999998...
      {100000, 1, 595, 842, 595, 1},  // raised from 0 to 1
      {1, 100000, 595, 842, 1, 842},
      {595, 842, 595, 842, 595, 842},
  };
  for (const auto& c : cases) {
    const TPdfFit fit = PdfFitImage(c.width, c.height, c.mediaWidth, c.mediaHeight);
    EXPECT_EQ(fit.Width, c.drawnWidth) << c.width << " x " << c.height;
    EXPECT_EQ(fit.Height, c.drawnHeight) << c.width << " x " << c.height;
  }
}

TEST(PdfWriter, OnePageDocumentHasExactlyTheDescribedBytes) {
  TTestPages pages;
  // Each TRGB lists its fields blue, green, red, as the colour constants and TRendered::At show,
  // so {3, 2, 1} is red 1, green 2, blue 3. Its stream bytes are therefore 01 02 03, and {'c',
  // 'b', 'a'} gives "abc".
  TPxBitmap page(2, 1, pxpf24RGB);
  auto* row = reinterpret_cast<TRGB*>(page.Scanline(0));
  row[0] = TRGB{3, 2, 1};
  row[1] = TRGB{'c', 'b', 'a'};
  pages.Add(page);
  TPdfMemoryStream stream;
  WritePdfStream(pages, stream);
  const std::string bytes(stream.Text());

  // The date is the only part not known in advance.
  const size_t date = bytes.find("(D:");
  ASSERT_NE(date, std::string::npos);
  const std::string stamp = bytes.substr(date + 1, 16);

  // For a 2 x 1 image the scale is 297.5, so it is drawn 595 x 297 at y = 842 - 297 = 545, which
  // is the top of the page. The content stream is 2 + 21 + 8 + 1 = 32 bytes.
  const std::string objects[] = {
      "<< /Type /Catalog\n/Pages 6 0 R\n>>",
      "<< /ProcSet [/PDF /ImageB ]\n/XObject << /lm1 3 0 R\n>>\n>>",
      "<< /Type /XObject\n/Subtype /Image\n/Length 6\n/ColorSpace /DeviceRGB\n"
      "/BitsPerComponent 8\n/Width 2\n/Height 1\n>>\nstream\n\x01\x02\x03" "abc\nendstream",
      "<< /Length 32\n>>\nstream\nq\n595 0 0 297 0 545 cm\n/lm1 Do\nQ\nendstream",
      "<< /Type /Page\n/Resources 2 0 R\n/MediaBox [0 0 595 842 ]\n/Contents 4 0 R\n"
      "/Parent 6 0 R\n>>",
      "<< /Type /Pages\n/Kids [5 0 R ]\n/Count 1\n>>",
      "<< /CreationDate (" + stamp + ")\n>>",
  };
  std::string expected = "%PDF-1.4\n%\xC8\xD2\xF0\xFE\n";
  std::string table;
  // Each object's offset is taken before the object is appended. "%010zu 00000 n \n" makes a
  // 20-byte entry, and the buffer of 21 leaves room for the NUL.
  for (int n = 1; n <= 7; ++n) {
    char entry[21];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", expected.size());
    table += entry;
    expected += std::to_string(n) + " 0 obj\n" + objects[n - 1] + "\nendobj\n";
  }
  const size_t xref = expected.size();
  // Size 8 counts the free entry 0 and objects 1 to 7.
  expected += "xref\n0 8\n0000000000 65535 f \n" + table +
              "trailer\n<< /Size 8\n/Root 1 0 R\n/Info 7 0 R\n>>\nstartxref\n" +
              std::to_string(xref) + "\n%%EOF\n";
  EXPECT_EQ(bytes, expected);
  // Every line ends in a lone line feed.
  EXPECT_EQ(bytes.find('\r'), std::string::npos);
}

TEST(PdfWriter, A4PageAt300DpiFillsTheWidth) {
  TTestPages pages;
  pages.Add(Quarters(2480, 3508, {kRed, kGreen, kBlue, kYellow}));
  const TParsedPdf pdf = WriteToMemory(pages);
  // 3508 rows are drawn 841 points high, so the image starts at y = 842 - 841 = 1, just below the
  // top edge.
  EXPECT_EQ(Placement(pdf, 4), "595 0 0 841 0 1 cm");
  // 26099520 is 2480 x 3508 x 3, the raw RGB bytes.
  EXPECT_EQ(pdf.StreamDictionary(3),
            "<< /Type /XObject\n/Subtype /Image\n/Length 26099520\n/ColorSpace /DeviceRGB\n"
            "/BitsPerComponent 8\n/Width 2480\n/Height 3508\n>>");
  EXPECT_EQ(pdf.StreamData(3), RgbBytes(pages.pages[0]));
  // The page was read once, when its stream was written.
  EXPECT_EQ(pages.copies, 1);
}

// A page with a fill colour paints its whole media box first, so that the
// strip the fit leaves beside the image has the page's colour.
TEST(PdfWriter, AFilledPagePaintsItsMediaBoxBeforeTheImage) {
  // Each channel is its value divided by 255, with up to four decimals and trailing zeros dropped.
  // For example, 0x10 = 16 gives 0.0627 and 128 gives 0.50196, written 0.502.
  const struct {
    TColor colour;
    const char* operators;
  } cases[] = {
      {RGBColor(255, 255, 255), "1 1 1 rg\n"},
      {RGBColor(0, 0, 0), "0 0 0 rg\n"},
      {RGBColor(0x10, 0x20, 0x30), "0.0627 0.1255 0.1882 rg\n"},
      {RGBColor(255, 128, 0), "1 0.502 0 rg\n"},
  };
  for (const auto& c : cases) {
    TTestPages pages;
    pages.fill = c.colour;
    TIOParamsVals landscape;
    landscape.PdfMediaWidth = 842;
    landscape.PdfMediaHeight = 595;
    pages.Add(Quarters(2970, 2100, {kRed, kGreen, kBlue, kYellow}), landscape);
    const TParsedPdf pdf = WriteToMemory(pages);
    // On the 842 x 595 media the height limits the scale: 595/2100 is below 842/2970. So 2970 x
    // 2100 is drawn 841 x 594 at y = 1, after the whole box has been filled.
    EXPECT_EQ(pdf.StreamData(4),
              std::string(c.operators) + "0 0 842 595 re\nf\nq\n841 0 0 594 0 1 cm\n/lm1 Do\nQ")
        << c.operators;
  }
}

TEST(PdfWriter, SquareAndSinglePixelPagesArePlacedAtTheTopLeft) {
  // The square is drawn at 594 (scale 0.595, truncated) and the single pixel at 595. Their tops
  // are at y = 842 - 594 = 248 and y = 842 - 595 = 247.
  for (const auto& [size, placement] : {std::pair{1000, "594 0 0 594 0 248 cm"},
                                        std::pair{1, "595 0 0 595 0 247 cm"}}) {
    TTestPages pages;
    pages.Add(Quarters(size, size, {kRed, kGreen, kBlue, kYellow}));
    EXPECT_EQ(Placement(WriteToMemory(pages), 4), placement) << size;
  }
}

TEST(PdfWriter, ThreePagesAreNumberedByPage) {
  TTestPages pages;
  for (int i = 0; i < 3; ++i) pages.Add(Quarters(20 + i, 30, {kRed, kGreen, kBlue, kYellow}));
  const TParsedPdf pdf = WriteToMemory(pages);
  // The objects are the catalog, the resources, three per page for 3 pages, the page tree and
  // Info: 13 objects, plus entry 0.
  ASSERT_EQ(pdf.offsets.size(), 14u);  // objects 1 to 13
  EXPECT_EQ(pdf.Body(1), "<< /Type /Catalog\n/Pages 12 0 R\n>>");
  EXPECT_EQ(pdf.Body(2),
            "<< /ProcSet [/PDF /ImageB ]\n/XObject << /lm1 3 0 R\n/lm2 6 0 R\n/lm3 9 0 R\n>>\n>>");
  for (int k = 1; k <= 3; ++k) {
    // The widths of the pages are 20, 21 and 22, so page k has width 19 + k.
    EXPECT_NE(pdf.StreamDictionary(3 * k).find("/Width " + std::to_string(19 + k)), std::string::npos);
    EXPECT_EQ(pdf.StreamData(3 * k + 1).substr(pdf.StreamData(3 * k + 1).find("/lm")),
              "/lm" + std::to_string(k) + " Do\nQ");
    EXPECT_EQ(pdf.Body(3 * k + 2), "<< /Type /Page\n/Resources 2 0 R\n/MediaBox [0 0 595 842 ]\n"
                                   "/Contents " + std::to_string(3 * k + 1) +
                                       " 0 R\n/Parent 12 0 R\n>>");
  }
  EXPECT_EQ(pdf.Body(12), "<< /Type /Pages\n/Kids [5 0 R 8 0 R 11 0 R ]\n/Count 3\n>>");
  EXPECT_NE(pdf.Body(13).find("/CreationDate (D:"), std::string::npos);
  EXPECT_NE(pdf.bytes.find("trailer\n<< /Size 14\n/Root 1 0 R\n/Info 13 0 R\n>>\n"),
            std::string::npos);
  // Objects follow each other in number order.
  for (int n = 2; n <= 13; ++n) EXPECT_LT(pdf.offsets[n - 1], pdf.offsets[n]);
}

TEST(PdfWriter, InfoTakesTheFirstPagesStringsEscapedAndTheLocalTime) {
  // A zone far from UTC shows whether the local time is used.
  const char* savedZone = std::getenv("TZ");
  const std::string saved = savedZone ? savedZone : "";
  ::setenv("TZ", "QQQ-13", 1);
  ::tzset();

  TTestPages pages;
  TIOParamsVals first;
  first.PdfInfoTitle = "A (title) with \\";
  first.PdfInfoKeywords = "k";
  first.PdfInfoProducer = "p";
  TIOParamsVals second;
  second.PdfInfoAuthor = "not used";
  pages.Add(Quarters(4, 4, {kRed, kGreen, kBlue, kYellow}), first);
  pages.Add(Quarters(4, 4, {kRed, kGreen, kBlue, kYellow}), second);

  // The stamps are taken just before and just after the write; the document's date, to the second,
  // must equal one of them.
  auto stamp = [] {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "D:%Y%m%d%H%M%S", &local);
    return std::string(text);
  };
  const std::string before = stamp();
  const TParsedPdf pdf = WriteToMemory(pages);
  const std::string after = stamp();
  if (savedZone) ::setenv("TZ", saved.c_str(), 1); else ::unsetenv("TZ");
  ::tzset();

  const std::string info = pdf.Body(10);
  // Only the first page's record is used; the second page's author is left out. The parentheses
  // and the backslash in the title are escaped.
  const std::string head = "<< /Title (A \\(title\\) with \\\\)\n/Keywords (k)\n/Producer (p)\n/CreationDate (";
  ASSERT_EQ(info.substr(0, head.size()), head);
  const std::string date = info.substr(head.size(), 16);
  EXPECT_TRUE(IsDateStamp(date)) << date;
  EXPECT_TRUE(date == before || date == after) << date << " between " << before << " and " << after;
  EXPECT_EQ(info.substr(head.size() + 16), ")\n>>");

  // With the default record the Info dictionary holds only the date.
  TTestPages plain;
  plain.Add(Quarters(4, 4, {kRed, kGreen, kBlue, kYellow}));
  const std::string only = WriteToMemory(plain).Body(7);
  // 38 is 18 characters of head, 16 of stamp and 4 of ")\n>>".
  EXPECT_EQ(only.size(), 38u) << only;
  EXPECT_EQ(only.substr(0, 18), "<< /CreationDate (");
  EXPECT_TRUE(IsDateStamp(only.substr(18, 16))) << only;
  EXPECT_EQ(only.substr(34), ")\n>>");
}

TEST(PdfWriter, ProgressAndAbortEndWithACompleteDocumentOfThePagesSoFar) {
  TTestPages pages;
  for (int i = 0; i < 5; ++i) pages.Add(Quarters(8, 8, {kRed, kGreen, kBlue, kYellow}));
  std::vector<int> progress;
  int finished = 0;
  TPdfWriteEvents events;
  events.OnProgress = [&](int percent) { progress.push_back(percent); };
  events.OnFinishWork = [&] { ++finished; };
  WriteToMemory(pages, events);
  // Progress is reported before each page as 100 x i / count, truncated: for 5 pages, 0, 20, 40,
  // 60 and 80. With 3 pages, 100/3 gives 33 and 200/3 gives 66.
  EXPECT_EQ(progress, (std::vector<int>{0, 20, 40, 60, 80}));

  progress.clear();
  // Aborting turns true once two reports have come, so pages 1 and 2 are written and page 3 is
  // not. The document is still closed properly, with catalog, page tree and Info.
  events.Aborting = [&] { return progress.size() == 2; };
  const TParsedPdf pdf = WriteToMemory(pages, events);
  EXPECT_EQ(progress, (std::vector<int>{0, 20}));
  // Objects 1 to 10: catalog, resources, two pages of three objects each, the page tree at 9 and
  // Info at 10.
  ASSERT_EQ(pdf.offsets.size(), 11u);
  EXPECT_EQ(pdf.Body(1), "<< /Type /Catalog\n/Pages 9 0 R\n>>");
  EXPECT_EQ(pdf.Body(9), "<< /Type /Pages\n/Kids [5 0 R 8 0 R ]\n/Count 2\n>>");
  // One finish for each write, including the aborted one.
  EXPECT_EQ(finished, 2);

  // Three pages give 0, 33, 66.
  TTestPages three;
  for (int i = 0; i < 3; ++i) three.Add(Quarters(8, 8, {kRed, kGreen, kBlue, kYellow}));
  progress.clear();
  events.Aborting = nullptr;
  WriteToMemory(three, events);
  EXPECT_EQ(progress, (std::vector<int>{0, 33, 66}));
}

TEST(PdfWriter, AnEmptySourceWritesNothingButFinishes) {
  TTestPages none;
  int finished = 0;
  TPdfWriteEvents events;
  events.OnFinishWork = [&] { ++finished; };
  TPdfMemoryStream stream;
  WritePdfStream(none, stream, events);
  // With no pages not even the header is written, yet OnFinishWork is still called once.
  EXPECT_EQ(stream.Position(), 0u);
  EXPECT_EQ(finished, 1);
}

TEST(PdfWriter, PagesOfAnotherFormatAreWrittenAsColour) {
  TTestPages pages;
  TPxBitmap grey(3, 2, pxpf8Grey);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) grey.Scanline(y)[x] = static_cast<uint8_t>(40 * (y * 3 + x));
  pages.Add(grey);
  // The source gives no page size, so the size must come from the copied bitmap.
  pages.tellsSize = false;
  TPxBitmap colour = grey;
  colour.ConvertTo(pxpf24RGB);
  // The grey page's stream must hold exactly the bytes that ConvertTo gives for pxpf24RGB.
  EXPECT_EQ(WriteToMemory(pages).StreamData(3), RgbBytes(colour));
}

TEST(PdfWriter, RowsOfEveryWidthTurnIntoRedGreenBlue) {
  // Rows are turned five pixels at a time where the processor allows, the
  // rest one by one: every width up to a few steps, and a row's last pixel.
  for (int width = 1; width <= 23; ++width) {
    TTestPages pages;
    TPxBitmap page(width, 2, pxpf24RGB);
    for (int y = 0; y < 2; ++y)
      for (size_t i = 0; i < size_t{3} * width; ++i) page.Scanline(y)[i] = static_cast<uint8_t>(i * 11 + y * 101 + 1);
    pages.Add(page);
    EXPECT_EQ(WriteToMemory(pages).StreamData(3), RgbBytes(page)) << width;
  }
}

TEST(PdfWriter, BadPagesAndSizesAreRefused) {
  TTestPages empty;
  empty.Add(TPxBitmap());
  // A page with no pixels is refused with EInOutError.
  EXPECT_THROW(WriteToMemory(empty), EInOutError);

  TTestPages noSize;
  TIOParamsVals params;
  // A media height of 0 is not a valid page size.
  params.PdfMediaHeight = 0;
  noSize.Add(Quarters(4, 4, {kRed, kGreen, kBlue, kYellow}), params);
  EXPECT_THROW(WriteToMemory(noSize), EInOutError);
}

// A picture with detail everywhere, so that its coded bytes depend on every
// pixel.
TPxBitmap Detailed(int width, int height, int seed) {
  TPxBitmap page(width, height, pxpf24RGB);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width * 3; ++x) page.Scanline(y)[x] = static_cast<uint8_t>((x * 7 + y * 13 + x * y * seed) % 251);
  return page;
}

// The document's bytes with its creation time (to the second) blanked.
std::string WithoutCreationDate(std::string pdf) {
  const size_t at = pdf.find("/CreationDate (D:");
  // "/CreationDate (D:" is 17 characters long, and the fourteen digits after it become '0'.
  if (at != std::string::npos) pdf.replace(at + 17, 14, 14, '0');
  return pdf;
}

// The same document built one page after another with the collector's
// steps, each page copied and coded in its turn.
std::string WrittenPageByPage(const TPdfPageSource& source) {
  // BeginPdf, one AddPdfPage for each page in order, then EndPdf with page 0's record.
  TPxBitmap work;
  auto pdf = BeginPdf(source, work);
  for (int i = 0; i < source.PageCount(); ++i) AddPdfPage(*pdf, i, source.PageParams(i));
  TPdfMemoryStream stream;
  EndPdf(std::move(pdf), stream, source.PageParams(0));
  return std::string(stream.Text());
}

// Pages are coded on every core ahead of the page being added, and the
// document is the one coded a page at a time, to the byte: JPEG pages of
// both colour spaces and qualities, LZW pages and raw pages mixed.
TEST(PdfWriter, PagesCodedAheadGiveTheDocumentOfOnePageAtATime) {
  TTestPages pages;
  TIOParamsVals jpeg;
  jpeg.PdfImageCompression = TPdfCompression::PdfJpeg;
  jpeg.JpegQuality = 90;
  TIOParamsVals rough = jpeg;
  rough.JpegQuality = 40;
  TIOParamsVals grey = jpeg;
  grey.JpegColorSpace = 1;
  TIOParamsVals lzw;
  lzw.PdfImageCompression = TPdfCompression::PdfLzw;
  const TIOParamsVals raw;
  // Seven pages of sizes (300 + 17s) x (200 + 31s) for seeds 1 to 7, from 317 x 231 to 419 x 417,
  // each with its own record.
  const TIOParamsVals records[] = {jpeg, lzw, rough, raw, grey, jpeg, lzw};
  int seed = 1;
  for (const TIOParamsVals& record : records) {
    pages.Add(Detailed(300 + 17 * seed, 200 + 31 * seed, seed), record);
    ++seed;
  }
  pages.fill = RGBColor(10, 20, 30);
  TPdfMemoryStream stream;
  WritePdfStream(pages, stream);
  // Only the creation dates are blanked; every other byte must agree, including the fill
  // operators.
  EXPECT_EQ(WithoutCreationDate(std::string(stream.Text())), WithoutCreationDate(WrittenPageByPage(pages)));
}

// A source that cannot copy one of its pages.
class TUnreadablePage : public TTestPages {
 public:
  explicit TUnreadablePage(int unreadable) : unreadable_(unreadable) {}
  void CopyPage(int index, TPxBitmap& bitmap) const override {
    // The page number in the message counts from 1.
    if (index == unreadable_) throw EInOutError("page " + std::to_string(index + 1) + " cannot be read");
    TTestPages::CopyPage(index, bitmap);
  }

 private:
  int unreadable_;
};

// A page copied and coded ahead of its turn fails in its turn: the error
// told is that of the first bad page, as when pages are written one by one.
TEST(PdfWriter, AFailureAheadIsRaisedInItsTurn) {
  TIOParamsVals jpeg;
  jpeg.PdfImageCompression = TPdfCompression::PdfJpeg;
  TIOParamsVals noMedia = jpeg;
  noMedia.PdfMediaWidth = 0;
  // Page 2 (index 1) has a media width of 0, and page 3 (index 2) cannot be copied. Page 3 may
  // fail while it is being prepared ahead, but the error reported must be page 2's size error.
  TUnreadablePage pages(2);
  pages.Add(Detailed(40, 30, 1), jpeg);
  pages.Add(Detailed(40, 30, 2), noMedia);
  pages.Add(Detailed(40, 30, 3), jpeg);
  TPdfMemoryStream stream;
  try {
    WritePdfStream(pages, stream);
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& error) {
    // The width 0 comes from the record, and 842 is the height left unchanged from the default
    // record.
    EXPECT_EQ(std::string(error.what()), "The PDF page size 0 x 842 points is not valid");
  }
  // With only page 3 unreadable, its copy error must still come out of the write.
  TUnreadablePage third(2);
  third.Add(Detailed(40, 30, 1), jpeg);
  third.Add(Detailed(40, 30, 2), jpeg);
  third.Add(Detailed(40, 30, 3), jpeg);
  EXPECT_THROW(WritePdfStream(third, stream), EInOutError);
}

// A source whose pages change size between the two readings.
class TShiftingPages : public TTestPages {
 public:
  // Says 5 x 5 for every page while the bitmap is 4 x 4, so the size given and the page copied do
  // not agree.
  bool PageSize(int, int& width, int& height) const override {
    width = 5;
    height = 5;
    return true;
  }
};

TEST(PdfWriter, APageThatChangedWhileWritingIsAnError) {
  TShiftingPages pages;
  pages.Add(Quarters(4, 4, {kRed, kGreen, kBlue, kYellow}));
  EXPECT_THROW(WriteToMemory(pages), EInOutError);
}

// --- files, checked by qpdf and rendered by pdftoppm -------------------------

class PdfFile : public ScratchFolder {};

// The colours of a rendered page: the image's quarters inside the drawn
// rectangle (DW x DH at the top left), white beyond it.
void ExpectRendered(const TRendered& page, int drawnWidth, int drawnHeight,
                    std::array<TRGB, 4> quarters, int tolerance, const std::string& what) {
  // At 72 dpi one point is one pixel, so an A4 page renders as 595 x 842.
  ASSERT_EQ(page.width, 595) << what;
  ASSERT_EQ(page.height, 842) << what;
  auto near = [tolerance](TRGB a, TRGB b) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
  };
  auto check = [&](int x, int y, TRGB expected) {
    const TRGB got = page.At(x, y);
    EXPECT_TRUE(near(got, expected))
        << what << " at (" << x << ", " << y << "): got " << int(got.r) << "," << int(got.g) << ","
        << int(got.b) << " expected " << int(expected.r) << "," << int(expected.g) << ","
        << int(expected.b);
  };
  // Samples the centre of each quarter of the drawn rectangle, measured from the top left corner,
  // where the image is placed.
  check(drawnWidth / 4, drawnHeight / 4, quarters[0]);
  check(drawnWidth * 3 / 4, drawnHeight / 4, quarters[1]);
  check(drawnWidth / 4, drawnHeight * 3 / 4, quarters[2]);
  check(drawnWidth * 3 / 4, drawnHeight * 3 / 4, quarters[3]);
  // White is checked only when the margin below or beside the image is more than 10 pixels wide.
  if (drawnHeight + 10 < 842) check(drawnWidth / 2, (drawnHeight + 842) / 2, kWhite);
  if (drawnWidth + 10 < 595) check((drawnWidth + 595) / 2, drawnHeight / 2, kWhite);
}

TEST_F(PdfFile, EveryDocumentPassesQpdfAndRendersAsThePages) {
  TTestPages pages;
  const std::array<TRGB, 4> colours[] = {
      {kRed, kGreen, kBlue, kYellow},
      {kBlack, kWhite, kGreen, kRed},
      {kYellow, kBlue, kRed, kBlack},
      {kBlue, kRed, kYellow, kGreen},
      {kGreen, kGreen, kGreen, kGreen},
  };
  // Tall, wide, square, a 300 dpi A4 page and a single pixel.
  pages.Add(Quarters(120, 300, colours[0]));
  pages.Add(Quarters(400, 100, colours[1]));
  pages.Add(Quarters(1000, 1000, colours[2]));
  pages.Add(Quarters(2480, 3508, colours[3]));
  pages.Add(Quarters(1, 1, colours[4]));
  const std::string file = Path("pages.pdf");
  WritePdfFile(pages, file);
  EXPECT_EQ(QpdfProblems(file), "");
  // Scaled down, the renderer's smoothing may shift a channel by one.
  const struct {
    // 120 x 300 is limited by the height (842/300), so its width is 120 x 2.8067, about 336.8,
    // truncated to 336. 400 x 100 is limited by the width (1.4875), so its height is 148.75,
    // truncated to 148.
    int drawnWidth, drawnHeight, tolerance;
  } drawn[] = {{336, 842, 0}, {595, 148, 0}, {594, 594, 1}, {595, 841, 1}, {595, 595, 0}};
  for (int k = 0; k < 5; ++k)
    ExpectRendered(Render(file, k + 1), drawn[k].drawnWidth, drawn[k].drawnHeight, colours[k],
                   drawn[k].tolerance, "page " + std::to_string(k + 1));
  // Nothing but the document is left in the folder.
  EXPECT_EQ(Listing(), (std::set<std::string>{"pages.pdf"}));
}

// Pictures that drive the LZW table through every code width and several
// clears: noise, a flat page, few distinct values, and one pixel.
TPxBitmap LzwPicture(int kind) {
  // Kind 0 is noise, kind 1 a flat page, kind 2 four values (0, 60, 120 and 180) and kind 3 a
  // single pixel of 99.
  const int width = kind == 3 ? 1 : 300;
  const int height = kind == 3 ? 1 : 200;
  TPxBitmap bitmap(width, height, pxpf24RGB);
  uint32_t seed = 7;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bitmap.Scanline(y);
    for (int i = 0; i < 3 * width; ++i) {
      // A linear congruential step, with bits 16 to 23 of the seed taken as the byte.
      seed = seed * 1103515245 + 12345;
      const auto random = static_cast<uint8_t>(seed >> 16);
      row[i] = kind == 0 ? random : kind == 1 ? 200 : kind == 2 ? (random & 3) * 60 : 99;
    }
  }
  return bitmap;
}

TEST_F(PdfFile, LzwPagesDecodeToTheirPixels) {
  TTestPages pages;
  TIOParamsVals lzw;
  lzw.PdfImageCompression = TPdfCompression::PdfLzw;
  for (int kind = 0; kind < 4; ++kind) pages.Add(LzwPicture(kind), lzw);
  pages.Add(Quarters(595, 842, {kRed, kGreen, kBlue, kYellow}), lzw);
  const std::string file = Path("lzw.pdf");
  WritePdfFile(pages, file);
  EXPECT_EQ(QpdfProblems(file), "");
  const TParsedPdf pdf = ParsePdf(ReadFile(file));
  for (int k = 1; k <= 5; ++k) {
    const std::string dictionary = pdf.StreamDictionary(3 * k);
    // /Length must equal the stream's actual size, and /Filter must come right after it, before
    // /ColorSpace.
    EXPECT_NE(dictionary.find("/Length " + std::to_string(pdf.StreamData(3 * k).size()) +
                              "\n/Filter /LZWDecode\n/ColorSpace /DeviceRGB\n"),
              std::string::npos)
        << dictionary;
    // qpdf's decoding must give back the raw pixels exactly.
    EXPECT_TRUE(QpdfStreamData(file, 3 * k) == RgbBytes(pages.pages[k - 1])) << "page " << k;
  }
  // Drawn one point per pixel, the last page renders exactly.
  ExpectRendered(Render(file, 5), 595, 842, {kRed, kGreen, kBlue, kYellow}, 0, "LZW page");
}

// The stream holds EncodeJpeg's output byte for byte, marked /DCTDecode. The colour space follows
// the record: DeviceRGB for the default and DeviceGray for the record named grey.
TEST_F(PdfFile, JpegPagesHoldTheWholeJpegFileAndRenderWithinItsLoss) {
  TTestPages pages;
  TIOParamsVals jpeg;
  jpeg.PdfImageCompression = TPdfCompression::PdfJpeg;
  TIOParamsVals grey = jpeg;
  grey.JpegColorSpace = 1;
  pages.Add(Quarters(595, 842, {kRed, kGreen, kBlue, kYellow}), jpeg);
  pages.Add(Quarters(300, 300, {kBlack, kWhite, kWhite, kBlack}), grey);
  const std::string file = Path("jpeg.pdf");
  WritePdfFile(pages, file);
  EXPECT_EQ(QpdfProblems(file), "");
  const TParsedPdf pdf = ParsePdf(ReadFile(file));
  const std::string space[] = {"DeviceRGB", "DeviceGray"};
  for (int k = 1; k <= 2; ++k) {
    const std::vector<uint8_t> encoded = EncodeJpeg(pages.pages[k - 1], pages.records[k - 1]);
    EXPECT_EQ(pdf.StreamData(3 * k), std::string(encoded.begin(), encoded.end())) << "page " << k;
    EXPECT_EQ(pdf.StreamDictionary(3 * k),
              "<< /Type /XObject\n/Subtype /Image\n/Length " + std::to_string(encoded.size()) +
                  "\n/Filter /DCTDecode\n/ColorSpace /" + space[k - 1] +
                  "\n/BitsPerComponent 8\n/Width " + std::to_string(pages.pages[k - 1].Width()) +
                  "\n/Height " + std::to_string(pages.pages[k - 1].Height()) + "\n>>");
  }
  // JPEG loss is allowed for with a tolerance of 8 per channel. The 300 x 300 page is drawn 595 x
  // 595.
  ExpectRendered(Render(file, 1), 595, 842, {kRed, kGreen, kBlue, kYellow}, 8, "JPEG page");
  ExpectRendered(Render(file, 2), 595, 595, {kBlack, kWhite, kWhite, kBlack}, 8, "grey JPEG page");
}

TEST_F(PdfFile, WritingAgainReplacesTheFileAndNumbersFromOne) {
  const std::string file = Path("again.pdf");
  TTestPages three;
  for (int i = 0; i < 3; ++i) three.Add(Quarters(10, 10, {kRed, kGreen, kBlue, kYellow}));
  WritePdfFile(three, file);
  TTestPages one;
  one.Add(Quarters(10, 10, {kRed, kGreen, kBlue, kYellow}));
  WritePdfFile(one, file);
  const TParsedPdf pdf = ParsePdf(ReadFile(file));
  // One page gives objects 1 to 7 and entry 0, which shows the earlier three-page numbering was
  // not carried over.
  EXPECT_EQ(pdf.offsets.size(), 8u);
  EXPECT_EQ(pdf.Body(1), "<< /Type /Catalog\n/Pages 6 0 R\n>>");
  EXPECT_EQ(QpdfProblems(file), "");
  EXPECT_EQ(Listing(), (std::set<std::string>{"again.pdf"}));
}

TEST_F(PdfFile, AnEmptySourceLeavesAnEmptyFile) {
  const std::string file = Path("empty.pdf");
  WriteFile(file, "an earlier file");
  TTestPages none;
  WritePdfFile(none, file);
  // The earlier contents are gone: the file is left empty, not deleted.
  EXPECT_EQ(ReadFile(file), "");
  EXPECT_EQ(Listing(), (std::set<std::string>{"empty.pdf"}));
}

TEST_F(PdfFile, AFileThatCannotBeCreatedIsReportedByName) {
  TTestPages pages;
  pages.Add(Quarters(4, 4, {kRed, kGreen, kBlue, kYellow}));
  // "plain" is an ordinary file, so a path through it fails with "Not a directory".
  WriteFile(Path("plain"), "x");
  const struct {
    std::string path, reason;
  } cases[] = {
      {Path("missing/out.pdf"), "No such file or directory"},
      {Path("plain/out.pdf"), "Not a directory"},
  };
  for (const auto& c : cases) {
    try {
      WritePdfFile(pages, c.path);
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const EInOutError& error) {
      // The message is the quoted path, a full stop, a space and then the system's reason.
      EXPECT_EQ(std::string(error.what()), "Cannot create file \"" + c.path + "\". " + c.reason);
    }
  }
  EXPECT_EQ(Listing(), (std::set<std::string>{"plain"}));
}

TEST_F(PdfFile, AWriteFailingPartWayKeepsTheEarlierDocument) {
  const std::string file = Path("kept.pdf");
  TTestPages small;
  small.Add(Quarters(10, 10, {kRed, kGreen, kBlue, kYellow}));
  WritePdfFile(small, file);
  const std::string earlier = ReadFile(file);

  // Files may grow to 200 kB; the next document needs about 1.2 MB.
  TTestPages large;
  for (int i = 0; i < 4; ++i) large.Add(Quarters(300, 300, {kRed, kGreen, kBlue, kYellow}));
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Ignoring SIGXFSZ makes a write past the limit fail with "File too large" rather than end the
  // process.
  const auto savedHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  // Files may now grow to 200000 bytes, while four raw 300 x 300 pages come to 4 x 270000 bytes.
  limited.rlim_cur = 200000;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  std::string message;
  try {
    WritePdfFile(large, file);
  } catch (const EInOutError& error) {
    message = error.what();
  }
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, savedHandler);

  EXPECT_EQ(message, "Cannot create file \"" + file + "\". File too large");
  // The earlier document is still there, byte for byte, and the listing shows nothing else was
  // left behind.
  EXPECT_EQ(ReadFile(file), earlier);
  EXPECT_EQ(Listing(), (std::set<std::string>{"kept.pdf"}));
}

}  // namespace
}  // namespace quill
