/*
 * Tests the bridge between QImage and TPxBitmap. CopyFromQImage keeps the size and pixels and
 * picks the nearest pixel format. ToQImage converts back, alpha included, and WrapAsQImage shares
 * the bitmap's own rows, so painting through the wrap writes into the bitmap.
 */
#include "platform/gui/qimagebridge.h"

#include <gtest/gtest.h>

#include <QPainter>

namespace quill {
namespace {

TEST(QImageBridge, CopyTakesSizeAndNearestFormat) {
  struct Case {
    QImage::Format qt;
    TPxPixelFormat expected;
  };
  const Case cases[] = {
      {QImage::Format_Mono, pxpf1Bit},          {QImage::Format_Indexed8, pxpf8Palette},
      {QImage::Format_Grayscale8, pxpf8Grey},   {QImage::Format_Grayscale16, pxpf16Grey},
      {QImage::Format_RGB888, pxpf24RGB},       {QImage::Format_RGB16, pxpf24RGB},
      {QImage::Format_RGB32, pxpf32RGB},        {QImage::Format_ARGB32, pxpf32RGB},
      {QImage::Format_RGBA64, pxpf48RGB},
  };
  for (const Case& c : cases) {
    // Every case starts from white with one black pixel, values that survive even the 1-bit
    // format, so each case can check the same two pixels.
    QImage image(7, 5, QImage::Format_ARGB32);
    image.fill(Qt::white);
    image.setPixel(2, 3, qRgb(0, 0, 0));
    image = image.convertToFormat(c.qt);
    TPxBitmap bitmap;
    CopyFromQImage(bitmap, image);
    EXPECT_EQ(bitmap.PixelFormat(), c.expected) << c.qt;
    EXPECT_EQ(bitmap.Width(), 7);
    EXPECT_EQ(bitmap.Height(), 5);
    EXPECT_EQ(bitmap.PixelRGB(0, 0), (TRGB{255, 255, 255})) << c.qt;
    EXPECT_EQ(bitmap.PixelRGB(2, 3), (TRGB{0, 0, 0})) << c.qt;
  }
}

TEST(QImageBridge, ColourChannelsLandInTheirPlaces) {
  QImage image(2, 1, QImage::Format_RGB888);
  image.setPixel(1, 0, qRgb(200, 100, 50));
  TPxBitmap bitmap;
  CopyFromQImage(bitmap, image);
  // TRGB holds blue, green, red, so qRgb(200, 100, 50) reads back as {50, 100, 200}.
  EXPECT_EQ(bitmap.PixelRGB(1, 0), (TRGB{50, 100, 200}));
  const QImage back = ToQImage(bitmap);
  EXPECT_EQ(back.pixel(1, 0), qRgb(200, 100, 50));
}

TEST(QImageBridge, PaintingThroughTheWrapWritesTheBitmapsOwnRows) {
  TPxBitmap bitmap(9, 5, pxpf24RGB);
  {
    QImage wrap = WrapAsQImage(bitmap);
    ASSERT_EQ(wrap.constBits(), bitmap.Bits()) << "no copy";
    QPainter painter(&wrap);
    painter.fillRect(QRect(2, 1, 3, 2), QColor(10, 20, 30));
  }
  EXPECT_EQ(bitmap.PixelRGB(2, 1), (TRGB{30, 20, 10}));
  EXPECT_EQ(bitmap.PixelRGB(4, 2), (TRGB{30, 20, 10}));
  // fillRect(2, 1, 3, 2) covers x = 2..4 and y = 1..2, so (5, 2) keeps the new bitmap's black.
  EXPECT_EQ(bitmap.PixelRGB(5, 2), (TRGB{0, 0, 0}));
  // A CMYK bitmap has no QImage layout to share, so the wrap is a null image.
  EXPECT_TRUE(WrapAsQImage(TPxBitmap(3, 3, pxpfCMYK)).isNull());
}

TEST(QImageBridge, ToQImageCarriesTheAlphaChannel) {
  TPxBitmap bitmap(2, 2, pxpf24RGB);
  bitmap.Fill(clWhite);
  // Only pixel (1, 1) gets an alpha value; the others come out opaque at 255.
  bitmap.AlphaChannel().Scanline(1)[1] = 77;
  const QImage image = ToQImage(bitmap);
  EXPECT_EQ(qAlpha(image.pixel(1, 1)), 77);
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 255);
}

}  // namespace
}  // namespace quill
