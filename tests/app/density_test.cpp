// The window on a screen of the density QT_SCALE_FACTOR gives (CTest runs
// these cases at 1, 1.5 and 2): the easel and the palettes compose at the
// screen's ratio, their widgets show one buffer pixel per device pixel, and
// the mouse works in logical pixels as at ratio 1.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <cmath>
#include <string>

#include "app/artwork.h"
#include "app/help/aboutbox.h"
#include "app/mainwindow.h"
#include "app/splash.h"
#include "fakeclock.h"
#include "palettes/pxmultiview.h"
#include "platform/widgets/pxviewhost.h"

namespace quill {
namespace {

constexpr TRGB kBlack{0, 0, 0};
constexpr TRGB kWhite{255, 255, 255};

class WindowDensity : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TForm1>(fake.Clock());
    form->show();
    QCoreApplication::processEvents();
  }

  double Ratio() const { return form->devicePixelRatioF(); }
  TDeviceScale Device() const { return TDeviceScale{Ratio()}; }

  static TPxViewHost& HostOf(TPxView& view) {
    auto* host = dynamic_cast<TPxViewHost*>(view.Host());
    EXPECT_NE(host, nullptr);
    return *host;
  }

  // What the widget shows, in device pixels.
  static QImage Shown(TPxView& view) {
    QImage shot = HostOf(view).grab().toImage().convertToFormat(QImage::Format_RGB32);
    return shot;
  }

  static TRGB At(const QImage& image, int x, int y) {
    const QRgb p = image.pixel(x, y);
    return TRGB{static_cast<uint8_t>(qBlue(p)), static_cast<uint8_t>(qGreen(p)), static_cast<uint8_t>(qRed(p))};
  }

  static void Mouse(TPxView& view, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    TPxViewHost& host = HostOf(view);
    const QPoint client = at + QPoint(view.BorderWidth(), view.BorderWidth());
    QCursor::setPos(host.mapToGlobal(client));  // where the easel reads the pointer while dragging
    QMouseEvent event(type, client, host.mapToGlobal(client), Qt::LeftButton, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(&host, &event);
  }

  TFakeClock fake;
  std::unique_ptr<TForm1> form;
};

TEST_F(WindowDensity, TheControlsComposeAtTheRatioOfTheirScreen) {
  const double expected = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() : 1.0;
  EXPECT_DOUBLE_EQ(Ratio(), expected);
  for (TPxView* view : {static_cast<TPxView*>(&form->Easel()), static_cast<TPxView*>(&form->ImagesPalette()),
                        static_cast<TPxView*>(&form->PagesPalette())}) {
    Shown(*view);
    EXPECT_DOUBLE_EQ(view->DevicePixelRatio(), Ratio());
    EXPECT_EQ(view->BackBuffer().Width(), Device().Extent(view->ClientWidth()));
    EXPECT_EQ(view->BackBuffer().Height(), Device().Extent(view->ClientHeight()));
  }
}

// A page striped in alternate black and white columns and a striped picture
// placed on a white band of it at its own size, at logical zoom 100 / ratio
// (50 % on a screen of ratio 2): on the screen the device columns alternate.
TEST_F(WindowDensity, AtZoomOneOverTheRatioThePageAndItsPictureShowOneDeviceColumnPerPixel) {
  TEaselView& easel = form->Easel();
  TPxBitmap& page = easel.ViewBitmap();
  page.Allocate(300, 200, pxpf24RGB);
  page.Fill(clWhite);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 300; ++x) reinterpret_cast<TRGB*>(page.Scanline(y))[x] = x % 2 ? kBlack : kWhite;
  TPxBitmap stripes(40, 6, pxpf24RGB);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 40; ++x) reinterpret_cast<TRGB*>(stripes.Scanline(y))[x] = x % 2 ? kWhite : kBlack;
  const int h = easel.AddObject();
  easel.Object(h)->Kind = pxvkPicture;
  easel.Object(h)->Frame = TPxVFrame{11, 11, 50, 16};
  easel.SetObjBitmap(h, &stripes);
  easel.SetAutoFit(false);
  easel.Update();
  easel.SetZoomPercent(100 / Ratio());

  const QImage shown = Shown(easel);
  const int border = Device().Edge(easel.BorderWidth());
  const int left = border + easel.BitmapToDeviceX(0);
  std::string band, picture, bandExpected, pictureExpected;
  for (int col = 0; col < 60; ++col) {
    const auto cls = [](TRGB p) { return p == kBlack ? '#' : p == kWhite ? '.' : '?'; };
    band += cls(At(shown, left + col, border + easel.BitmapToDeviceY(5)));
    picture += cls(At(shown, left + col, border + easel.BitmapToDeviceY(13)));
    bandExpected += col % 2 ? '#' : '.';
    pictureExpected += col >= 11 && col < 51 && (col - 11) % 2 == 0 ? '#' : '.';
  }
  EXPECT_EQ(band, bandExpected);
  EXPECT_EQ(picture, pictureExpected);
}

