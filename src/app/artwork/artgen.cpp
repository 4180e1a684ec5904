// quill_artgen: paints the program's raster pictures at build time.
//
//   quill_artgen <folder>
//
// writes into <folder>, each at 1, 2 and 3 device pixels per logical pixel
// (name.png, name@2x.png, name@3x.png, the dense ones painted afresh at
// their size, not enlarged):
//   splash                400 × 400, the start-up photograph: a lake at dusk
//                         with the product name and "Loading... Please wait"
//   wallpaper_easel       150 × 51, dark grey woven canvas, opaque
//   wallpaper_palette     150 × 51, light grey-blue woven canvas whose gaps
//                         let the palettes' warm background show through
//
// Everything is computed from fixed seeds, so every build makes the same
// pictures. The wallpapers repeat seamlessly: threads meet the tile's edges
// exactly and every variation along a thread has the tile's period. A
// picture at density d samples the same scene at the centres of its pixels,
// d to a logical pixel; the 1× pictures are those the scene always gave.
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QDir>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

// --- deterministic randomness -------------------------------------------------

uint32_t Hash(uint32_t x) {
  x ^= x >> 16;
  x *= 0x7feb352dU;
  x ^= x >> 15;
  x *= 0x846ca68bU;
  x ^= x >> 16;
  return x;
}

// A value in [0, 1) from up to three integers.
double Random01(int a, int b = 0, int c = 0) {
  const uint32_t h = Hash(static_cast<uint32_t>(a) * 73856093U ^ Hash(static_cast<uint32_t>(b) * 19349663U) ^
                          Hash(static_cast<uint32_t>(c) * 83492791U + 0x9e3779b9U));
  return (h >> 8) / static_cast<double>(1U << 24);
}

double Smooth(double t) { return t * t * (3 - 2 * t); }
double Lerp(double a, double b, double t) { return a + (b - a) * t; }
double Clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
double SmoothStep(double e0, double e1, double x) { return Smooth(Clamp01((x - e0) / (e1 - e0))); }

// Value noise in [0, 1] on the plane, seeded.
double Noise2(double x, double y, int seed) {
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  const double tx = Smooth(x - x0), ty = Smooth(y - y0);
  const double a = Random01(x0, y0, seed), b = Random01(x0 + 1, y0, seed);
  const double c = Random01(x0, y0 + 1, seed), d = Random01(x0 + 1, y0 + 1, seed);
  return Lerp(Lerp(a, b, tx), Lerp(c, d, tx), ty);
}

// Fractal sum of octaves, normalised to [0, 1].
double Fbm(double x, double y, int seed, int octaves = 5) {
  double sum = 0, amplitude = 1, norm = 0;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * Noise2(x, y, seed + 101 * i);
    norm += amplitude;
    amplitude *= 0.5;
    x *= 2.03;
    y *= 2.03;
  }
  return sum / norm;
}

// A smooth variation along a closed loop of `period` pixels: a few sines
// with whole numbers of cycles per period, so it repeats exactly.
struct PeriodicWobble {
  std::array<double, 3> phase{};
  std::array<double, 3> weight{};
  int period = 1;

  PeriodicWobble(int length, int seed) : period(length) {
    for (int k = 0; k < 3; ++k) {
      phase[k] = 2 * kPi * Random01(seed, k, 7);
      weight[k] = (0.5 + Random01(seed, k, 11)) / (k + 1);
    }
  }
  // In about [-1, 1].
  double At(double t) const {
    double sum = 0, norm = 0;
    for (int k = 0; k < 3; ++k) {
      sum += weight[k] * std::sin(2 * kPi * (k + 1) * t / period + phase[k]);
      norm += weight[k];
    }
    return sum / norm;
  }
};

struct Rgb {
  double r = 0, g = 0, b = 0;
};
Rgb Mix(Rgb a, Rgb b, double t) { return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t)}; }
Rgb Scale(Rgb a, double k) { return {a.r * k, a.g * k, a.b * k}; }
Rgb Add(Rgb a, Rgb b) { return {a.r + b.r, a.g + b.g, a.b + b.b}; }
int Channel(double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))); }
QRgb ToQRgb(Rgb c, double alpha = 255) { return qRgba(Channel(c.r), Channel(c.g), Channel(c.b), Channel(alpha)); }

// --- woven canvas --------------------------------------------------------------

// A plain weave. Warp threads run down, 3 pixels wide; weft threads run
// across, 3 or 2 pixels high so that an even number of them fills 51 rows and
// the over-under pattern continues across the tile's edges.
struct Weave {
  static constexpr int kWidth = 150, kHeight = 51;
  std::vector<int> columnOf, columnStart, columnWidth;
  std::vector<int> rowOf, rowStart, rowHeight;

