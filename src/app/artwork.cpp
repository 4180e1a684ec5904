/*
 * Builds the program's artwork. SVG glyphs and icons are rendered through an icon engine that
 * draws at each requested device size and keeps every rendering, and density-specific PNG pictures
 * are loaded from resources. The normal rendering of a glyph is the source for its hot, pressed
 * and disabled looks, which are made by per-pixel transforms. LookOf maps a QIcon mode and state
 * to a glyph look. GlyphMode and GlyphIconState map a look back, so for a five-state glyph the
 * pair they return leads LookOf to the same look.
 */
#include "app/artwork.h"

#include <QIconEngine>
#include <QPainter>
#include <QPaintDevice>
#include <QSvgRenderer>
#include <cmath>
#include <map>
#include <tuple>

namespace quill {

namespace {

// Blends every colour channel towards `target` by `amount`, keeping alpha.
QImage TowardsColour(const QImage& source, int target, double amount) {
  // Non-premultiplied ARGB32 lets each scan line be read as QRgb pixels and lets colour be blended
  // without touching alpha.
  QImage image = source.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // With c = 100, target 255 and amount 0.16: 100 + 155 × 0.16 + 0.5 = 125.3, giving 125.
      auto blend = [&](int c) { return static_cast<int>(c + (target - c) * amount + 0.5); };
      row[x] = qRgba(blend(qRed(row[x])), blend(qGreen(row[x])), blend(qBlue(row[x])), qAlpha(row[x]));
    }
  }
  return image;
}

// 16% of the way towards white.
QImage Hot(const QImage& normal) { return TowardsColour(normal, 255, 0.16); }

QImage Pressed(const QImage& normal, int shift) {
  // 14% towards black, then drawn `shift` pixels right and down on a transparent image of the same
  // size. The rightmost and bottom `shift` pixels are cut off.
  const QImage darker = TowardsColour(normal, 0, 0.14);
  QImage shifted(normal.size(), QImage::Format_ARGB32);
  shifted.fill(Qt::transparent);
  QPainter painter(&shifted);
  painter.drawImage(shift, shift, darker);
  return shifted;
}

QImage Disabled(const QImage& normal) {
  QImage image = normal.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // Grey of the same lightness, lifted and faded so it reads as inactive.
      const int grey = 120 + qGray(row[x]) * 110 / 255;
      // qGray 0 maps to 120 and 255 to 230, with blue 4 higher. Alpha keeps 60%, so 255 becomes
      // 153.
      row[x] = qRgba(grey, grey, grey + 4, qAlpha(row[x]) * 6 / 10);
    }
  }
  return image;
}

QImage ArtImage(const QString& name, int density) {
  const QString file = density == 1 ? QStringLiteral(":/art/%1.png").arg(name)
                                    : QStringLiteral(":/art/%1@%2x.png").arg(name).arg(density);
  QImage image = QImage(file).convertToFormat(QImage::Format_ARGB32);
  // Tagging the ratio makes the image draw at its logical size.
  image.setDevicePixelRatio(density);
  return image;
}

// An SVG picture as an icon, rendered afresh at the device size of every
// request (and kept once rendered), so it is sharp at any density. A button
// glyph shows its five states; a plain picture its normal and disabled look.
class TSvgIconEngine : public QIconEngine {
 public:
  TSvgIconEngine(const QString& path, bool fiveStates)
      : path_(path), fiveStates_(fiveStates), valid_(QSvgRenderer(path).isValid()) {}

