/*
 * Checks the program's artwork: the SVG glyphs and icons, the glyph state variants built from
 * them, icons asked for at fractional device ratios, the woven wallpaper tiles and the raster
 * pictures painted at higher densities. Small helpers measure images: how many pixels pass an
 * alpha threshold, whether two images match within premultiplied-alpha rounding, the mean grey of
 * the drawn pixels, and the average grey step between neighbouring columns. Most tests compare a
 * rendered result against RenderSvg at the matching size, so a picture scaled from another size
 * fails.
 */
#include "app/artwork.h"

#include <gtest/gtest.h>

#include <QDir>
#include <cmath>

namespace quill {
namespace {

// Counts pixels whose alpha is strictly above `alpha`, so a threshold of 254 counts only fully
// opaque pixels.
int PixelsAbove(const QImage& image, int alpha) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += qAlpha(image.pixel(x, y)) > alpha;
  return count;
}

// Opaque only when every pixel has alpha 255; a 400×400 picture needs all 160000.
bool FullyOpaque(const QImage& image) { return PixelsAbove(image, 254) == image.width() * image.height(); }

// Equal but for the rounding a trip through premultiplied alpha brings.
bool NearlyEqual(const QImage& a, const QImage& b) {
  if (a.size() != b.size()) return false;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
      // Alpha may differ by 1 at most.
      if (std::abs(qAlpha(p) - qAlpha(q)) > 1) return false;
      // Below alpha 16 the colour channels are skipped, since premultiplied rounding there can
      // move them by far more than the tolerance of 8.
      if (qAlpha(p) < 16) continue;
      if (std::abs(qRed(p) - qRed(q)) > 8 || std::abs(qGreen(p) - qGreen(q)) > 8 || std::abs(qBlue(p) - qBlue(q)) > 8)
        return false;
    }
  }
  return true;
}

// qGray ignores alpha, so a half-transparent pixel weighs as much as an opaque one; only fully
// transparent pixels are left out.
double MeanGrey(const QImage& image) {
  double sum = 0;
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) > 0) sum += qGray(image.pixel(x, y)), ++n;
  // An image with no visible pixel gives 0 instead of dividing by zero.
  return n ? sum / n : 0;
}

TEST(Artwork, EveryGlyphAndIconRendersAtItsSizes) {
  for (const char* folder : {":/glyphs", ":/icons"}) {
    const QDir dir(QString::fromLatin1(folder));
    // Without this, an empty resource folder would let the loop pass without checking anything.
    ASSERT_FALSE(dir.entryList().isEmpty()) << folder;
    for (const QString& file : dir.entryList()) {
      for (int size : {kSmallIconSize, kTabIconSize, kGlyphSize}) {
        SCOPED_TRACE(file.toStdString() + " at " + std::to_string(size));
        const QImage image = RenderSvg(dir.filePath(file), size);
        ASSERT_EQ(image.size(), QSize(size, size));
        // Legible: a real share of the square is drawn, and not all of it.
        const int drawn = PixelsAbove(image, 128);
        // At least a twelfth of the square must be drawn; integer division makes a 16-pixel square
        // need more than 21 pixels.
        EXPECT_GT(drawn, size * size / 12);
        // Fewer than all pixels, so a solid square fails.
        EXPECT_LT(drawn, size * size);
      }
    }
  }
}

TEST(Artwork, TheFiveGlyphStatesDifferAsIntended) {
  const QImage normal = RenderSvg(QStringLiteral(":/glyphs/new_page.svg"), kGlyphSize);
  const QImage hot = GlyphInState(normal, gsHot);
  const QImage pressed = GlyphInState(normal, gsPressed);
  const QImage disabled = GlyphInState(normal, gsDisabled);
  // gsChecked must return the normal image unchanged.
  EXPECT_EQ(GlyphInState(normal, gsChecked), normal) << "a checked button shows its normal picture";
  EXPECT_GT(MeanGrey(hot), MeanGrey(normal) + 5) << "hot is brighter";
  EXPECT_LT(MeanGrey(pressed), MeanGrey(normal) - 5) << "pressed is darker";
  // Pressed sits one pixel lower and to the right.
  EXPECT_EQ(qAlpha(pressed.pixel(1, 1)), qAlpha(normal.pixel(0, 0)));
  EXPECT_EQ(qAlpha(pressed.pixel(20, 25)), qAlpha(normal.pixel(19, 24)));
  // Disabled is grey and faded.
  for (int y = 0; y < kGlyphSize; ++y) {
    for (int x = 0; x < kGlyphSize; ++x) {
      const QRgb d = disabled.pixel(x, y), n = normal.pixel(x, y);
      // Only pixels drawn in the normal glyph are checked.
      if (qAlpha(n) == 0) continue;
      // Grey is tested as red within 1 of green; blue is not compared.
      EXPECT_LE(std::abs(qRed(d) - qGreen(d)), 1);
      // Disabled alpha may not exceed the normal alpha.
      EXPECT_LT(qAlpha(d), qAlpha(n) + 1);
    }
  }
}