// A corner grip is taken at its logical point and dragged by logical pixels:
// the object grows by the same page pixels at every ratio.
TEST_F(WindowDensity, GripsAndHitTestsTakeTheMouseAtTheirLogicalPoints) {
  TEaselView& easel = form->Easel();
  easel.SetAutoFit(false);
  easel.Update();
  easel.SetZoomPercent(50);
  easel.SetScrollX(0);
  easel.SetScrollY(0);
  const int h = easel.AddObject();
  easel.Object(h)->Kind = pxvkBox;
  easel.Object(h)->Frame = TPxVFrame{100, 100, 300, 200};
  easel.SelectObject(h);
  form->findChild<QAbstractButton*>(QStringLiteral("bt_Selection"))->click();  // the select tool
  Shown(easel);
  const QPoint corner(easel.BitmapToScreenX(300), easel.BitmapToScreenY(200));
  EXPECT_EQ(easel.GripAt(corner.x(), corner.y()), (TPxGripHit{0, 2}));  // the first selected, its corner
  EXPECT_EQ(easel.GripAt(corner.x() + 6, corner.y()).Grip, pxgNone);
  Mouse(easel, QEvent::MouseButtonPress, corner, Qt::LeftButton);
  Mouse(easel, QEvent::MouseMove, corner + QPoint(20, 10), Qt::LeftButton);
  Mouse(easel, QEvent::MouseButtonRelease, corner + QPoint(20, 10), Qt::NoButton);
  EXPECT_EQ(easel.Object(h)->Frame, (TPxVFrame{100, 100, 340, 220}));
}

// The palette's cells lie, hit and select where they do at ratio 1; the
// screen shows the grey outline at the device edge of the cell.
TEST_F(WindowDensity, PaletteCellsKeepTheirLogicalLayout) {
  TPxMultiView& palette = form->ImagesPalette();
  for (int i = 0; i < 2; ++i) {
    TPxBitmap picture(300, 200, pxpf24RGB);
    picture.Fill(RGBColor(200, 30, 30));
    palette.AddEntryFromBitmap(picture);
  }
  palette.ClearSelection();
  EXPECT_EQ(palette.EntryPosition(1), (TPoint{4, 118}));
  Mouse(palette, QEvent::MouseButtonPress, QPoint(50, 160), Qt::LeftButton);
  Mouse(palette, QEvent::MouseButtonRelease, QPoint(50, 160), Qt::NoButton);
  EXPECT_EQ(palette.SelectedIndex(), 1);
  EXPECT_EQ(palette.HitTest(50, 116), -1);

  const QImage shown = Shown(palette);
  const TDeviceScale d = Device();
  const int border = d.Edge(palette.BorderWidth());
  // Left of the first cell: one logical pixel of grey outline.
  EXPECT_EQ(At(shown, border + d.Edge(4) - 1, border + d.Edge(60)), ToRGB(clGray));
  EXPECT_EQ(At(shown, border + d.Edge(4) - d.Length(1), border + d.Edge(60)), ToRGB(clGray));
  EXPECT_NE(At(shown, border + d.Edge(4) - d.Length(1) - 1, border + d.Edge(60)), ToRGB(clGray));
}

// The splash shows the photograph painted for the screen's density (reduced
// from the next denser one between two), and the about box renders the
// program's picture for it.
TEST_F(WindowDensity, TheSplashAndTheAboutBoxArePaintedForTheScreen) {
  TSplashForm splash;
  const QImage shown = splash.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const int side = static_cast<int>(std::lround(TSplashForm::kSize * Ratio()));
  ASSERT_EQ(shown.size(), QSize(side, side));
  const int density = ArtDensityFor(Ratio());
  EXPECT_DOUBLE_EQ(splash.Picture().devicePixelRatio(), density);
  if (density == Ratio()) {
    // Inside the bevel the screen shows the photograph's own pixels.
    const QImage photo = SplashPhotograph(density).convertToFormat(QImage::Format_RGB32);
    int differing = 0;
    for (int y = 10; y < side - 10; ++y)
      for (int x = 10; x < side - 10; ++x) differing += shown.pixel(x, y) != photo.pixel(x, y);
    EXPECT_EQ(differing, 0);
  }

  TAboutBox box;
  box.show();
  QCoreApplication::processEvents();
  const QPixmap picture = box.findChild<QLabel*>("ProgramIcon")->pixmap();
  EXPECT_DOUBLE_EQ(picture.devicePixelRatio(), Ratio());
  EXPECT_EQ(picture.width(), static_cast<int>(std::lround(110 * Ratio())));
}

}  // namespace
}  // namespace quill
