// quill_screenshot: the main window at work, saved as a PNG for the AppStream
// metadata (docs/screenshots/main-window.png, through scripts/screenshot.sh).
//
//   quill_screenshot <file.png>
//
// Starts the program as usual, fills the Images Palette with five landscape
// photographs painted here, lays three of them out on the easel's page, adds
// the page to the Pages Palette and saves the window's picture. Everything is
// drawn from fixed numbers, so every run makes the same picture.
#include <QAbstractButton>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <cmath>
#include <cstdio>

#include "app/artwork.h"
#include "app/mainwindow.h"
#include "app/startup.h"
#include "palettes/pxmultiview.h"
#include "platform/gui/qimagebridge.h"
#include "platform/widgets/application.h"

namespace {

struct TScene {
  QColor skyTop, skyBottom, sun, far, near, water;
  double sunX, sunY;
};

// A landscape: a sky, a sun, two ridges of hills and a lake that mirrors them.
QImage Landscape(const TScene& scene, int seed) {
  QImage image(1200, 800, QImage::Format_RGB32);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  QLinearGradient sky(0, 0, 0, 560);
  sky.setColorAt(0, scene.skyTop);
  sky.setColorAt(1, scene.skyBottom);
  painter.fillRect(image.rect(), sky);
  painter.setPen(Qt::NoPen);
  painter.setBrush(scene.sun);
  painter.drawEllipse(QPointF(scene.sunX * 1200, scene.sunY * 560), 60, 60);

  const auto ridge = [&](double base, double height, double waves, const QColor& colour) {
    QPainterPath path(QPointF(0, 800));
    for (int x = 0; x <= 1200; x += 10) {
      const double t = x / 1200.0;
      const double y = base - height * (0.6 * std::sin(t * waves + seed) + 0.4 * std::sin(t * waves * 2.7 + seed * 1.9));
      path.lineTo(x, y);
    }
    path.lineTo(1200, 800);
    painter.setBrush(colour);
    painter.drawPath(path);
  };
  ridge(470, 90, 5.0, scene.far);
  ridge(540, 60, 8.0, scene.near);

  QLinearGradient lake(0, 560, 0, 800);
  lake.setColorAt(0, scene.water.lighter(130));
  lake.setColorAt(1, scene.water.darker(160));
  painter.fillRect(QRect(0, 560, 1200, 240), lake);
  painter.setPen(QPen(scene.sun.lighter(110), 4, Qt::SolidLine, Qt::RoundCap));
  for (int i = 0; i < 6; ++i) {
    const double y = 590 + i * 28;
    const double half = 70 - i * 9;
    painter.drawLine(QPointF(scene.sunX * 1200 - half, y), QPointF(scene.sunX * 1200 + half, y));
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: quill_screenshot FILE.png\n");
    return 2;
  }
  quill::TQuillApplication app(argc, argv);
  // Start-up holds the splash for its seconds; here time moves as it sleeps.
  uint64_t now = 0;
  const quill::TStartupClock clock{.TickCount = [&] { return now; }, .Sleep = [&](uint32_t ms) { now += ms; }};
  const std::unique_ptr<quill::TForm1> form = quill::StartUp(clock);
  form->resize(1280, 800);
  form->show();
  QCoreApplication::processEvents();

  const TScene scenes[] = {
      {QColor(0x27, 0x30, 0x6a), QColor(0xf0, 0x9a, 0x6e), QColor(0xff, 0xe1, 0xa8), QColor(0x5b, 0x3f, 0x72),
       QColor(0x2e, 0x25, 0x4a), QColor(0x6a, 0x5a, 0x9a), 0.62, 0.78},
      {QColor(0x3b, 0x7d, 0xd8), QColor(0xbf, 0xe3, 0xf7), QColor(0xff, 0xf6, 0xd0), QColor(0x5f, 0x8f, 0x6a),
       QColor(0x2f, 0x6b, 0x3c), QColor(0x3f, 0x8a, 0xb8), 0.25, 0.3},
      {QColor(0x1c, 0x2a, 0x44), QColor(0x9f, 0xb8, 0xd0), QColor(0xf4, 0xf4, 0xf4), QColor(0x8a, 0x9a, 0xb0),
       QColor(0x4c, 0x5a, 0x70), QColor(0x5a, 0x72, 0x90), 0.8, 0.35},
      {QColor(0xd8, 0x6a, 0x3a), QColor(0xff, 0xd2, 0x7a), QColor(0xff, 0xf2, 0xc0), QColor(0xa0, 0x55, 0x40),
       QColor(0x6a, 0x34, 0x2a), QColor(0xc0, 0x70, 0x50), 0.45, 0.85},
      {QColor(0x5a, 0xa0, 0xd0), QColor(0xe8, 0xf0, 0xe0), QColor(0xff, 0xff, 0xe8), QColor(0x7a, 0xa0, 0x5a),
       QColor(0x4a, 0x78, 0x3a), QColor(0x4a, 0x9a, 0xa0), 0.7, 0.2},
  };
  quill::TPxMultiView& images = form->ImagesPalette();
  int seed = 1;
  for (const TScene& scene : scenes) {
    quill::TPxBitmap picture;
    quill::CopyFromQImage(picture, Landscape(scene, seed++));
    images.AddEntryFromBitmap(picture);
  }

  // The page: a large picture above two smaller ones, with margins.
  auto* addImage = form->findChild<QAbstractButton*>(QStringLiteral("LMDSpeedButton1"));
  auto* addPage = form->findChild<QAbstractButton*>(QStringLiteral("LMDSpeedButton2"));
  if (!addImage || !addPage) {
    std::fprintf(stderr, "quill_screenshot: the window has no Add Image or Add Page button\n");
    return 1;
  }
  quill::TEaselView& easel = form->Easel();
  const struct {
    int entry, left, top, width;
  } placements[] = {{0, 150, 180, 1800}, {1, 150, 1500, 870}, {3, 1080, 1500, 870}};
  for (const auto& place : placements) {
    images.SetSelectedIndex(place.entry);
    addImage->click();
    const int h = quill::TEaselView::kLastAdded;
    easel.SetObjLeft(h, place.left);
    easel.SetObjTop(h, place.top);
    easel.SetObjWidth(h, place.width);
    easel.SetObjHeight(h, place.width * 2 / 3);
  }
  easel.Update();
  addPage->click();
  images.SetSelectedIndex(3);
  QCoreApplication::processEvents();

  if (!form->grab().save(QString::fromLocal8Bit(argv[1]), "PNG")) {
    std::fprintf(stderr, "quill_screenshot: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
