// The album made from the command line: the options, the page steps, and the
// built program run as a process on generated pictures, its PDF checked by
// qpdf and rendered by pdftoppm.
#include "app/albummode.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>

#include <QImage>
#include <filesystem>
#include <QStringList>

#include "album/document.h"
#include "album/pagerender.h"
#include "app/commandline.h"
#include "easel/pxvectview.h"
#include "output/pximagewriter.h"
#include "imageformats/imageio.h"
#include "palettes/pxmultiio.h"
#include "palettes/pxmultiview.h"
#include "system/stagedfiles.h"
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
    EXPECT_EQ(PagePoints(command.album.PageWidth()), c.mediaWidth) << c.paper;
    EXPECT_EQ(PagePoints(command.album.PageHeight()), c.mediaHeight) << c.paper;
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
      {{"--album", "x.pdf", "trip.quillmere", "home.quillmere"}, TCommandLine::clAlbum},
      // Albums and pictures are not mixed.
      {{"--album", "x.pdf", "trip.quillmere", "a.jpg"}, TCommandLine::clUsageError},
      {{"--album", "x.pdf", "a.jpg", "trip.quillmere"}, TCommandLine::clUsageError},
      {{"trip.quillmere"}, TCommandLine::clWindow},
      // An album's pages keep their own paper.
      {{"--album", "x.pdf", "--landscape", "trip.quillmere"}, TCommandLine::clUsageError},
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
  EXPECT_EQ(Parse({"a.jpg", "b.png"}).files, (std::vector<std::string>{"a.jpg", "b.png"}));
  // Nor in the window's files.
  EXPECT_EQ(Parse({"a.jpg", "trip.quillmere"}).mode, TCommandLine::clUsageError);
  EXPECT_TRUE(Parse({"--album", "x.pdf", "trip.quillmere"}).album.fromDocuments);
  EXPECT_FALSE(Parse({"--album", "x.pdf", "a.jpg"}).album.fromDocuments);
  // Past "--" a name that looks like an option is a file.
  EXPECT_FALSE(IsCommandLineMode({QStringLiteral("quillmere"), QStringLiteral("--"), QStringLiteral("--album")}));
}

// File names are the bytes given, also those that are not UTF-8: two names
// that read alike as text stay two names.
TEST(AlbumOptions, FileNamesAreTakenAsTheirBytes) {
  const auto parse = [](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "quillmere");
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    return ParseCommandLine(TArguments::FromArgv(static_cast<int>(argv.size()), argv.data()));
  };
  const TCommandLine album = parse({"--album", "out\xff.pdf", "caf\xe9.jpg", "--color=red", "caf\xe8.jpg"});
  ASSERT_EQ(album.mode, TCommandLine::clAlbum) << album.error.toStdString();
  EXPECT_EQ(album.album.output, "out\xff.pdf");
  EXPECT_EQ(album.album.pictures, (std::vector<std::string>{"caf\xe9.jpg", "caf\xe8.jpg"}));
  EXPECT_EQ(parse({"--album=\xe9.png", "a.jpg"}).album.output, "\xe9.png");

  const TCommandLine window = parse({"--fresh", "\xe9t\xe9.png", "--", "--album", "-x.png"});
  ASSERT_EQ(window.mode, TCommandLine::clWindow) << window.error.toStdString();
  EXPECT_EQ(window.files, (std::vector<std::string>{"\xe9t\xe9.png", "--album", "-x.png"}));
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
  EXPECT_EQ(NumberedFileName("/out/card.png", 2), "/out/card_2.png");
  EXPECT_EQ(NumberedFileName("trip.JPG", 1), "trip_1.JPG");
  EXPECT_EQ(NumberedFileName("dir.v2/page.tif", 10), "dir.v2/page_10.tif");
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
    EXPECT_EQ(images.EntryCount(), 0);  // the picture left the palette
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
    // 254 pixels per inch, the page's own: 10000 per metre.
    EXPECT_EQ(image.dotsPerMeterX(), 10000) << page;
    EXPECT_EQ(image.dotsPerMeterY(), 10000) << page;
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
  // The page image is 841 x 594 points of the 842 x 595 media box: the point
  // left on the right and at the bottom has the page colour, not white. The
  // content stream paints the media box first; seen at four pixels a point,
  // the last pixels of the sheet are green.
  EXPECT_EQ(QpdfStreamData(Path("card.pdf"), 4).substr(0, 28), "0 1 0 rg\n0 0 842 595 re\nf\nq\n");
  std::string corner;
  ASSERT_EQ(pdftesting::Run("pdftoppm -r 288 -x 3360 -y 2372 -W 8 -H 8 -singlefile " + Quote(Path("card.pdf")) + " " +
                                Quote(Path("corner"))),
            0);
  const QImage edge(QString::fromStdString(Path("corner.ppm")));
  ASSERT_EQ(edge.size(), QSize(8, 8));
  for (const QPoint& p : {QPoint(7, 0), QPoint(0, 7), QPoint(7, 7)})
    EXPECT_EQ(edge.pixel(p), qRgb(0, 255, 0)) << p.x() << ", " << p.y();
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

