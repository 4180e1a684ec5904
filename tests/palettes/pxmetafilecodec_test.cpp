#include "imageformats/metafile.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "../easel/pixeltesting.h"
#include "metafilefixtures.h"
#include "imageformats/registry.h"
#include "imageformats/imageio.h"
#include "imageformats/metafileplayer.h"

namespace quill {
namespace {

using fixtures::ColorRef;
using fixtures::EmfWriter;
using fixtures::MetaBytes;
using fixtures::WmfWriter;
using testing::MatchesGolden;

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kYellow = 0xFFFF00;

// A 2 × 2 picture: red and green over blue and yellow.
MetaBytes Quadrants() { return fixtures::Dib24(2, 2, {kRed, kGreen, kBlue, kYellow}); }

// The scene both formats draw, in a logical space of 1440 × 720 (one inch
// is 1440 units, so the picture is 300 × 150 pixels): a thick red line, a
// blue ellipse without outline, green text and the quadrants stretched
// over a 300-unit square. Both formats must give the same picture, so
// they share one golden image.
MetaBytes SceneWmf() {
  WmfWriter w;
  w.WindowOrg(0, 0).WindowExt(1440, 720);
  w.Pen(0, 30, ColorRef(255, 0, 0)).Select(0);   // slot 0
  w.MoveTo(60, 60).LineTo(600, 660);
  w.Pen(5, 0, 0).Select(1);                       // slot 1: no outline
  w.Brush(0, ColorRef(0, 0, 255)).Select(2);      // slot 2
  w.Ellipse(700, 60, 1000, 360);
  w.Font(-180, 700, "Liberation Sans").Select(3);
  w.TextColor(ColorRef(0, 128, 0)).BkMode(1);
  w.TextOut(700, 450, "Quill");
  w.StretchDib(1080, 60, 300, 300, 2, 2, Quadrants());
  return w.File(4, 1440, 0, 0, 1440, 720);
}

MetaBytes SceneEmf() {
  EmfWriter e;
  // The frame is 25.4 × 12.7 mm, 254 × 127 reference pixels.
  e.MapMode(8).WindowExt(1440, 720).ViewportExt(254, 127);
  e.Pen(1, 0, 30, ColorRef(255, 0, 0)).Select(1);
  e.MoveTo(60, 60).LineTo(600, 660);
  e.Select(0x80000008u);  // the stock pen that draws nothing
  e.Brush(2, 0, ColorRef(0, 0, 255)).Select(2);
  e.Comment(MetaBytes{'E', 'M', 'F', '+', 1, 0, 0, 0});  // skipped
  e.Ellipse(700, 60, 1000, 360);
  e.Font(3, -180, 700, "Liberation Sans").Select(3);
  e.TextColor(ColorRef(0, 128, 0)).BkMode(1);
  e.TextOut(700, 450, u"Quill");
  e.StretchDibits(1080, 60, 300, 300, 2, 2, Quadrants());
  return e.File(2540, 1270);
}

struct Played {
  TPxBitmap bitmap;
  TIOParamsVals params;
  bool ok = false;
};

Played Play(TPxReader reader, const MetaBytes& bytes, TColor background = clWhite) {
  Played p;
  p.params.BackgroundColor = background;
  TPxReadStream stream(bytes);
  p.ok = reader(stream, p.bitmap, p.params);
  return p;
}

TRGB Rgb(uint32_t c) {
  TRGB p;
  p.r = uint8_t(c >> 16), p.g = uint8_t(c >> 8), p.b = uint8_t(c);
  return p;
}

// What the scene must show, whichever format carried it.
void ExpectScene(const Played& p) {
  ASSERT_TRUE(p.ok);
  ASSERT_EQ(p.bitmap.Width(), 300);
  ASSERT_EQ(p.bitmap.Height(), 150);
  EXPECT_EQ(p.bitmap.PixelFormat(), pxpf24RGB);
  EXPECT_EQ(p.params.DpiX, 300);
  EXPECT_EQ(p.params.DpiY, 300);
  // Logical (x, y) is pixel (x × 300 / 1440, y × 150 / 720).
  auto at = [&](int x, int y) { return p.bitmap.PixelRGB(x * 300 / 1440, y * 150 / 720); };
  EXPECT_EQ(at(20, 700), Rgb(0xFFFFFF));        // background
  EXPECT_EQ(at(330, 360), Rgb(kRed));           // on the line
  EXPECT_EQ(at(850, 210), Rgb(kBlue));          // inside the ellipse
  EXPECT_EQ(at(710, 70), Rgb(0xFFFFFF));        // the ellipse's box corner
  EXPECT_EQ(at(1150, 130), Rgb(kRed));          // the quadrants
  EXPECT_EQ(at(1310, 130), Rgb(kGreen));
  EXPECT_EQ(at(1150, 290), Rgb(kBlue));
  EXPECT_EQ(at(1310, 290), Rgb(kYellow));
  // Green text ink below the ellipse, in the text's cell.
  const TPxBitmap& b = p.bitmap;
  int green = 0;
  for (int y = 450 * 150 / 720; y < 720 * 150 / 720 && y < b.Height(); ++y)
    for (int x = 700 * 300 / 1440; x < 1300 * 300 / 1440; ++x) {
      const TRGB c = b.PixelRGB(x, y);
      green += c.g > c.r + 40 && c.g > c.b + 40;
    }
  EXPECT_GT(green, 40);
}

TEST(Metafile, PlaceableWmfPlaysTheScene) {
  const Played p = Play(ReadWmf, SceneWmf());
  ExpectScene(p);
  EXPECT_TRUE(MatchesGolden(p.bitmap, "metafile_scene", 8));
}

TEST(Metafile, EmfPlaysTheScene) {
  const Played p = Play(ReadEmf, SceneEmf());
  ExpectScene(p);
  EXPECT_TRUE(MatchesGolden(p.bitmap, "metafile_scene", 8));
}

TEST(Metafile, RecognisedAndReadThroughTheRegistry) {
  for (const auto& [bytes, code] : {std::pair{SceneWmf(), ioWMF}, std::pair{SceneEmf(), ioEMF}}) {
    TPxImageIO io;
    io.SetBackground(clYellow);
    TPxReadStream stream(bytes);
    ASSERT_TRUE(io.LoadFromStream(stream));
    EXPECT_EQ(io.Params().FileType, code);
    EXPECT_EQ(io.Bitmap().Width(), 300);
    // Drawn over the I/O's background colour.
    EXPECT_EQ(io.Bitmap().PixelRGB(2, 140), Rgb(kYellow));
  }
}

TEST(Metafile, ALargeFrameIsReducedTo8000OnItsLongerSide) {
  // 846,667 hundredths of a millimetre are 100,000 pixels at 300 dpi.
  EmfWriter square;
  square.Brush(1, 0, ColorRef(255, 0, 0)).Select(1).Rectangle(0, 0, 1000000, 1000000);
  const Played big = Play(ReadEmf, square.File(846667, 846667));
  ASSERT_TRUE(big.ok);
  EXPECT_EQ(big.bitmap.Width(), 8000);
  EXPECT_EQ(big.bitmap.Height(), 8000);
  EXPECT_EQ(big.bitmap.PixelRGB(4000, 4000), Rgb(kRed));

  EmfWriter wide;
  const Played half = Play(ReadEmf, wide.File(846667, 423333));
  ASSERT_TRUE(half.ok);
  EXPECT_EQ(half.bitmap.Width(), 8000);
  EXPECT_EQ(half.bitmap.Height(), 4000);
}

TEST(Metafile, SizesComeFromTheBoundsOrTheWindow) {
  struct Case {
    const char* name;
    MetaBytes bytes;
    TPxReader reader;
    int width, height;
  };
  const std::vector<Case> cases = {
      // Half an inch by a quarter at 576 units per inch.
      {"placeable", WmfWriter().Rectangle(0, 0, 10, 10).File(0, 576, 100, 100, 388, 244), ReadWmf, 150, 75},
      // Without bounds the window counts in pixels.
      {"window", WmfWriter().WindowOrg(0, 0).WindowExt(640, 480).File(0), ReadWmf, 640, 480},
      {"emf frame", EmfWriter().File(5080, 2540), ReadEmf, 600, 300},
  };
  for (const Case& c : cases) {
    const Played p = Play(c.reader, c.bytes);
    ASSERT_TRUE(p.ok) << c.name;
    EXPECT_EQ(p.bitmap.Width(), c.width) << c.name;
    EXPECT_EQ(p.bitmap.Height(), c.height) << c.name;
  }
}

TEST(Metafile, SavedStatesRestorePenAndClipping) {
  WmfWriter w;
  w.WindowOrg(0, 0).WindowExt(100, 100);
  w.Brush(0, ColorRef(255, 0, 0)).Select(0).Pen(5, 0, 0).Select(1);
  w.SaveDC().IntersectClip(0, 0, 50, 100).Brush(0, ColorRef(0, 0, 255)).Select(2);
  w.Rectangle(0, 0, 100, 50);  // blue, left half only
  w.RestoreDC(-1);
  w.Rectangle(0, 50, 100, 100);  // red again, unclipped
  const Played p = Play(ReadWmf, w.File(3));
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.bitmap.PixelRGB(20, 20), Rgb(kBlue));
  EXPECT_EQ(p.bitmap.PixelRGB(80, 20), Rgb(0xFFFFFF));
  EXPECT_EQ(p.bitmap.PixelRGB(20, 80), Rgb(kRed));
  EXPECT_EQ(p.bitmap.PixelRGB(80, 80), Rgb(kRed));
}

TEST(Metafile, FixedMappingModesPutYUpwards) {
  // 10 reference pixels per millimetre; in hundredths of a millimetre with
  // the origin moved to the bottom left, y grows upwards.
  EmfWriter e;
  e.MapMode(3).ViewportOrg(0, 254);
  e.Brush(1, 0, ColorRef(0, 0, 255)).Select(1).Select(0x80000008u);
  e.Rectangle(0, 0, 1270, 1270);  // the lower left quarter
  const Played p = Play(ReadEmf, e.File(2540, 2540));
  ASSERT_TRUE(p.ok);
  ASSERT_EQ(p.bitmap.Width(), 300);
  EXPECT_EQ(p.bitmap.PixelRGB(70, 230), Rgb(kBlue));
  EXPECT_EQ(p.bitmap.PixelRGB(70, 70), Rgb(0xFFFFFF));
  EXPECT_EQ(p.bitmap.PixelRGB(230, 230), Rgb(0xFFFFFF));
}

TEST(Metafile, PatternBrushesPaintTheMeanColourOfTheirPicture) {
  // Red and blue columns: a purple fill.
  const MetaBytes pattern = fixtures::Dib24(2, 2, {kRed, kBlue, kRed, kBlue});
  MetaBytes body = EmfWriter::Ints({1, 0, 32, 40, 72, int(pattern.size() - 40)});
  body.insert(body.end(), pattern.begin(), pattern.end());
  EmfWriter e;
  e.Record(94, body).Select(1).Select(0x80000008u).Rectangle(0, 0, 254, 254);
  const Played p = Play(ReadEmf, e.File(2540, 2540));
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.bitmap.PixelRGB(150, 150), Rgb(0x7F007F));
}