TEST(Artwork, AButtonGlyphHoldsEveryStateAtBothDensities) {
  const QIcon icon = ButtonGlyph(QStringLiteral("print"));
  for (TGlyphState state : {gsNormal, gsHot, gsPressed, gsDisabled, gsChecked}) {
    SCOPED_TRACE(state);
    const QImage expected =
        GlyphInState(RenderSvg(QStringLiteral(":/glyphs/print.svg"), kGlyphSize), state);
    // GlyphMode and GlyphIconState turn a glyph state into the QIcon mode and state that select
    // its picture.
    const QPixmap shown = icon.pixmap(QSize(kGlyphSize, kGlyphSize), 1.0, GlyphMode(state), GlyphIconState(state));
    EXPECT_TRUE(NearlyEqual(shown.toImage().convertToFormat(QImage::Format_ARGB32), expected));
    // At ratio 2 the icon must give a pixmap twice the logical width.
    EXPECT_EQ(icon.pixmap(QSize(kGlyphSize, kGlyphSize), 2.0, GlyphMode(state), GlyphIconState(state)).width(),
              2 * kGlyphSize);
  }
  // An unknown glyph name gives a null icon.
  EXPECT_TRUE(ButtonGlyph(QStringLiteral("no_such_glyph")).isNull());
}

// On screens of 125 % to 300 % every glyph is rendered from its SVG at the
// device size, never an enlarged or reduced picture of another size.
TEST(Artwork, IconsAreRenderedAtTheDeviceSizeOfEveryRatio) {
  struct Case {
    QIcon icon;
    const char* path;
    int size;
  };
  const Case cases[] = {{ButtonGlyph(QStringLiteral("print")), ":/glyphs/print.svg", kGlyphSize},
                        {MenuIcon(QStringLiteral("new_page")), ":/glyphs/new_page.svg", kSmallIconSize},
                        {IconPicture(QStringLiteral("easel")), ":/icons/easel.svg", kSmallIconSize}};
  for (const Case& c : cases) {
    for (double ratio : {1.25, 1.5, 1.75, 2.0, 3.0}) {
      SCOPED_TRACE(std::string(c.path) + " at " + std::to_string(ratio));
      // The device side is the logical size times the ratio, rounded; a size of 16 at 1.75 gives
      // 28.
      const int side = static_cast<int>(std::lround(c.size * ratio));
      const QPixmap shown = c.icon.pixmap(QSize(c.size, c.size), ratio);
      ASSERT_EQ(shown.width(), side);
      EXPECT_DOUBLE_EQ(shown.devicePixelRatio(), ratio);
      // Comparing with the SVG rendered directly at `side` rules out a picture scaled from another
      // size.
      EXPECT_TRUE(NearlyEqual(shown.toImage().convertToFormat(QImage::Format_ARGB32),
                              RenderSvg(QString::fromLatin1(c.path), side)));
    }
  }
  // A pressed glyph moves by one logical pixel: two device pixels at 200 %.
  const QPixmap pressed = ButtonGlyph(QStringLiteral("print")).pixmap(QSize(kGlyphSize, kGlyphSize), 2.0,
                                                                     QIcon::Selected, QIcon::Off);
  const QImage normal = RenderSvg(QStringLiteral(":/glyphs/print.svg"), 2 * kGlyphSize);
  // With a two-pixel shift at ratio 2, device pixel (42, 50) of the pressed glyph matches (40, 48)
  // of the normal one.
  EXPECT_EQ(qAlpha(pressed.toImage().pixel(42, 50)), qAlpha(normal.pixel(40, 48)));
}

// The difference between neighbouring columns (or rows), averaged, inside
// the tile and across its edge where the next copy begins.
struct SeamMeasure {
  // Mean of the per-column differences over the w-1 steps that stay inside the tile.
  double inside = 0;
  // The single difference from the last column back to column 0.
  double seam = 0;
};

SeamMeasure Columns(const QImage& tile) {
  SeamMeasure m;
  const int w = tile.width(), h = tile.height();
  for (int x = 0; x < w; ++x) {
    double sum = 0;
    // (x + 1) % w wraps, so the last column is compared with the first, as when the tile repeats.
    for (int y = 0; y < h; ++y) sum += std::abs(qGray(tile.pixel(x, y)) - qGray(tile.pixel((x + 1) % w, y)));
    (x == w - 1 ? m.seam : m.inside) += sum / h;
  }
  // Only `inside` is averaged over its steps, 149 for a 150-wide tile; `seam` holds a single step.
  m.inside /= w - 1;
  return m;
}