TEST_F(AlbumProgram, ANamedPipeIsNamedAndSkippedWithoutWaitingForAWriter) {
  ASSERT_EQ(::mkfifo(Path("pipe.jpg").c_str(), 0600), 0);
  std::string output;
  // A program that waited on the pipe would be stopped by `timeout` (124).
  const int status = pdftesting::Run("cd " + Quote(folder_) + " && timeout 60 " + Quote(QUILLMERE) +
                                         " --album out.pdf pipe.jpg landscape.jpg",
                                     &output);
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find("pipe.jpg: a named pipe, not a picture file; skipped"), std::string::npos) << output;
  std::string pages;
  pdftesting::Run("qpdf --show-npages " + Quote(Path("out.pdf")), &pages);
  EXPECT_EQ(pages, "1\n");
}

// Pages wait in a temporary file until the album is written. With room
// there for two A4 pages (18.7 MB each) the file of five pages gives two,
// written and named as such, not called skipped; the next file has no room
// left at all and is skipped. The small folder is a memory file system of
// 48 MB in a mount namespace of the album's own.
TEST_F(AlbumProgram, PagesThatFindNoRoomInTheTemporaryFolderAreCountedNotSkipped) {
  TIFF* tiff = TIFFOpen(Path("five.tif").c_str(), "w");
  ASSERT_NE(tiff, nullptr);
  for (int page = 0; page < 5; ++page) WriteTiffPage(tiff, 40, 30, kTiffBlue, page, 5);
  TIFFClose(tiff);
  std::filesystem::create_directory(Path("small"));
  const std::string inSmallFolder = "cd " + Quote(folder_) +
                                    " && unshare --user --map-root-user --mount sh -c "
                                    "'mount -t tmpfs -o size=48m quill small && TMPDIR=\"$PWD/small\" exec \"$@\"' sh ";
  if (pdftesting::Run(inSmallFolder + "true") != 0) GTEST_SKIP() << "no mount namespace to be had here";
  std::string output;
  const int status = pdftesting::Run(inSmallFolder + Quote(QUILLMERE) + " --album out.pdf five.tif landscape.jpg", &output);
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find("five.tif: only 2 of its 5 frames made pages; the temporary folder has no room for more"),
            std::string::npos)
      << output;
  EXPECT_EQ(output.find("five.tif: not"), std::string::npos) << output;
  EXPECT_NE(output.find("landscape.jpg: the temporary folder has no room for more; skipped"), std::string::npos)
      << output;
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

// --- pictures made on every core ------------------------------------------------------

// A picture with detail everywhere, so that any change in how it is reduced
// shows in the page's bytes.
QImage Patterned(int width, int height) {
  QImage image(width, height, QImage::Format_RGB888);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, qRgb((x * 7 + y * 3) % 256, (x * y / 5) % 256, (x ^ y) % 256));
  return image;
}