TEST(Metafile, TruncatedFilesKeepWhatWasPlayedOrFail) {
  const MetaBytes wmf = SceneWmf();
  const MetaBytes emf = SceneEmf();
  // Cut in the header: no picture. Cut in the records: the records before
  // the cut are drawn (the line and the ellipse), the rest is not.
  struct Case {
    const char* name;
    MetaBytes bytes;
    TPxReader reader;
    bool ok;
  };
  auto cut = [](const MetaBytes& b, size_t n) { return MetaBytes(b.begin(), b.begin() + static_cast<long>(n)); };
  const std::vector<Case> cases = {
      {"wmf in placeable header", cut(wmf, 20), ReadWmf, false},
      {"wmf in header", cut(wmf, 30), ReadWmf, false},
      {"wmf in bitmap", cut(wmf, wmf.size() - 20), ReadWmf, true},
      {"emf in header", cut(emf, 60), ReadEmf, false},
      {"emf in bitmap", cut(emf, emf.size() - 40), ReadEmf, true},
  };
  for (const Case& c : cases) {
    const Played p = Play(c.reader, c.bytes);
    EXPECT_EQ(p.ok, c.ok) << c.name;
    if (!p.ok || !c.ok) continue;
    EXPECT_EQ(p.bitmap.PixelRGB(850 * 300 / 1440, 210 * 150 / 720), Rgb(kBlue)) << c.name;
    EXPECT_EQ(p.bitmap.PixelRGB(1150 * 300 / 1440, 130 * 150 / 720), Rgb(0xFFFFFF)) << c.name;
  }
  // A file with a registered extension that cannot be read fails the
  // single-image read (the palette then shows its placeholder).
  TPxImageIO io;
  TPxReadStream stream(cases[1].bytes);
  EXPECT_FALSE(io.LoadFromStream(stream, ioWMF));
  EXPECT_TRUE(io.Aborting());
}