TEST(Artwork, TheWallpapersAreSeamlessWovenTiles) {
  struct Case {
    const char* name;
    QImage tile;
    bool opaque;
  };
  const Case cases[] = {{"easel", EaselWallpaper(), true}, {"palette", PaletteWallpaper(), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.tile.size(), QSize(150, 51));
    EXPECT_EQ(FullyOpaque(c.tile), c.opaque);
    const SeamMeasure across = Columns(c.tile);
    // Rotating by 90 degrees turns rows into columns, so the same measure checks the vertical
    // seam.
    const SeamMeasure down = Columns(c.tile.transformed(QTransform().rotate(90)));
    EXPECT_GT(across.inside, 2) << "a woven texture, not a flat colour";
    // The seam may be up to 1.6 times the inside mean; an inside of 3 allows a seam below 4.8.
    EXPECT_LT(across.seam, across.inside * 1.6);
    EXPECT_LT(down.seam, down.inside * 1.6);
  }
  EXPECT_LT(MeanGrey(EaselWallpaper()), 100) << "dark grey canvas";
  EXPECT_GT(MeanGrey(PaletteWallpaper()), 170) << "light canvas";
}

// The photograph and the tiles are painted at 2 and 3 device pixels per
// logical pixel too: the same picture at the larger size, with detail of its
// own rather than blocks of an enlarged one.
TEST(Artwork, RasterPicturesArePaintedForDenseScreens) {
  // Ratios map to art densities: 1 stays 1, 1.25 to 2 give 2, and 2.5 and above give 3.
  EXPECT_EQ(ArtDensityFor(1.0), 1);
  EXPECT_EQ(ArtDensityFor(1.25), 2);
  EXPECT_EQ(ArtDensityFor(2.0), 2);
  EXPECT_EQ(ArtDensityFor(2.5), 3);
  EXPECT_EQ(ArtDensityFor(4.0), 3);
  struct Case {
    const char* name;
    QImage (*picture)(int);
    QSize size;
  };
  const Case cases[] = {{"splash", SplashPhotograph, {400, 400}},
                        {"easel", EaselWallpaper, {150, 51}},
                        {"palette", PaletteWallpaper, {150, 51}}};
  for (const Case& c : cases) {
    const QImage plain = c.picture(1);
    for (int density : {2, 3}) {
      SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(density));
      const QImage dense = c.picture(density);
      // A 150×51 tile at density 3 must be 450×153.
      ASSERT_EQ(dense.size(), c.size * density);
      EXPECT_DOUBLE_EQ(dense.devicePixelRatio(), density);
      EXPECT_NEAR(MeanGrey(dense), MeanGrey(plain), 4) << "the same picture";
      // Blocks of density × density pixels that are not one colour.
      int blocks = 0, mixed = 0;
      // Walks whole density×density blocks; k runs over every pixel of a block but the top-left,
      // at column k % density and row k / density, so density 2 visits (1,0), (0,1) and (1,1).
      for (int y = 0; y + density <= dense.height(); y += density)
        for (int x = 0; x + density <= dense.width(); x += density, ++blocks)
          for (int k = 1; k < density * density; ++k)
            if (dense.pixel(x + k % density, y + k / density) != dense.pixel(x, y)) {
              ++mixed;
              break;
            }
      // An enlarged picture would have uniform blocks, so more than half must be mixed.
      EXPECT_GT(mixed, blocks / 2) << "not an enlarged picture";
      // Height 51 picks out the wallpaper tiles, not the 400-high photograph.
      if (c.size.height() == 51) {
        // The step from the last column to the first (where the next tile
        // begins) is no larger than the steps between columns inside.
        double largest = 0, seam = 0;
        for (int x = 0; x < dense.width(); ++x) {
          double sum = 0;
          for (int y = 0; y < dense.height(); ++y)
            sum += std::abs(qGray(dense.pixel(x, y)) - qGray(dense.pixel((x + 1) % dense.width(), y)));
          // Sums are not averaged, which is fine because every column has the same height; the
          // wrapped step may not exceed the largest inside step.
          if (x == dense.width() - 1)
            seam = sum;
          else
            largest = std::max(largest, sum);
        }
        EXPECT_LE(seam, largest) << "seamless";
      }
    }
  }
}

TEST(Artwork, TheProgramIconAndThePhotographAreThere) {
  const QIcon icon = ProgramIcon();
  // Each requested size must come back at exactly that width.
  for (int size : {16, 32, 48, 256}) EXPECT_EQ(icon.pixmap(size).width(), size);
  EXPECT_EQ(ProgramPicture(110).size(), QSize(110, 110));
  const QImage photo = SplashPhotograph();
  EXPECT_EQ(photo.size(), QSize(400, 400));
  EXPECT_TRUE(FullyOpaque(photo));
}

}  // namespace
}  // namespace quill