// The album one picture after another with the window's page steps on one
// palette and one easel: every frame of `pictures` (all readable) on a page
// of its own, written as one PDF or as numbered image files.
void WriteAlbumStepByStep(const TAlbumSettings& settings, const std::vector<std::string>& pictures,
                          const std::string& output) {
  TPxMultiView images;
  TPxMultiView pages;
  ConfigureAlbumPalette(images);
  ConfigureAlbumPalette(pages);
  pages.MultiIO().SetPdfPageFill(settings.pageColor);
  TPxVectView easel;
  easel.SetObjAntialias(true);
  easel.SetBitmapResampleFilter(rfSmooth);
  for (const std::string& name : pictures) {
    images.MultiIO().InsertFromFile(name);
    while (images.EntryCount() > 0) {
      NewAlbumPage(easel, settings.PageWidth(), settings.PageHeight(), settings.pageColor);
      const int h = AddImageToPage(easel, images, 0);
      ASSERT_GE(h, 0) << name;
      FitObjectsToPage(easel);
      CentreObjectOnPage(easel, h);
      TIOParamsVals* params = pages.MultiIO().EntryParams(AddPageToPalette(easel, pages));
      params->PdfImageCompression = TPdfCompression::PdfJpeg;
      params->JpegQuality = 90;
    }
  }
  if (ImageFileExtension(output) == ".pdf") {
    pages.MultiIO().WritePdfFile(output);
    return;
  }
  for (int i = 0; i < pages.EntryCount(); ++i) {
    TPxBitmap page;
    pages.CopyEntryBitmap(i, page);
    WriteImageFile(page, *pages.MultiIO().EntryParams(i), NumberedFileName(output, i + 1));
  }
}

// The document's bytes with its creation time (to the second) blanked.
std::string WithoutCreationDate(std::string pdf) {
  const size_t at = pdf.find("/CreationDate (D:");
  if (at != std::string::npos) pdf.replace(at + 17, 14, 14, '0');
  return pdf;
}

// The pictures of an album are made into pages several at once, yet the
// album is the one a single thread makes picture after picture: the same
// pages to the byte in the same order, and the same messages in the same
// order, a file that cannot be opened and one that cannot be read among
// them.
TEST_F(AlbumProgram, PicturesMadeSeveralAtOnceGiveTheAlbumOfOneAfterAnother) {
  ASSERT_TRUE(Patterned(900, 600).save(QString::fromStdString(Path("wide.jpg")), "JPEG", 90));
  ASSERT_TRUE(Patterned(350, 520).save(QString::fromStdString(Path("tall.png")), "PNG"));
  TAlbumSettings settings;
  settings.paper = QPageSize(QPageSize::A5);
  settings.pageColor = RGBColor(0xF0, 0xE8, 0xD8);
  settings.pictures = {Path("wide.jpg"), Path("missing.jpg"), Path("two pages.tif"), Path("notes.jpg"),
                       Path("tall.png"), Path("landscape.jpg")};
  const std::vector<std::string> readable = {Path("wide.jpg"), Path("two pages.tif"), Path("tall.png"),
                                             Path("landscape.jpg")};
  const std::string expectedMessages =
      "[1/6] " + Path("wide.jpg") + ": 1 page\n" +                                        //
      "quillmere: " + Path("missing.jpg") + ": No such file or directory; skipped\n" +    //
      "[3/6] " + Path("two pages.tif") + ": 2 pages\n" +                                  //
      "quillmere: " + Path("notes.jpg") + ": not a readable picture; skipped\n" +        //
      "[5/6] " + Path("tall.png") + ": 1 page\n" +                                        //
      "[6/6] " + Path("landscape.jpg") + ": 1 page\n";
  for (const char* kind : {"pdf", "bmp"}) {
    const std::string reference = Path(std::string("reference.") + kind);
    WriteAlbumStepByStep(settings, readable, reference);
    for (const int cores : {1, 3}) {
      settings.output = Path("album" + std::to_string(cores) + "." + kind);
      char* text = nullptr;
      size_t size = 0;
      FILE* stream = ::open_memstream(&text, &size);
      ASSERT_NE(stream, nullptr);
      TAlbumProgress progress(stream, "quillmere", false);
      EXPECT_EQ(MakeAlbum(settings, progress, cores), kExitSkipped);
      std::fclose(stream);
      const std::string messages(text, size);
      std::free(text);
      const std::string what = std::string(kind) + " on " + std::to_string(cores) + " cores";
      EXPECT_EQ(messages, expectedMessages + "Writing 5 pages to " + settings.output + "\n") << what;
      if (std::string(kind) == "pdf") {
        EXPECT_EQ(WithoutCreationDate(ReadFile(settings.output)), WithoutCreationDate(ReadFile(reference))) << what;
        continue;
      }
      for (int page = 1; page <= 5; ++page)
        EXPECT_EQ(ReadFile(NumberedFileName(settings.output, page)), ReadFile(NumberedFileName(reference, page)))
            << what << ", page " << page;
      EXPECT_FALSE(std::filesystem::exists(NumberedFileName(settings.output, 6))) << what;
    }
  }
}