TEST(Metafile, DamagedRecordsAreSkipped) {
  // Each file must play (or fail cleanly) without reading outside itself.
  struct Case {
    const char* name;
    MetaBytes bytes;
    TPxReader reader;
  };
  WmfWriter polygon;  // claims 30000 points in a record of three
  polygon.WindowExt(100, 100).Record(0x0324, {30000, 1, 2, 3, 4, 5, 6});
  WmfWriter polyPolygon;  // counts beyond the record
  polyPolygon.WindowExt(100, 100).Record(0x0538, {2, 30000, 30000, 0, 0, 10, 10});
  WmfWriter objects;  // selects and deletes slots never made; restores nothing saved
  objects.WindowExt(100, 100).Select(700).Delete(900).RestoreDC(-5).RestoreDC(3).Rectangle(0, 0, 50, 50);
  WmfWriter text;  // a text longer than its record
  text.WindowExt(100, 100).Record(0x0521, {2000, 'a' | ('b' << 8)}).Record(0x0A32, {10, 10, 500, 6, 0, 0});
  WmfWriter bitmap;  // a bitmap record whose header claims a huge picture
  bitmap.WindowExt(100, 100).StretchDib(0, 0, 50, 50, 2, 2, MetaBytes{40, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F});
  EmfWriter emfCounts;
  emfCounts.Record(3, EmfWriter::Ints({0, 0, 0, 0, 0x7FFFFFFF, 1, 2}))
      .Record(8, EmfWriter::Ints({0, 0, 0, 0, 0x40000000, 3, 1, 1, 1}))
      .Record(84, EmfWriter::Ints({0, 0, 0, 0, 1, 0, 0, 5, 5, 0x7FFFFFFF, -4, 0, 0, 0, 0, 0, -8}));
  EmfWriter emfTransform;  // a world transform of infinities and one of zeros
  MetaBytes inf;
  for (int i = 0; i < 6; ++i) fixtures::PutF(inf, 1e38f * 10);
  emfTransform.Record(35, inf).Record(35, MetaBytes(24, 0)).Rectangle(0, 0, 100, 100);
  EmfWriter emfBlit;  // bitmap offsets outside the record
  emfBlit.Record(81, EmfWriter::Ints({0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 1000, 40, -100, 50, 0, 0xCC0020, 10, 10}));
  EmfWriter emfFarSource;  // a source rectangle whose corners overflow an int
  MetaBytes farSource = EmfWriter::Ints({0, 0, 0, 0, 0, 0, 0, -2147483646, 2, 2147483647, 80, 40, 120, 16, 0,
                                         0xCC0020, 10, 10});
  const MetaBytes quadrants = Quadrants();
  farSource.insert(farSource.end(), quadrants.begin(), quadrants.end());
  emfFarSource.Record(81, farSource);
  EmfWriter emfSaves;  // far more saved states than are kept
  for (int i = 0; i < 5000; ++i) emfSaves.Record(33);
  emfSaves.Record(34, EmfWriter::Ints({-4999})).Record(34, EmfWriter::Ints({1}));
  EmfWriter emfShortRecords;  // records shorter than their fields
  for (uint32_t type = 2; type < 100; ++type) emfShortRecords.Record(type);

  const std::vector<Case> cases = {
      {"polygon count", polygon.File(0), ReadWmf},
      {"polypolygon counts", polyPolygon.File(0), ReadWmf},
      {"objects", objects.File(2), ReadWmf},
      {"text length", text.File(0), ReadWmf},
      {"bitmap size", bitmap.File(0), ReadWmf},
      {"emf counts", emfCounts.File(1000, 1000), ReadEmf},
      {"emf transform", emfTransform.File(1000, 1000), ReadEmf},
      {"emf bitmap offsets", emfBlit.File(1000, 1000), ReadEmf},
      {"emf far-off source", emfFarSource.File(1000, 1000), ReadEmf},
      {"emf saved states", emfSaves.File(1000, 1000), ReadEmf},
      {"emf short records", emfShortRecords.File(1000, 1000), ReadEmf},
  };
  for (const Case& c : cases) {
    const Played p = Play(c.reader, c.bytes);
    EXPECT_TRUE(p.ok) << c.name;
  }
}

