// The album made from the command line: the options, the page steps, and the
// built program run as a process on generated pictures, its PDF checked by
// qpdf and rendered by pdftoppm.
#include "app/albummode.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <QImage>
#include <QStringList>

#include "app/commandline.h"
#include "easel/pxvectview.h"
#include "palettes/pxmultiview.h"
#include "pdftesting.h"

namespace quill {
namespace {

using namespace pdftesting;

// --- options -------------------------------------------------------------------

TCommandLine Parse(std::initializer_list<const char*> arguments) {
  QStringList list{QStringLiteral("quillmere")};
  for (const char* argument : arguments) list << QString::fromUtf8(argument);
  return ParseCommandLine(list);
}

TEST(AlbumOptions, PapersGivePagesInTenthsOfAMillimetreAndMediaInPoints) {
  const struct {
    const char* paper;
    bool landscape;
    int width, height, mediaWidth, mediaHeight;
  } cases[] = {
      {"a4", false, 2100, 2970, 595, 842},     {"A4", true, 2970, 2100, 842, 595},
      {"a5", false, 1480, 2100, 420, 595},     {"letter", false, 2159, 2794, 612, 792},
      {"legal", false, 2159, 3556, 612, 1008}, {"letter", true, 2794, 2159, 792, 612},
  };
  for (const auto& c : cases) {
    const TCommandLine command = c.landscape ? Parse({"--album", "x.pdf", "--paper", c.paper, "--landscape", "a.jpg"})
                                             : Parse({"--album", "x.pdf", "--paper", c.paper, "a.jpg"});
    ASSERT_EQ(command.mode, TCommandLine::clAlbum) << c.paper << ": " << command.error.toStdString();
    EXPECT_EQ(command.album.PageWidth(), c.width) << c.paper;
    EXPECT_EQ(command.album.PageHeight(), c.height) << c.paper;
    EXPECT_EQ(command.album.MediaWidth(), c.mediaWidth) << c.paper;
    EXPECT_EQ(command.album.MediaHeight(), c.mediaHeight) << c.paper;
  }
  // A4 portrait on white when nothing is said.
  const TCommandLine plain = Parse({"--album", "x.pdf", "a.jpg", "b.png"});
  EXPECT_EQ(plain.album.PageWidth(), 2100);
  EXPECT_EQ(plain.album.PageHeight(), 2970);
  EXPECT_EQ(plain.album.pageColor, clWhite);
  EXPECT_EQ(plain.album.pictures, (std::vector<std::string>{"a.jpg", "b.png"}));
  EXPECT_EQ(Parse({"--album=x.pdf", "--color", "#102030", "a.jpg"}).album.pageColor, RGBColor(0x10, 0x20, 0x30));
}

TEST(AlbumOptions, UsageErrorsAndModes) {
  const struct {
    std::initializer_list<const char*> arguments;
    TCommandLine::TMode mode;
  } cases[] = {
      {{"--album", "x.pdf"}, TCommandLine::clUsageError},              // no pictures
      {{"--album"}, TCommandLine::clUsageError},                       // no file name
      {{"--album", "x.xyz", "a.jpg"}, TCommandLine::clUsageError},     // no writer
      {{"--album", "noextension", "a.jpg"}, TCommandLine::clUsageError},
      {{"--album", "x.pdf", "--paper", "a3", "a.jpg"}, TCommandLine::clUsageError},
      {{"--album", "x.pdf", "--color", "nocolour", "a.jpg"}, TCommandLine::clUsageError},
      {{"--bogus", "--album", "x.pdf", "a.jpg"}, TCommandLine::clUsageError},
      {{"--landscape", "a.jpg"}, TCommandLine::clUsageError},          // belongs to --album
      {{"--album", "X.JPG", "a.jpg"}, TCommandLine::clAlbum},
      {{"--help"}, TCommandLine::clHelp},
      {{"-h"}, TCommandLine::clHelp},
      {{"--version"}, TCommandLine::clVersion},
      {{"a.jpg", "b.png"}, TCommandLine::clWindow},
      {{}, TCommandLine::clWindow},
  };
  for (const auto& c : cases) {
    QStringList list{QStringLiteral("quillmere")};
    for (const char* argument : c.arguments) list << QString::fromUtf8(argument);
    const TCommandLine command = ParseCommandLine(list);
    EXPECT_EQ(command.mode, c.mode) << list.join(QLatin1Char(' ')).toStdString();
    if (command.mode == TCommandLine::clUsageError) {
      EXPECT_FALSE(command.error.isEmpty());
    }
    EXPECT_EQ(IsCommandLineMode(list), c.mode != TCommandLine::clWindow)
        << list.join(QLatin1Char(' ')).toStdString();
  }
  EXPECT_EQ(Parse({"a.jpg", "b.png"}).files, (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.png")}));
  // Past "--" a name that looks like an option is a file.
  EXPECT_FALSE(IsCommandLineMode({QStringLiteral("quillmere"), QStringLiteral("--"), QStringLiteral("--album")}));
}

TEST(AlbumOptions, HelpAndManualPageListEveryOptionOfTheTable) {
  const QString help = HelpText(QStringLiteral("quillmere"));
  const QString manual = ManualPage();
  for (const TCommandOption& option : CommandOptions()) {
    EXPECT_TRUE(help.contains(QStringLiteral("--") + QLatin1String(option.name))) << option.name;
    EXPECT_TRUE(manual.contains(QStringLiteral("\\-\\-") + QLatin1String(option.name))) << option.name;
  }
  EXPECT_TRUE(manual.startsWith(QStringLiteral(".TH QUILLMERE 1")));
}

TEST(AlbumOptions, PageFilesAreNumberedBeforeTheExtension) {
  EXPECT_EQ(AlbumPageFileName("/out/card.png", 2), "/out/card_2.png");
  EXPECT_EQ(AlbumPageFileName("trip.JPG", 1), "trip_1.JPG");
  EXPECT_EQ(AlbumPageFileName("dir.v2/page.tif", 10), "dir.v2/page_10.tif");
}

// --- the page steps -----------------------------------------------------------------

struct TEaselPage {
  TPxVectView easel;
  TPxMultiView images;
  TEaselPage(int width, int height) { NewAlbumPage(easel, width, height, clWhite); }
  int Add(int pictureWidth, int pictureHeight) {
    TPxBitmap picture(pictureWidth, pictureHeight, pxpf24RGB);
    picture.Fill(clRed);
    const int entry = images.AddEntryFromBitmap(picture);
    const int h = AddImageToPage(easel, images, entry);
    images.CheckInBitmap(entry);
    return h;
  }
};

TEST(AlbumSteps, PictureIsPlacedFittedAndCentredByTheWindowsRules) {
  const struct {
    int pageWidth, pageHeight, pictureWidth, pictureHeight;
    int placedWidth, placedHeight, fittedWidth, fittedHeight, left, top;
  } cases[] = {
      {2100, 2970, 1600, 1200, 525, 394, 2101, 1577, 0, 696},
      {2100, 2970, 1200, 1600, 525, 700, 2101, 2801, 0, 84},
      {2970, 2100, 1200, 1600, 742, 989, 1576, 2101, 697, 0},
      {2100, 2970, 300, 500, 525, 875, 1782, 2971, 159, 0},
  };
  for (const auto& c : cases) {
    TEaselPage page(c.pageWidth, c.pageHeight);
    const int h = page.Add(c.pictureWidth, c.pictureHeight);
    ASSERT_GE(h, 0);
    EXPECT_EQ(page.easel.ObjLeft(h), 0);
    EXPECT_EQ(page.easel.ObjTop(h), 0);
    EXPECT_EQ(page.easel.ObjWidth(h), c.placedWidth) << c.pictureWidth << " x " << c.pictureHeight;
    EXPECT_EQ(page.easel.ObjHeight(h), c.placedHeight) << c.pictureWidth << " x " << c.pictureHeight;
    EXPECT_TRUE(page.easel.ObjAspectRatio(h));
    EXPECT_TRUE(page.easel.IsSelectedObject(h));
    FitObjectsToPage(page.easel);
    EXPECT_EQ(page.easel.ObjWidth(h), c.fittedWidth) << c.pictureWidth << " x " << c.pictureHeight;
    EXPECT_EQ(page.easel.ObjHeight(h), c.fittedHeight) << c.pictureWidth << " x " << c.pictureHeight;
    CentreObjectOnPage(page.easel, h);
    EXPECT_EQ(page.easel.ObjLeft(h), c.left);
    EXPECT_EQ(page.easel.ObjTop(h), c.top);
  }
}

TEST(AlbumSteps, AddingThePageFlattensNumbersAndEmptiesTheEasel) {
  TEaselPage page(40, 60);
  TPxMultiView pages;
  for (int n = 1; n <= 2; ++n) {
    const int h = page.Add(10, 10);
    FitObjectsToPage(page.easel);
    CentreObjectOnPage(page.easel, h);
    EXPECT_EQ(AddPageToPalette(page.easel, pages), n - 1);
    EXPECT_EQ(page.easel.ObjectsCount(), 0);
    NewAlbumPage(page.easel, 40, 60, clWhite);
  }
  ASSERT_EQ(pages.EntryCount(), 2);
  EXPECT_EQ(pages.TopCaption(1)->Caption(), "Page 2");
  EXPECT_EQ(pages.SelectedIndex(), 1);
  TPxBitmap flat;
  pages.CopyEntryBitmap(0, flat);
  ASSERT_EQ(flat.Width(), 40);
  ASSERT_EQ(flat.Height(), 60);
  // A 41 x 41 square centred at top 9: white above and below, red between.
  auto pixel = [&](int x, int y) { return reinterpret_cast<const TRGB*>(flat.Scanline(y))[x]; };
  EXPECT_EQ(pixel(20, 2).r, 255);
  EXPECT_EQ(pixel(20, 2).g, 255);
  EXPECT_EQ(pixel(20, 30).r, 255);
  EXPECT_LT(pixel(20, 30).g, 20);
  EXPECT_EQ(pixel(20, 57).g, 255);
}

// --- the program as a process -------------------------------------------------------

constexpr TRGB kLandscapeRed{30, 30, 220};
constexpr TRGB kPortraitGreen{40, 200, 40};
constexpr TRGB kTiffBlue{200, 40, 30};
constexpr TRGB kTiffYellow{20, 220, 230};

QImage Solid(int width, int height, TRGB colour) {
  QImage image(width, height, QImage::Format_RGB888);
  image.fill(QColor(colour.r, colour.g, colour.b));
  return image;
}

void WriteTiffPage(TIFF* tiff, int width, int height, TRGB colour, int page, int pages) {
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, height);
  TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
  TIFFSetField(tiff, TIFFTAG_PAGENUMBER, page, pages);
  std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
  for (int x = 0; x < width; ++x) {
    row[3 * x] = colour.r;
    row[3 * x + 1] = colour.g;
    row[3 * x + 2] = colour.b;
  }
  for (int y = 0; y < height; ++y) TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0);
  TIFFWriteDirectory(tiff);
}

class AlbumProgram : public ScratchFolder {
 protected:
  void SetUp() override {
    ScratchFolder::SetUp();
    ASSERT_TRUE(Solid(400, 300, kLandscapeRed).save(QString::fromStdString(Path("landscape.jpg")), "JPEG", 95));
    ASSERT_TRUE(Solid(300, 500, kPortraitGreen).save(QString::fromStdString(Path("portrait.png")), "PNG"));
    TIFF* tiff = TIFFOpen(Path("two pages.tif").c_str(), "w");
    ASSERT_NE(tiff, nullptr);
    WriteTiffPage(tiff, 200, 200, kTiffBlue, 0, 2);
    WriteTiffPage(tiff, 120, 360, kTiffYellow, 1, 2);
    TIFFClose(tiff);
    WriteFile(Path("notes.jpg"), "these are words, not a picture\n");
  }