// --- interrupted albums ------------------------------------------------------------------

// The album program started in the background, in the scratch folder.
class AlbumProcess : public AlbumProgram {
 protected:
  void TearDown() override {
    if (child_ > 0) {
      ::kill(child_, SIGKILL);
      ::waitpid(child_, nullptr, 0);
    }
    AlbumProgram::TearDown();
  }

  void Start(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv{QUILLMERE};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> pointers;
    for (std::string& argument : argv) pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder_.c_str());
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ASSERT_EQ(posix_spawn(&child_, QUILLMERE, &actions, nullptr, pointers.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
  }

  // Waits until the album has staged a file beside its output; with an
  // `extension`, a staged page of that extension (the album's first staged
  // file, the probe that the output can be written, has none and is gone
  // at once).
  bool WaitForStagedFile(const std::string& extension = "") const {
    for (int i = 0; i < 120000; ++i) {
      for (const std::string& name : Listing())
        if (platform::IsStagedFileName(name) && name.ends_with(extension)) return true;
      ::usleep(1000);
    }
    return false;
  }

  // The album's exit: its status, or -signal when a signal ended it.
  int Wait() {
    int status = 0;
    ::waitpid(child_, &status, 0);
    child_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  }

  void Signal(int signal) const { ::kill(child_, signal); }

  // Six pictures, so that the pages take a while to write.
  static std::vector<std::string> ManyInputs() {
    return {"landscape.jpg", "portrait.png", "two pages.tif", "landscape.jpg", "portrait.png", "two pages.tif"};
  }

  pid_t child_ = -1;
};

// Ctrl-C, SIGTERM or SIGHUP while the album is written leaves the folder as
// it was, earlier outputs of the same names included, and the exit status
// says which signal it was.
TEST_F(AlbumProcess, AnInterruptedAlbumLeavesItsFolderAsItWas) {
  WriteFile(Path("old_1.bmp"), "the page of last year");
  WriteFile(Path("old.pdf"), "the album of last year");
  const std::set<std::string> before = Listing();
  const struct {
    int signal;
    const char* output;
  } cases[] = {{SIGINT, "old.bmp"}, {SIGTERM, "old.pdf"}, {SIGHUP, "old.bmp"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signal);
    std::vector<std::string> arguments{"--album", c.output};
    for (const std::string& input : ManyInputs()) arguments.push_back(input);
    Start(arguments);
    ASSERT_TRUE(WaitForStagedFile());
    Signal(c.signal);
    EXPECT_EQ(Wait(), 128 + c.signal);
    EXPECT_EQ(Listing(), before);
  }
  EXPECT_EQ(ReadFile(Path("old_1.bmp")), "the page of last year");
  EXPECT_EQ(ReadFile(Path("old.pdf")), "the album of last year");
}

// Killed outright, the album cleans up nothing; the next album written into
// the folder removes what it left, and nothing else.
TEST_F(AlbumProcess, TheNextAlbumRemovesWhatAKilledOneLeft) {
  const std::set<std::string> before = Listing();
  std::vector<std::string> arguments{"--album", "killed.bmp"};
  for (const std::string& input : ManyInputs()) arguments.push_back(input);
  Start(arguments);
  ASSERT_TRUE(WaitForStagedFile(".bmp"));
  Signal(SIGKILL);
  EXPECT_EQ(Wait(), -SIGKILL);
  EXPECT_NE(Listing(), before);

  std::string output;
  ASSERT_EQ(Album("--album next.pdf portrait.png", &output), 0) << output;
  std::set<std::string> expected = before;
  expected.insert("next.pdf");
  EXPECT_EQ(Listing(), expected);
}

// A picture whose name is not UTF-8 is read by its bytes.
TEST_F(AlbumProgram, APictureNamedInAnotherEncodingIsRead) {
  const std::string name = "caf\xe9.png";
  ASSERT_EQ(::rename(Path("portrait.png").c_str(), Path(name).c_str()), 0);
  std::string output;
  ASSERT_EQ(Album("--album caf\xe9.pdf " + Quote(name), &output), 0) << output;
  EXPECT_EQ(QpdfProblems(Path("caf\xe9.pdf")), "");
  ::rename(Path(name).c_str(), Path("portrait.png").c_str());
  ::unlink(Path("caf\xe9.pdf").c_str());
}

// A file-size limit is a write that fails, like a full disk: the album ends
// with status 3 and a message, and leaves nothing behind. (The pages wait in
// a temporary store at least as large as one page file, so that is where a
// limit smaller than a page is met first.)
TEST_F(AlbumProgram, AFileSizeLimitIsReportedAndLeavesNothing) {
  const std::set<std::string> before = Listing();
  std::string output;
  EXPECT_EQ(pdftesting::Run("cd " + Quote(folder_) + " && ulimit -f 200 && exec " + Quote(QUILLMERE) +
                                " --album big.bmp portrait.png",
                            &output),
            3)
      << output;
  EXPECT_NE(output.find("File too large"), std::string::npos) << output;
  EXPECT_EQ(Listing(), before);
}

// An output that is a folder is refused before any picture is read.
TEST_F(AlbumProgram, AFolderAsTheOutputIsRefusedBeforeReading) {
  ASSERT_EQ(::mkdir(Path("album.pdf").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(Path("card_1.png").c_str(), 0700), 0);
  const std::set<std::string> before = Listing();
  for (const char* output : {"album.pdf", "card.png"}) {
    SCOPED_TRACE(output);
    std::string text;
    EXPECT_EQ(Album(std::string("--album ") + output + " " + Inputs(), &text), 3) << text;
    EXPECT_NE(text.find("Is a directory"), std::string::npos) << text;
    EXPECT_EQ(text.find("landscape.jpg"), std::string::npos) << text;  // no picture was read
    EXPECT_EQ(Listing(), before);
  }
  ::rmdir(Path("album.pdf").c_str());
  ::rmdir(Path("card_1.png").c_str());
}


// --- the pages of album documents ---------------------------------------------------------

// An album document written here as the window writes one: an A5 portrait
// page of a red box and a picture, an A4 landscape page of blue with a
// text, and a page kept flattened only (from before pages kept their
// objects, its paper not yet described).
class DocumentAlbum : public AlbumProgram {
 protected:
  static TWorkPaper Paper(int width, int height, bool landscape) {
    TWorkPaper paper;
    paper.Millimetres = {width / 100.0, height / 100.0};
    paper.Landscape = landscape;
    paper.PageWidth = width;
    paper.PageHeight = height;
    return paper;
  }

  void WriteDocument(const std::string& name) {
    TPxBitmap photo(120, 80, pxpf24RGB);
    photo.Fill(RGBColor(kLandscapeRed.r, kLandscapeRed.g, kLandscapeRed.b));
    pictures = {std::make_shared<const TPxBitmap>(photo)};

    TWorkPageSource portrait;
    portrait.Paper = Paper(14800, 21000, false);
    portrait.Antialias = true;
    TPxVObject box;
    box.Kind = pxvkBox;
    box.Frame = {100, 100, 700, 500};
    box.BrushColor = clRed;
    box.BrushStyle = bsSolid;
    TPxVObject picture;
    picture.Kind = pxvkPicture;
    picture.Frame = {300, 900, 1200, 1500};
    picture.Picture = 0;
    portrait.Objects = {box, picture};
    TWorkPageSource landscape;
    landscape.Paper = Paper(29700, 21000, true);
    landscape.PageColor = clBlue;
    landscape.Antialias = false;
    TPxVObject text;
    text.Kind = pxvkText;
    text.Frame = {200, 200, 1400, 600};
    text.Text = "Trip";
    landscape.Objects = {text};

    TWork work;
    work.Paper = Paper(21000, 29700, false);
    TKeptSnapshot snapshot;
    for (const TWorkPageSource& source : {portrait, landscape}) {
      const TPxBitmap page = RenderPageSource(source, pictures);
      TWorkEntry entry;
      entry.Width = page.Width();
      entry.Height = page.Height();
      DescribePaperPage(entry.Params, page.Width(), page.Height());
      entry.Source = source;
      work.Pages.Entries.push_back(entry);
      pages.push_back(page);
    }
    TPxBitmap flattened(800, 600, pxpf24RGB);
    flattened.Fill(clLime);
    TWorkEntry old;
    old.Width = 800;
    old.Height = 600;
    work.Pages.Entries.push_back(old);
    pages.push_back(flattened);

    snapshot.Work = work;
    snapshot.Work.Easel.Pictures = {""};
    for (int i = 0; i < 3; ++i)
      snapshot.Images.push_back(TKeptImage{TKeptImage::krEntry, 1, static_cast<uint64_t>(i), i, nullptr, nullptr});
    snapshot.Images.push_back(TKeptImage{TKeptImage::krPicture, 0, 0, 0, pictures[0], nullptr});
    WriteAlbumDocument(Path(name), snapshot,
                       [this](int, uint64_t serial, TPxBitmap& bitmap) {
                         bitmap.Assign(pages.at(serial));
                         return true;
                       },
                       {});
  }

  // An album of no pages, its paper A4 landscape in `colour`.
  void WriteEmptyDocument(const std::string& name, TColor colour) {
    TKeptSnapshot snapshot;
    snapshot.Work.Paper = Paper(29700, 21000, true);
    snapshot.Work.PageColor = colour;
    WriteAlbumDocument(Path(name), snapshot, [](int, uint64_t, TPxBitmap&) { return false; }, {});
  }

  // The PNG file `name` of the scratch folder, read.
  QImage Png(const std::string& name) const { return QImage(QString::fromStdString(Path(name))); }

  std::vector<std::shared_ptr<const TPxBitmap>> pictures;
  std::vector<TPxBitmap> pages;  // as the window flattened them
};

bool Near(QRgb pixel, TRGB colour, int tolerance) {
  return Near(TRGB{static_cast<uint8_t>(qBlue(pixel)), static_cast<uint8_t>(qGreen(pixel)), static_cast<uint8_t>(qRed(pixel))},
              colour, tolerance);
}

// The first page, an A5 portrait page of 1480 × 2100 page pixels, its red
// box at 100-700 × 100-500: up to 256 pixels from the album's own thumbnail
// (180 × 256), above that drawn from its objects, never enlarged.
TEST_F(DocumentAlbum, TheThumbnailIsTheFirstPageAtMostTheSizeAsked) {
  WriteDocument("trip.quillmere");
  const struct {
    const char* size;
    int width, height;
  } cases[] = {{"128", 90, 128}, {"256", 180, 256}, {"1024", 722, 1024}, {"4096", 1480, 2100}, {"1", 1, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    std::string output;
    ASSERT_EQ(Album(std::string("--thumbnail trip.quillmere small.png ") + c.size, &output), 0) << output;
    const QImage thumbnail = Png("small.png");
    EXPECT_EQ(thumbnail.width(), c.width);
    EXPECT_EQ(thumbnail.height(), c.height);
    if (c.width < 90) continue;
    const double scale = static_cast<double>(c.width) / 1480;
    const auto at = [&](int x, int y) {
      return thumbnail.pixel(static_cast<int>(x * scale), static_cast<int>(y * scale));
    };
    EXPECT_TRUE(Near(at(400, 300), TRGB{0, 0, 255}, 12)) << std::hex << at(400, 300);  // the box
    EXPECT_TRUE(Near(at(1000, 300), kWhite, 12)) << std::hex << at(1000, 300);         // the page
  }
  // No pages: a blank page of the album's paper and colour.
  WriteEmptyDocument("empty.quillmere", clBlue);
  std::string output;
  ASSERT_EQ(Album("--thumbnail empty.quillmere empty.png 256", &output), 0) << output;
  const QImage blank = Png("empty.png");
  EXPECT_EQ(blank.size(), QSize(256, 181));
  EXPECT_EQ(blank.pixel(128, 90), qRgb(0, 0, 255));
}

TEST_F(DocumentAlbum, AThumbnailOfWhatIsNoAlbumIsRefusedWithAMessage) {
  WriteFile(Path("broken.quillmere"), "PK\x03\x04 not really");
  const struct {
    const char* arguments;
    int status;
    const char* message;
  } cases[] = {
      {"--thumbnail landscape.jpg t.png 128", 1, "landscape.jpg: it is not an album"},
      {"--thumbnail broken.quillmere t.png 128", 1, "broken.quillmere: it is not an album"},
      {"--thumbnail missing.quillmere t.png 128", 1, "missing.quillmere: the file cannot be read"},
      {"--thumbnail trip.quillmere nofolder/t.png 128", 3, "nofolder/t.png"},
      {"--thumbnail trip.quillmere t.png", 2, "--thumbnail needs an album, a PNG file and a size"},
      {"--thumbnail trip.quillmere t.png 0", 2, "not a number of pixels from 1 to 4096"},
      {"--thumbnail trip.quillmere t.png 4097", 2, "not a number of pixels from 1 to 4096"},
      {"--thumbnail trip.quillmere t.png big", 2, "not a number of pixels from 1 to 4096"},
      {"--thumbnail trip.quillmere t.png 128 more.png", 2, "--thumbnail needs"},
      {"--album x.pdf --thumbnail trip.quillmere t.png 128", 2, "--album cannot be given with --thumbnail"},
  };
  WriteDocument("trip.quillmere");
  for (const auto& c : cases) {
    std::string output;
    EXPECT_EQ(Album(c.arguments, &output), c.status) << c.arguments << ": " << output;
    EXPECT_NE(output.find(c.message), std::string::npos) << c.arguments << ": " << output;
    EXPECT_FALSE(std::filesystem::exists(Path("t.png"))) << c.arguments;
  }
}

// The desktop's view: installed into a prefix, the MIME database knows an
// album by its name and by its first bytes, and the thumbnailer's own
// command line writes the first page as a PNG.
TEST_F(DocumentAlbum, TheDesktopKnowsAlbumsAndTheirThumbnailer) {
  const std::string prefix = Path("prefix");
  std::string output;
  ASSERT_EQ(pdftesting::Run("cmake --install " + Quote(QUILL_BUILD_DIR) + " --prefix " + Quote(prefix), &output), 0)
      << output;
  ASSERT_EQ(pdftesting::Run("update-mime-database " + Quote(prefix + "/share/mime"), &output), 0) << output;
  WriteDocument("trip.quillmere");
  std::filesystem::copy_file(Path("trip.quillmere"), Path("trip"));
  const std::string desktop = "XDG_DATA_DIRS=" + Quote(prefix + "/share:/usr/share") + " ";
  for (const char* file : {"trip.quillmere", "trip"}) {
    ASSERT_EQ(pdftesting::Run(desktop + "xdg-mime query filetype " + Quote(Path(file)), &output), 0) << output;
    EXPECT_EQ(output, "application/x-quillmere-album\n") << file;
  }
  // A ZIP file of another kind is not taken for an album.
  ASSERT_EQ(pdftesting::Run("cd " + Quote(folder_) +
                                " && python3 -c \"import zipfile; zipfile.ZipFile('other.zip', 'w').write('landscape.jpg')\""),
            0);
  pdftesting::Run(desktop + "xdg-mime query filetype " + Quote(Path("other.zip")), &output);
  EXPECT_EQ(output, "application/zip\n");

  // The thumbnailer's Exec line with the file manager's %i, %o and %s.
  const std::string entry = ReadFile(prefix + "/share/thumbnailers/quillmere.thumbnailer");
  EXPECT_NE(entry.find("MimeType=application/x-quillmere-album;"), std::string::npos) << entry;
  const size_t exec = entry.find("\nExec=");
  ASSERT_NE(exec, std::string::npos) << entry;
  std::string command = entry.substr(exec + 6, entry.find('\n', exec + 1) - exec - 6);
  const auto replace = [&command](const std::string& code, const std::string& value) {
    const size_t at = command.find(code);
    ASSERT_NE(at, std::string::npos) << command;
    command.replace(at, code.size(), value);
  };
  replace("%i", Quote(Path("trip.quillmere")));
  replace("%o", Quote(Path("shown.png")));
  replace("%s", "128");
  ASSERT_EQ(pdftesting::Run("PATH=" + Quote(prefix + "/bin") + ":\"$PATH\" " + command, &output), 0) << output;
  const QImage shown = Png("shown.png");
  EXPECT_EQ(shown.size(), QSize(90, 128));

  // The desktop entry opens albums, and is still valid.
  std::string entries;
  pdftesting::Run("ls " + Quote(prefix + "/share/applications"), &entries);
  const std::string desktopEntry = prefix + "/share/applications/" + entries.substr(0, entries.find('\n'));
  EXPECT_NE(ReadFile(desktopEntry).find("MimeType=application/x-quillmere-album;"), std::string::npos);
  EXPECT_EQ(pdftesting::Run("desktop-file-validate " + Quote(desktopEntry), &output), 0) << output;
}

TEST_F(DocumentAlbum, APdfHoldsEveryPageOnItsOwnPaperAndOrientation) {
  WriteDocument("trip.quillmere");
  std::string output;
  ASSERT_EQ(Album("--album trip.pdf trip.quillmere", &output), 0) << output;
  EXPECT_NE(output.find("trip.quillmere: 3 pages"), std::string::npos) << output;
  const std::string pdf = Path("trip.pdf");
  EXPECT_EQ(QpdfProblems(pdf), "");
  std::string count;
  pdftesting::Run("qpdf --show-npages " + Quote(pdf), &count);
  EXPECT_EQ(count, "3\n");
  // A5 portrait 1480 x 2100 page pixels: 420 x 595 points; A4 landscape
  // 2970 x 2100: 842 x 595; the old page, 800 x 600 at 254 pixels an inch:
  // 227 x 170.
  const struct {
    int width, height;
    int x, y;  // a point of the page's own colour
    TRGB colour;
  } expected[] = {{420, 595, 300, 50, kWhite}, {842, 595, 800, 500, TRGB{255, 0, 0}}, {227, 170, 100, 100, TRGB{0, 255, 0}}};
  for (int page = 1; page <= 3; ++page) {
    const TRendered rendered = Render(pdf, page);
    const auto& e = expected[page - 1];
    EXPECT_EQ(rendered.width, e.width) << page;
    EXPECT_EQ(rendered.height, e.height) << page;
    EXPECT_TRUE(Near(rendered.At(e.x, e.y), e.colour, 12)) << "page " << page << ": " << Text(rendered.At(e.x, e.y));
  }
  // The red box and the picture of the first page.
  const TRendered first = Render(pdf, 1);
  EXPECT_TRUE(Near(first.At(110, 85), TRGB{0, 0, 255}, 12)) << Text(first.At(110, 85));
  EXPECT_TRUE(Near(first.At(210, 340), kLandscapeRed, 12)) << Text(first.At(210, 340));
}

TEST_F(DocumentAlbum, ImageFilesAreThePagesAsTheWindowFlattenedThem) {
  WriteDocument("trip.quillmere");
  WriteDocument("home.quillmere");
  std::string output;
  ASSERT_EQ(Album("--album out.png trip.quillmere home.quillmere", &output), 0) << output;
  for (int n = 1; n <= 6; ++n) {
    TPxImageIO reader;
    ASSERT_TRUE(reader.LoadFromFile(Path("out_" + std::to_string(n) + ".png"))) << n;
    const TPxBitmap& page = pages[static_cast<size_t>((n - 1) % 3)];
    EXPECT_EQ(RgbBytes(reader.Bitmap()), RgbBytes(page)) << "page " << n;
  }
  EXPECT_FALSE(std::filesystem::exists(Path("out_7.png")));
}

TEST_F(DocumentAlbum, AlbumsMixedWithPicturesAreRefusedAndADamagedAlbumIsSkipped) {
  WriteDocument("trip.quillmere");
  const std::set<std::string> before = Listing();
  for (const char* arguments : {"--album out.pdf trip.quillmere landscape.jpg", "--album out.pdf portrait.png trip.quillmere",
                                "--album out.pdf --paper a5 trip.quillmere"}) {
    std::string output;
    EXPECT_EQ(Album(arguments, &output), 2) << arguments;
    EXPECT_NE(output.find("--help"), std::string::npos) << arguments << ": " << output;
    EXPECT_EQ(Listing(), before) << arguments;
  }
  std::string output;
  Album("--album out.pdf trip.quillmere landscape.jpg", &output);
  EXPECT_NE(output.find("albums (.quillmere files) and pictures cannot be mixed"), std::string::npos) << output;

  WriteFile(Path("broken.quillmere"), "PK\x03\x04 not really");
  EXPECT_EQ(Album("--album out.pdf broken.quillmere trip.quillmere missing.quillmere", &output), 1) << output;
  EXPECT_NE(output.find("broken.quillmere: it is not an album"), std::string::npos) << output;
  EXPECT_NE(output.find("missing.quillmere: the file cannot be read"), std::string::npos) << output;
  std::string count;
  pdftesting::Run("qpdf --show-npages " + Quote(Path("out.pdf")), &count);
  EXPECT_EQ(count, "3\n");
}

}  // namespace
}  // namespace quill