  Weave() {
    for (int start = 0; start < kWidth; start += 3) AddThread(columnOf, columnStart, columnWidth, start, 3);
    const int heights[] = {3, 3, 3, 2, 3, 3, 3, 3, 2, 3, 3, 3, 3, 2, 3, 3, 3, 3};
    int start = 0;
    for (int h : heights) {
      AddThread(rowOf, rowStart, rowHeight, start, h);
      start += h;
    }
  }

 private:
  static void AddThread(std::vector<int>& of, std::vector<int>& starts, std::vector<int>& sizes, int start, int size) {
    const int index = static_cast<int>(starts.size());
    starts.push_back(start);
    sizes.push_back(size);
    for (int i = 0; i < size; ++i) of.push_back(index);
  }
};

struct CanvasLook {
  Rgb warp, weft;     // thread colours at full light
  double floor;       // light on a thread's flanks, against 1 on its crown
  double depth;       // how dark a thread gets where it dives under
  double grain;       // per-pixel noise, in colour units
  double alphaTop;    // alpha over the crown of a thread (255 = opaque)
  double alphaGap;    // alpha where threads part
  int seed;
};

// The logical position of the centre of device pixel `d` at `density`, as
// the 1× picture samples it (there, pixel x itself).
double Sample(int d, int density) { return (d + 0.5) / density - 0.5; }

QImage WovenCanvas(const CanvasLook& look, int density) {
  const Weave weave;
  QImage tile(Weave::kWidth * density, Weave::kHeight * density, QImage::Format_ARGB32);
  const int columns = static_cast<int>(weave.columnStart.size());
  const int rows = static_cast<int>(weave.rowStart.size());
  std::vector<PeriodicWobble> warpWobble, weftWobble;
  for (int i = 0; i < columns; ++i) warpWobble.emplace_back(Weave::kHeight, look.seed + 1000 + i);
  for (int j = 0; j < rows; ++j) weftWobble.emplace_back(Weave::kWidth, look.seed + 2000 + j);

  for (int dy = 0; dy < tile.height(); ++dy) {
    for (int dx = 0; dx < tile.width(); ++dx) {
      // The logical pixel holding this device pixel, and the position of the
      // device pixel's centre within the tile.
      const double fx = Sample(dx, density), fy = Sample(dy, density);
      const int x = dx / density, y = dy / density;
      const int i = weave.columnOf[x], j = weave.rowOf[y];
      const double u = (fx - weave.columnStart[i] + 0.5) / weave.columnWidth[i];  // across the warp
      const double v = (fy - weave.rowStart[j] + 0.5) / weave.rowHeight[j];       // across the weft
      const bool warpOnTop = (i + j) % 2 == 0;
      const double across = warpOnTop ? u : v;  // 0..1 across the visible thread
      const double along = warpOnTop ? v : u;   // 0..1 along it, within this crossing
      // A round thread catches the light on its crown and darkens towards
      // both sides and towards the ends where it dives under its neighbour.
      const double crown = std::pow(std::sin(kPi * across), 0.6);
      const double dive = 1 - look.depth * std::pow(1 - std::sin(kPi * along), 1.5);
      const double tone = warpOnTop ? 1 + 0.10 * (Random01(look.seed, i, 1) - 0.5) + 0.07 * warpWobble[i].At(fy)
                                    : 1 + 0.10 * (Random01(look.seed, j, 2) - 0.5) + 0.07 * weftWobble[j].At(fx);
      const double light = (look.floor + (1 - look.floor) * crown) * dive * tone;
      Rgb c = Scale(warpOnTop ? look.warp : look.weft, light);
      const double grain = look.grain * (Random01(look.seed + 7919 * (density - 1), dx, dy * 7 + 3) - 0.5);
      c = Add(c, Rgb{grain, grain, grain});
      const double alpha = Lerp(look.alphaGap, look.alphaTop, crown * dive);
      tile.setPixel(dx, dy, ToQRgb(c, alpha));
    }
  }
  return tile;
}

QImage EaselWallpaper(int density) {
  return WovenCanvas(CanvasLook{
      .warp = {92, 92, 96},
      .weft = {84, 83, 86},
      .floor = 0.58,
      .depth = 0.45,
      .grain = 10,
      .alphaTop = 255,
      .alphaGap = 255,
      .seed = 17,
  }, density);
}

QImage PaletteWallpaper(int density) {
  return WovenCanvas(CanvasLook{
      .warp = {236, 241, 250},
      .weft = {226, 233, 246},
      .floor = 0.78,
      .depth = 0.22,
      .grain = 7,
      .alphaTop = 236,
      .alphaGap = 150,
      .seed = 41,
  }, density);
}

// --- the splash photograph -------------------------------------------------------

constexpr int kSplash = 400;
constexpr double kHorizon = 262;
constexpr double kSunX = 262, kSunY = 224;

