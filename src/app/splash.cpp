#include "app/splash.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPainter>
#include <QScreen>
#include <QStyle>
#include <QWindow>

#include "app/artwork.h"
#include "platform/widgets/bevel.h"

namespace quill {

namespace {
// Long enough for any window system to map a window, short enough that a
// display which never reports it does not delay start-up noticeably.
constexpr int kExposeWaitMs = 1000;
}  // namespace

TSplashForm::TSplashForm()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      picture_(SplashPhotograph()) {
  setObjectName(QStringLiteral("SplashForm"));
  setFixedSize(kSize, kSize);
  setEnabled(false);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TSplashForm::ShowAndPaint() {
  const QRect desktop = screen()->availableGeometry();
  move(desktop.center() - rect().center());
  show();
  const QDeadlineTimer deadline(kExposeWaitMs);
  while (!(windowHandle() && windowHandle()->isExposed()) && !deadline.hasExpired())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TSplashForm::paintEvent(QPaintEvent*) {
  // The photograph painted for the screen's density, reduced smoothly when
  // the screen's ratio lies between two of them.
  const int density = ArtDensityFor(devicePixelRatioF());
  if (picture_.devicePixelRatio() != density) picture_ = SplashPhotograph(density);
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(rect(), picture_);
  // A raised bevel: light above and left, shadow below and right.
  const QRect r = rect();
  const QColor light(255, 255, 255, 200), lighter(255, 255, 255, 110);
  const QColor dark(0, 0, 0, 190), darker(0, 0, 0, 110);
  DrawBevel(painter, r, light, dark);
  DrawBevel(painter, r.adjusted(1, 1, -1, -1), lighter, darker);
}

}  // namespace quill