  bool IsValid() const { return valid_; }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    // The side is the smaller edge in device pixels: a 16 x 16 rect at ratio 1.5 gives 24.
    painter->drawPixmap(rect, Rendered(static_cast<int>(std::lround(std::min(rect.width(), rect.height()) * ratio)),
                                       mode, state, ratio));
  }

  // Any requested size can be rendered, so it is returned unchanged.
  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return scaledPixmap(size, mode, state, 1.0);
  }

  // `size` is in device pixels, already `scale` times the logical size.
  QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state, qreal scale) override {
    return Rendered(std::min(size.width(), size.height()), mode, state, scale);
  }

  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    return {QSize(kSmallIconSize, kSmallIconSize), QSize(kGlyphSize, kGlyphSize)};
  }

  bool isNull() override { return !IsValid(); }
  QIconEngine* clone() const override { return new TSvgIconEngine(*this); }

 private:
  // The picture `side` device pixels square, tagged with `scale`.
  QPixmap Rendered(int side, QIcon::Mode mode, QIcon::State state, qreal scale) {
    // A side of at least 1 keeps RenderSvg from making an empty image.
    side = std::max(side, 1);
    const TGlyphState look = LookOf(mode, state);
    // Rounded scale, at least 1. At scale 2 a pressed glyph moves 2 device pixels; at 1.25 it
    // moves 1.
    const int shift = std::max(1, static_cast<int>(std::lround(scale)));  // one logical pixel
    // operator[] inserts a null pixmap on first lookup, which triggers rendering. A failed render
    // returns early and leaves the entry null, so the next request tries again.
    QPixmap& kept = rendered_[{side, look, shift}];
    if (kept.isNull()) {
      const QImage normal = RenderSvg(path_, side);
      if (normal.isNull()) return {};
      kept = QPixmap::fromImage(GlyphInState(normal, look, shift));
    }
    // A copy, so tagging its ratio leaves the kept pixmap untouched. One kept pixmap serves every
    // scale with the same side and shift.
    QPixmap shown = kept;
    shown.setDevicePixelRatio(scale);
    return shown;
  }

  TGlyphState LookOf(QIcon::Mode mode, QIcon::State state) const {
    // Disabled wins for both kinds of picture. Active and Selected take precedence over the On
    // state, so checked shows only in Normal mode.
    if (mode == QIcon::Disabled) return gsDisabled;
    if (!fiveStates_) return gsNormal;
    if (mode == QIcon::Active) return gsHot;
    if (mode == QIcon::Selected) return gsPressed;
    return state == QIcon::On ? gsChecked : gsNormal;
  }

  QString path_;
  bool fiveStates_;
  bool valid_;
  std::map<std::tuple<int, TGlyphState, int>, QPixmap> rendered_;  // by side, look and shift
};

QIcon SvgIcon(const QString& path, bool fiveStates) {
  auto engine = std::make_unique<TSvgIconEngine>(path, fiveStates);
  // An invalid picture gives a null icon and the engine is freed. Otherwise the QIcon takes
  // ownership of the released engine.
  if (!engine->IsValid()) return {};
  return QIcon(engine.release());
}

}  // namespace

QImage RenderSvg(const QString& path, int size) {
  QSvgRenderer renderer(path);
  if (!renderer.isValid()) return {};
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  // Starts transparent so areas the SVG does not cover stay clear.
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter);
  // Painting is ended before the image is converted, so the conversion sees the finished
  // rendering.
  painter.end();
  // Returned non-premultiplied, the form the state transforms expect.
  return image.convertToFormat(QImage::Format_ARGB32);
}

QImage GlyphInState(const QImage& normal, TGlyphState state, int shift) {
  switch (state) {
    case gsHot: return Hot(normal);
    case gsPressed: return Pressed(normal, shift);
    case gsDisabled: return Disabled(normal);
    case gsNormal:
    // Normal and checked return the rendering unchanged; checked differs only through the icon's
    // On state.
    case gsChecked: break;
  }
  return normal;
}

QIcon::Mode GlyphMode(TGlyphState state) {
  switch (state) {
    case gsHot: return QIcon::Active;
    case gsPressed: return QIcon::Selected;
    case gsDisabled: return QIcon::Disabled;
    case gsNormal:
    case gsChecked: break;
  }
  // Checked maps to Normal here; its On state comes from GlyphIconState.
  return QIcon::Normal;
}

QIcon::State GlyphIconState(TGlyphState state) { return state == gsChecked ? QIcon::On : QIcon::Off; }

QIcon ButtonGlyph(const QString& name) { return SvgIcon(QStringLiteral(":/glyphs/%1.svg").arg(name), true); }

// Same glyph folder as ButtonGlyph, but only the normal and disabled looks.
QIcon MenuIcon(const QString& glyphName) { return SvgIcon(QStringLiteral(":/glyphs/%1.svg").arg(glyphName), false); }

QIcon IconPicture(const QString& name) { return SvgIcon(QStringLiteral(":/icons/%1.svg").arg(name), false); }

QPixmap ProgramPicture(int size) { return QPixmap::fromImage(RenderSvg(QStringLiteral(":/icons/quillmere.svg"), size)); }

QIcon ProgramIcon() {
  QIcon icon;
  // Each size is rendered directly from the SVG rather than scaled from another.
  for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(ProgramPicture(size));
  return icon;
}

int ArtDensityFor(double ratio) {
  // Takes the first density in list order that is not below the ratio. Above every entry, the last
  // one is used.
  for (int density : kArtDensities)
    if (density >= ratio) return density;
  return std::end(kArtDensities)[-1];
}

QImage SplashPhotograph(int density) { return ArtImage(QStringLiteral("splash"), density); }
QImage EaselWallpaper(int density) { return ArtImage(QStringLiteral("wallpaper_easel"), density); }
QImage PaletteWallpaper(int density) { return ArtImage(QStringLiteral("wallpaper_palette"), density); }

}  // namespace quill