// Playing stops after a million records, keeping what was drawn: a file
// whose millionth record fills the picture shows it, one whose fill comes a
// record later does not.
TEST(Metafile, PlayingStopsAfterAMillionRecords) {
  constexpr uint64_t kMax = TMfPlayBudget::kMaxRecords;
  for (const bool past : {false, true}) {
    SCOPED_TRACE(past ? "the fill past the millionth record" : "the fill the millionth record");
    EmfWriter emf;
    emf.Brush(2, 0, ColorRef(255, 0, 0)).Select(2).Select(0x80000008u);  // red, no outline
    for (uint64_t i = 3; i < kMax - 1 + (past ? 1 : 0); ++i) emf.Record(70);  // empty comments
    emf.Rectangle(0, 0, 100, 100);
    const Played e = Play(ReadEmf, emf.File(1000, 1000));
    ASSERT_TRUE(e.ok);
    EXPECT_EQ(e.bitmap.PixelRGB(50, 50), Rgb(past ? 0xFFFFFF : kRed));

    WmfWriter wmf;
    wmf.WindowExt(100, 100).Brush(0, ColorRef(255, 0, 0)).Select(0).Pen(5, 0, 0).Select(1);
    for (uint64_t i = 5; i < kMax - 1 + (past ? 1 : 0); ++i) wmf.BkMode(1);
    wmf.Rectangle(0, 0, 100, 100);
    const Played w = Play(ReadWmf, wmf.File(2));
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.bitmap.PixelRGB(50, 50), Rgb(past ? 0xFFFFFF : kRed));
  }
}

// The time a file may take: two seconds, and one more for every 100 KB.
TEST(MetafileBudget, TwoSecondsAndOneMoreForEvery100KB) {
  using namespace std::chrono_literals;
  TMfPlayBudget::TClock::time_point now{};
  const auto start = now;
  TMfPlayBudget budget(250000, [&] { return now; });
  EXPECT_EQ(budget.Deadline() - start, 4500ms);
  EXPECT_TRUE(budget.Next());
  now += 4499ms;
  EXPECT_TRUE(budget.Next());
  now += 1ms;
  EXPECT_FALSE(budget.Next());
  EXPECT_EQ(TMfPlayBudget(0, [&] { return start; }).Deadline() - start, 2000ms);
  // And a million records however fast they go.
  TMfPlayBudget records(0, [&] { return start; });
  uint64_t played = 0;
  while (records.Next() && played <= TMfPlayBudget::kMaxRecords) ++played;
  EXPECT_EQ(played, TMfPlayBudget::kMaxRecords);
}

}  // namespace
}  // namespace quill