// The clear evening sky, from deep blue overhead to warm orange low down.
Rgb SkyGradient(double y) {
  const double t = Clamp01(y / kHorizon);
  const Rgb zenith{22, 32, 74}, high{78, 70, 128}, low{224, 128, 104}, horizon{255, 196, 128};
  if (t < 0.45) return Mix(zenith, high, t / 0.45);
  if (t < 0.82) return Mix(high, low, (t - 0.45) / 0.37);
  return Mix(low, horizon, (t - 0.82) / 0.18);
}

// The light the low sun spreads through the air around it.
Rgb SunGlow(double x, double y) {
  const double d = std::hypot(x - kSunX, (y - kSunY) * 1.25);
  return Add(Scale(Rgb{255, 178, 96}, 0.55 * std::exp(-d / 70)), Scale(Rgb{255, 140, 90}, 0.25 * std::exp(-d / 200)));
}

// The sky; the water mirrors it without the sun's disc, whose reflection
// is the broken path of glints instead.
Rgb SkyAt(double x, double y, bool sunDisc) {
  Rgb c = Add(SkyGradient(y), SunGlow(x, y));
  const double d = std::hypot(x - kSunX, (y - kSunY) * 1.1);
  if (sunDisc && d < 16) c = Mix(c, Rgb{255, 246, 214}, SmoothStep(16, 13, d));
  // Long thin clouds, lit from below by the low sun.
  const double band = SmoothStep(20, 80, y) * SmoothStep(kHorizon - 10, 170, y);
  const double n = Fbm(x / 150.0, y / 22.0, 5);
  const double cover = SmoothStep(0.52, 0.72, n) * band;
  const double lit = Clamp01(0.35 + 0.65 * y / kHorizon) * (0.6 + 0.4 * std::exp(-std::abs(x - kSunX) / 160));
  const Rgb cloud = Mix(Rgb{62, 48, 92}, Rgb{255, 150, 108}, lit);
  return Mix(c, cloud, 0.85 * cover);
}

// Heights of the two ridges above the horizon at column x.
double FarRidge(double x) { return 12 + 44 * std::pow(Fbm(x / 120.0, 3.5, 9, 5), 1.6) + 5 * std::sin(x / 55.0); }
double NearRidge(double x) {
  const double slope = std::max(0.0, 1 - x / 230.0);
  const double trees = 5 * Fbm(x / 5.0, 8.0, 23, 3);
  return slope * slope * 92 + trees * SmoothStep(240, 120, x) + 3;
}

Rgb LandOrSkyAt(double x, double y, bool sunDisc) {
  const double above = kHorizon - y;
  if (above < NearRidge(x)) {
    const double haze = 0.18 * SmoothStep(0, 60, above);
    return Mix(Rgb{30, 26, 44}, Rgb{120, 80, 96}, haze);
  }
  if (above < FarRidge(x)) {
    // Distant hills fade into the air, and the sun's glow lies over them.
    const double haze = 0.55 - 0.25 * Clamp01(above / 40);
    return Add(Mix(Rgb{70, 58, 98}, SkyGradient(y), haze), Scale(SunGlow(x, y), 0.35));
  }
  return SkyAt(x, y, sunDisc);
}

Rgb WaterAt(double x, double y) {
  const double depth = (y - kHorizon) / (kSplash - kHorizon);  // 0 at the horizon, 1 at the bottom
  // Ripples shift the mirrored picture sideways, more in front.
  const double ripple = (1.5 + 6 * depth) * (Fbm(x / 40.0, y / 2.2, 31, 3) - 0.5) * 2;
  const double mirrorY = kHorizon - (y - kHorizon) * 1.05;
  Rgb c = LandOrSkyAt(std::clamp(x + ripple, 0.0, kSplash - 1.0), std::max(mirrorY, 0.0), false);
  c = Mix(c, Rgb{18, 26, 52}, 0.18 + 0.35 * depth);
  // The sun's path: broken bright streaks below the sun, widening in front.
  const double width = 6 + 60 * depth;
  const double path = std::exp(-std::pow((x - kSunX) / width, 2));
  const double glint = SmoothStep(0.58, 0.75, Fbm(x / 9.0, y / 1.3, 47, 3));
  c = Add(c, Scale(Rgb{255, 200, 130}, 0.9 * path * glint));
  // Dark troughs between wavelets.
  const double trough = SmoothStep(0.55, 0.8, Fbm(x / 30.0, y / 1.6, 53, 2));
  return Scale(c, 1 - 0.22 * trough * depth);
}

