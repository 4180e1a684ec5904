#include "app/artwork.h"

#include <QPainter>
#include <QSvgRenderer>

namespace quill {

namespace {

// Blends every colour channel towards `target` by `amount`, keeping alpha.
QImage TowardsColour(const QImage& source, int target, double amount) {
  QImage image = source.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      auto blend = [&](int c) { return static_cast<int>(c + (target - c) * amount + 0.5); };
      row[x] = qRgba(blend(qRed(row[x])), blend(qGreen(row[x])), blend(qBlue(row[x])), qAlpha(row[x]));
    }
  }
  return image;
}

QImage Hot(const QImage& normal) { return TowardsColour(normal, 255, 0.16); }

QImage Pressed(const QImage& normal) {
  const QImage darker = TowardsColour(normal, 0, 0.14);
  QImage shifted(normal.size(), QImage::Format_ARGB32);
  shifted.fill(Qt::transparent);
  QPainter painter(&shifted);
  painter.drawImage(1, 1, darker);
  return shifted;
}

QImage Disabled(const QImage& normal) {
  QImage image = normal.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // Grey of the same lightness, lifted and faded so it reads as inactive.
      const int grey = 120 + qGray(row[x]) * 110 / 255;
      row[x] = qRgba(grey, grey, grey + 4, qAlpha(row[x]) * 6 / 10);
    }
  }
  return image;
}

QPixmap ToPixmap(QImage image, int devicePixelRatio) {
  image.setDevicePixelRatio(devicePixelRatio);
  return QPixmap::fromImage(image);
}

QImage ArtImage(const char* name) {
  QImage image(QStringLiteral(":/art/%1").arg(QLatin1String(name)));
  return image.convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

QImage RenderSvg(const QString& path, int size) {
  QSvgRenderer renderer(path);
  if (!renderer.isValid()) return {};
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter);
  painter.end();
  return image.convertToFormat(QImage::Format_ARGB32);
}

QImage GlyphInState(const QImage& normal, TGlyphState state) {
  switch (state) {
    case gsHot: return Hot(normal);
    case gsPressed: return Pressed(normal);
    case gsDisabled: return Disabled(normal);
    case gsNormal:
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
  return QIcon::Normal;
}

QIcon::State GlyphIconState(TGlyphState state) { return state == gsChecked ? QIcon::On : QIcon::Off; }

QIcon ButtonGlyph(const QString& name) {
  const QString path = QStringLiteral(":/glyphs/%1.svg").arg(name);
  QIcon icon;
  for (int ratio : {1, 2}) {
    const QImage normal = RenderSvg(path, kGlyphSize * ratio);
    if (normal.isNull()) return {};
    for (TGlyphState state : {gsNormal, gsHot, gsPressed, gsDisabled, gsChecked})
      icon.addPixmap(ToPixmap(GlyphInState(normal, state), ratio), GlyphMode(state), GlyphIconState(state));
    // The states a checked button passes through look as they do unchecked.
    icon.addPixmap(ToPixmap(GlyphInState(normal, gsHot), ratio), QIcon::Active, QIcon::On);
    icon.addPixmap(ToPixmap(GlyphInState(normal, gsPressed), ratio), QIcon::Selected, QIcon::On);
    icon.addPixmap(ToPixmap(GlyphInState(normal, gsDisabled), ratio), QIcon::Disabled, QIcon::On);
  }
  return icon;
}

QIcon MenuIcon(const QString& glyphName) {
  const QString path = QStringLiteral(":/glyphs/%1.svg").arg(glyphName);
  QIcon icon;
  for (int ratio : {1, 2}) {
    const QImage normal = RenderSvg(path, kSmallIconSize * ratio);
    icon.addPixmap(ToPixmap(normal, ratio));
    icon.addPixmap(ToPixmap(GlyphInState(normal, gsDisabled), ratio), QIcon::Disabled);
  }
  return icon;
}

QIcon IconPicture(const QString& name, int size) {
  const QString path = QStringLiteral(":/icons/%1.svg").arg(name);
  QIcon icon;
  for (int ratio : {1, 2}) icon.addPixmap(ToPixmap(RenderSvg(path, size * ratio), ratio));
  return icon;
}

QPixmap ProgramPicture(int size) { return QPixmap::fromImage(RenderSvg(QStringLiteral(":/icons/quillmere.svg"), size)); }

QIcon ProgramIcon() {
  QIcon icon;
  for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(ProgramPicture(size));
  return icon;
}

QImage SplashPhotograph() { return ArtImage("splash.png"); }
QImage EaselWallpaper() { return ArtImage("wallpaper_easel.png"); }
QImage PaletteWallpaper() { return ArtImage("wallpaper_palette.png"); }

}  // namespace quill