  // Runs the program in the scratch folder; its standard error (and output)
  // goes to `output`.
  int Album(const std::string& arguments, std::string* output = nullptr) {
    std::string text;
    const int status = pdftesting::Run("cd " + Quote(folder_) + " && " + Quote(QUILLMERE) + " " + arguments, &text);
    if (output) *output = text;
    return status;
  }

  static std::string Inputs() { return "landscape.jpg portrait.png 'two pages.tif'"; }
};

bool Near(TRGB a, TRGB b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string Text(TRGB c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); }

// A picture object of `colour` at left, top, width x height on a white page
// of `image`: checked just inside and just outside each of its four sides.
void ExpectPlaced(const QImage& image, int left, int top, int width, int height, TRGB colour, const std::string& what) {
  auto at = [&](int x, int y) {
    const QRgb p = image.pixel(x, y);
    return TRGB{static_cast<uint8_t>(qBlue(p)), static_cast<uint8_t>(qGreen(p)), static_cast<uint8_t>(qRed(p))};
  };
  auto expect = [&](int x, int y, TRGB expected) {
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return;
    EXPECT_TRUE(Near(at(x, y), expected, 12)) << what << " at " << x << ", " << y << ": " << Text(at(x, y))
                                              << " expected " << Text(expected);
  };
  const int cx = left + width / 2, cy = top + height / 2, right = left + width - 1, bottom = top + height - 1;
  expect(cx, cy, colour);
  expect(left + 3, cy, colour);
  expect(right - 3, cy, colour);
  expect(cx, top + 3, colour);
  expect(cx, bottom - 3, colour);
  expect(left - 3, cy, kWhite);
  expect(right + 3, cy, kWhite);
  expect(cx, top - 3, kWhite);
  expect(cx, bottom + 3, kWhite);
}

TEST_F(AlbumProgram, ThreePicturesMakeAFourPagePdfOfCentredPictures) {
  std::string output;
  ASSERT_EQ(Album("--album holiday.pdf " + Inputs(), &output), 0) << output;
  EXPECT_NE(output.find("[3/3] two pages.tif: 2 pages"), std::string::npos) << output;
  const std::string pdf = Path("holiday.pdf");
  EXPECT_EQ(QpdfProblems(pdf), "");
  std::string pages;
  pdftesting::Run("qpdf --show-npages " + Quote(pdf), &pages);
  EXPECT_EQ(pages, "4\n");
  // The photographs are kept as JPEG in the document, every page of them.
  std::string filters;
  pdftesting::Run("qpdf --qdf --object-streams=disable " + Quote(pdf) + " - | grep -c /DCTDecode", &filters);
  EXPECT_EQ(filters, "4\n");
  // The page is drawn at 594 x 841 points in the top left of a 595 x 842
  // media box: positions scale by 594 / 2100; JPEG pictures keep a little
  // slack. Red 2101 x 1576 at top 697; green 1782 x 2971 at left 159; blue
  // 2101 x 2101 at top 434; yellow 990 x 2971 at left 555.
  const struct {
    TRGB colour;
    int x, y;       // inside the picture, in points
    int outX, outY; // on the white page beside it
  } expected[] = {
      {kLandscapeRed, 297, 420, 297, 160},
      {kPortraitGreen, 297, 420, 30, 420},
      {kTiffBlue, 297, 420, 297, 100},
      {kTiffYellow, 297, 420, 130, 420},
  };
  for (int page = 1; page <= 4; ++page) {
    const TRendered rendered = Render(pdf, page);
    ASSERT_EQ(rendered.width, 595) << page;
    ASSERT_EQ(rendered.height, 842) << page;
    const auto& e = expected[page - 1];
    EXPECT_TRUE(Near(rendered.At(e.x, e.y), e.colour, 12)) << "page " << page << ": " << Text(rendered.At(e.x, e.y));
    EXPECT_TRUE(Near(rendered.At(e.outX, e.outY), kWhite, 2)) << "page " << page;
  }
}

TEST_F(AlbumProgram, ImageFilesAreNumberedPagesOfTheEaselsSize) {
  std::string output;
  ASSERT_EQ(Album("--album out.png " + Inputs(), &output), 0) << output;
  EXPECT_EQ(Listing(), (std::set<std::string>{"landscape.jpg", "portrait.png", "two pages.tif", "notes.jpg",
                                               "out_1.png", "out_2.png", "out_3.png", "out_4.png"}));
  const struct {
    int left, top, width, height;
    TRGB colour;
  } placed[] = {
      {0, 697, 2101, 1576, kLandscapeRed},
      {159, 0, 1782, 2971, kPortraitGreen},
      {0, 434, 2101, 2101, kTiffBlue},
      {555, 0, 990, 2971, kTiffYellow},
  };
  for (int page = 1; page <= 4; ++page) {
    const QImage image(QString::fromStdString(Path("out_" + std::to_string(page) + ".png")));
    ASSERT_EQ(image.width(), 2100) << page;
    ASSERT_EQ(image.height(), 2970) << page;
    const auto& p = placed[page - 1];
    ExpectPlaced(image, p.left, p.top, p.width, p.height, p.colour, "page " + std::to_string(page));
  }
}

TEST_F(AlbumProgram, AFinelyStripedPictureReducedEightTimesComesOutFlatGrey) {
  // One-pixel black and white columns, 8 × 2101 of them, fitted to the
  // page's width: each page pixel covers eight stripes, which the low-pass
  // filter averages to mid grey (the nearest pixel gave pure black blocks).
  QImage stripes(8 * 2101, 80, QImage::Format_Grayscale8);
  for (int y = 0; y < stripes.height(); ++y)
    for (int x = 0; x < stripes.width(); ++x) stripes.scanLine(y)[x] = x % 2 != 0 ? 255 : 0;
  ASSERT_TRUE(stripes.save(QString::fromStdString(Path("stripes.png")), "PNG"));
  std::string output;
  ASSERT_EQ(Album("--album striped.png stripes.png", &output), 0) << output;
  const QImage page(QString::fromStdString(Path("striped_1.png")));
  ASSERT_EQ(page.width(), 2100);
  // The picture is 2101 × 10 pixels, centred: rows 1480 to 1489.
  int low = 255, high = 0;
  for (int y = 1482; y <= 1487; ++y)
    for (int x = 8; x < 2092; ++x) {
      low = std::min(low, qRed(page.pixel(x, y)));
      high = std::max(high, qRed(page.pixel(x, y)));
    }
  EXPECT_GE(low, 124);
  EXPECT_LE(high, 131);
}

TEST_F(AlbumProgram, PaperAndOrientationSetThePageAndTheMediaBox) {
  std::string output;
  ASSERT_EQ(Album("--paper letter --album letter.png portrait.png", &output), 0) << output;
  const QImage letter(QString::fromStdString(Path("letter_1.png")));
  EXPECT_EQ(letter.width(), 2159);
  EXPECT_EQ(letter.height(), 2794);

  ASSERT_EQ(Album("--album letter.pdf --paper=letter landscape.jpg", &output), 0) << output;
  const TRendered letterPage = Render(Path("letter.pdf"), 1);
  EXPECT_EQ(letterPage.width, 612);
  EXPECT_EQ(letterPage.height, 792);

  // Landscape A4: 2970 x 2100; the red picture fits the height, 2802 x 2101
  // at left 84, and the media box is landscape.
  ASSERT_EQ(Album("--album card.pdf --landscape --color '#00ff00' landscape.jpg", &output), 0) << output;
  EXPECT_EQ(QpdfProblems(Path("card.pdf")), "");
  const TRendered card = Render(Path("card.pdf"), 1);
  ASSERT_EQ(card.width, 842);
  ASSERT_EQ(card.height, 595);
  EXPECT_TRUE(Near(card.At(421, 297), kLandscapeRed, 12)) << Text(card.At(421, 297));
  EXPECT_TRUE(Near(card.At(10, 297), kGreen, 2)) << Text(card.At(10, 297));  // the page colour
}

TEST_F(AlbumProgram, UnreadableInputsAreNamedAndSkippedTheRestWritten) {
  std::string output;
  EXPECT_EQ(Album("--album out.pdf missing.jpg landscape.jpg notes.jpg . portrait.png", &output), 1);
  EXPECT_NE(output.find("missing.jpg: No such file or directory; skipped"), std::string::npos) << output;
  EXPECT_NE(output.find("notes.jpg: not a readable picture; skipped"), std::string::npos) << output;
  EXPECT_NE(output.find(".: Is a directory; skipped"), std::string::npos) << output;
  EXPECT_EQ(QpdfProblems(Path("out.pdf")), "");
  std::string pages;
  pdftesting::Run("qpdf --show-npages " + Quote(Path("out.pdf")), &pages);
  EXPECT_EQ(pages, "2\n");
}

TEST_F(AlbumProgram, UsageErrorsExitWithTwoAndWriteNothing) {
  for (const char* arguments : {"--album out.pdf", "--album out.xyz landscape.jpg", "--bogus --album out.pdf landscape.jpg",
                                "--album out.pdf --paper a0 landscape.jpg"}) {
    std::string output;
    EXPECT_EQ(Album(arguments, &output), 2) << arguments;
    EXPECT_NE(output.find("--help"), std::string::npos) << arguments << ": " << output;
  }
  EXPECT_EQ(Listing().size(), 4u);
  std::string help;
  EXPECT_EQ(Album("--help", &help), 0);
  EXPECT_NE(help.find("--album FILE"), std::string::npos) << help;
  EXPECT_EQ(Album("--version", &help), 0);
  EXPECT_EQ(help, "Quillmere " QUILL_VERSION "\n");
}

TEST_F(AlbumProgram, AFailedAlbumLeavesExistingOutputsAsTheyWere) {
  WriteFile(Path("old.pdf"), "the album of last year");
  WriteFile(Path("old_1.png"), "the page of last year");
  std::string output;
  EXPECT_EQ(Album("--album old.pdf notes.jpg", &output), 1) << output;
  EXPECT_NE(output.find("no page was made"), std::string::npos) << output;
  EXPECT_EQ(Album("--album old.png notes.jpg missing.png", &output), 1) << output;
  EXPECT_EQ(ReadFile(Path("old.pdf")), "the album of last year");
  EXPECT_EQ(ReadFile(Path("old_1.png")), "the page of last year");
  // An output that cannot be written is known before any picture is read.
  EXPECT_EQ(Album("--album nofolder/album.pdf landscape.jpg", &output), 3) << output;
  EXPECT_NE(output.find("Cannot create file \"nofolder/album.pdf\""), std::string::npos) << output;
  EXPECT_EQ(Listing(), (std::set<std::string>{"landscape.jpg", "portrait.png", "two pages.tif", "notes.jpg", "old.pdf",
                                               "old_1.png"}));
}

}  // namespace
}  // namespace quill