void PaintReeds(QImage& image, int density) {
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.scale(density, density);
  auto blades = [&](double fromX, double toX, int count, int seed) {
    for (int k = 0; k < count; ++k) {
      const double x = Lerp(fromX, toX, Random01(seed, k, 1));
      const double height = 40 + 70 * Random01(seed, k, 2) * (1 - std::abs(x - (fromX + toX) / 2) / (toX - fromX));
      const double lean = (Random01(seed, k, 3) - 0.5) * 40;
      QPainterPath blade;
      blade.moveTo(x - 1.6, kSplash + 2);
      blade.quadTo(x + lean * 0.3, kSplash - height * 0.6, x + lean, kSplash - height);
      blade.quadTo(x + lean * 0.3 + 1.2, kSplash - height * 0.6, x + 1.6, kSplash + 2);
      p.fillPath(blade, QColor(12, 12, 22, 235));
      if (Random01(seed, k, 4) > 0.78) {  // a bulrush head on some stems
        p.save();
        p.translate(x + lean * 0.85, kSplash - height * 0.9);
        p.rotate(std::atan2(lean, height) * 180 / kPi);
        p.setBrush(QColor(26, 16, 14));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(-2.6, -12, 5.2, 20), 2.6, 2.6);
        p.restore();
      }
    }
  };
  blades(-10, 110, 34, 61);
  blades(318, 410, 26, 67);
}

void Vignette(QImage& image, int density) {
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const double dx = (Sample(x, density) - 200) / 200.0, dy = (Sample(y, density) - 200) / 200.0;
      const double k = 1 - 0.32 * std::pow(dx * dx + dy * dy, 1.3) / 2;
      const double grain = 7 * (Random01(x, y, 97 + 7919 * (density - 1)) - 0.5);
      row[x] = qRgb(Channel(qRed(row[x]) * k + grain), Channel(qGreen(row[x]) * k + grain), Channel(qBlue(row[x]) * k + grain));
    }
  }
}

// Text with a soft dark halo, so it reads over sky and water alike.
void DrawCaption(QPainter& p, const QRectF& box, const QString& text, const QFont& font, const QColor& color) {
  p.setFont(font);
  for (int r = 4; r >= 1; --r) {
    p.setPen(QColor(0, 0, 20, 22));
    for (int a = 0; a < 16; ++a) {
      const double t = 2 * kPi * a / 16;
      p.drawText(box.translated(r * std::cos(t), r * std::sin(t) + 1), Qt::AlignCenter, text);
    }
  }
  p.setPen(color);
  p.drawText(box, Qt::AlignCenter, text);
}

QImage SplashPhotograph(int density) {
  QImage image(kSplash * density, kSplash * density, QImage::Format_RGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const double fx = Sample(x, density), fy = Sample(y, density);
      image.setPixel(x, y, ToQRgb(fy < kHorizon ? LandOrSkyAt(fx, fy, true) : WaterAt(fx, fy)));
    }
  PaintReeds(image, density);
  Vignette(image, density);

  QPainter p(&image);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.scale(density, density);
  QFont title(QStringLiteral("Liberation Serif"));
  title.setPixelSize(58);
  title.setItalic(true);
  title.setBold(true);
  title.setLetterSpacing(QFont::AbsoluteSpacing, 1);
  DrawCaption(p, QRectF(0, 34, kSplash, 70), QStringLiteral("Quillmere"), title, QColor(255, 248, 236));
  QFont tagline(QStringLiteral("Liberation Sans"));
  tagline.setPixelSize(13);
  tagline.setLetterSpacing(QFont::AbsoluteSpacing, 2.5);
  DrawCaption(p, QRectF(0, 98, kSplash, 22), QStringLiteral("ALBUMS \u00B7 COLLAGES \u00B7 POSTCARDS"), tagline,
              QColor(255, 236, 214, 230));
  QFont loading(QStringLiteral("Liberation Sans"));
  loading.setPixelSize(15);
  loading.setBold(true);
  DrawCaption(p, QRectF(0, 352, kSplash, 26), QStringLiteral("Loading... Please wait"), loading, QColor(255, 250, 240));
  return image;
}

bool Save(const QImage& image, const QString& folder, const QString& name) {
  const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
  if (image.save(path, "PNG")) return true;
  std::fprintf(stderr, "quill_artgen: cannot write %s\n", qPrintable(path));
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quill_artgen <folder>\n");
    return 2;
  }
  QGuiApplication app(argc, argv);
  const QString folder = QString::fromLocal8Bit(argv[1]);
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "quill_artgen: cannot create %s\n", argv[1]);
    return 1;
  }
  bool ok = true;
  for (int density : {1, 2, 3}) {
    const QString suffix = density == 1 ? QString() : QStringLiteral("@%1x").arg(density);
    ok = ok && Save(EaselWallpaper(density), folder, "wallpaper_easel" + suffix) &&
         Save(PaletteWallpaper(density), folder, "wallpaper_palette" + suffix) &&
         Save(SplashPhotograph(density), folder, "splash" + suffix);
  }
  return ok ? 0 : 1;
}
