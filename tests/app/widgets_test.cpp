/*
 * Checks the painting helpers and small widgets by drawing into images or grabbing widgets and
 * reading single pixels. The tests cover PaintGradient's equal bands in both directions,
 * PaintPenWidthSample's line, and the pen width list that draws items with it, including the
 * selected highlight. They also cover the colour swatch's centred rounded square and the order in
 * which the speed button picks its glyph state. The results depend on exact pixel colours, so a
 * change to any drawing step shows up here.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "app/widgets/colorswatch.h"
#include "app/widgets/gradientpanel.h"
#include "app/widgets/penwidthcombo.h"
#include "app/widgets/speedbutton.h"

namespace quill {
namespace {

TEST(PaintGradient, FillsEqualBandsFromTheFirstColourToTheLast) {
  QImage image(10, 400, QImage::Format_RGB32);
  QPainter painter(&image);
  // The 200 bands go from (255,255,255) to (160,160,164), two rows each. Row 200 is the start of
  // band 100, about halfway, so its red falls between 205 and 210 (midpoint 207.5).
  PaintGradient(painter, image.rect(), TGradient{QColor(255, 255, 255), QColor(160, 160, 164), 200, Qt::Vertical});
  painter.end();
  EXPECT_EQ(image.pixelColor(5, 0), QColor(255, 255, 255));
  EXPECT_EQ(image.pixelColor(5, 1), QColor(255, 255, 255)) << "200 bands over 400 rows: two rows each";
  EXPECT_EQ(image.pixelColor(5, 399), QColor(160, 160, 164));
  EXPECT_LT(image.pixelColor(5, 200).red(), 210);
  EXPECT_GT(image.pixelColor(5, 200).red(), 205);

  QImage across(100, 2, QImage::Format_RGB32);
  QPainter p2(&across);
  // 100 bands over 100 columns give one column each, so the first and last columns hold the end
  // colours exactly.
  PaintGradient(p2, across.rect(), TGradient{QColor(216, 216, 216), QColor(255, 255, 255), 100, Qt::Horizontal});
  p2.end();
  EXPECT_EQ(across.pixelColor(0, 1), QColor(216, 216, 216));
  EXPECT_EQ(across.pixelColor(99, 1), QColor(255, 255, 255));
}

// Rows of the line drawn right of the "k px" label.
int LineThickness(int width) {
  QImage image(69, 18, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  PaintPenWidthSample(painter, image.rect(), width, Qt::black);
  painter.end();
  // Only pixels of exactly black count, so a line with soft edges would come out thinner than its
  // width.
  const int column = 60;  // well right of the label
  int dark = 0;
  for (int y = 0; y < image.height(); ++y) dark += image.pixelColor(column, y) == QColor(Qt::black);
  return dark;
}

TEST(PenWidthCombo, DrawsEachItemAsItsNumberAndALineOfThatManyPixels) {
  // Widths 1 to 6 must each give exactly that many black rows.
  for (int k = 1; k <= 6; ++k) EXPECT_EQ(LineThickness(k), k) << k;

  TPenWidthCombo list(QStringLiteral("cb_PenWidth"), QStringLiteral("Pen Width"));
  ASSERT_EQ(list.count(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(list.itemText(i), QString::number(i + 1));
  EXPECT_EQ(list.currentIndex(), 0);
  // CurrentWidth is the index plus one, so index 4 gives 5.
  EXPECT_EQ(list.CurrentWidth(), 1);
  list.setCurrentIndex(4);
  EXPECT_EQ(list.CurrentWidth(), 5);
}

TEST(PenWidthCombo, TheSelectedItemIsDrawnInTheHighlightColours) {
  TPenWidthCombo list(QStringLiteral("cb_PenWidth"), QStringLiteral("Pen Width"));
  QStyleOptionViewItem option;
  option.rect = QRect(0, 0, 69, 18);
  option.palette = list.palette();
  option.state = QStyle::State_Selected | QStyle::State_Enabled;
  QImage image(69, 18, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  // This paints item 2 (width 3) through the delegate in the selected state. Pixel (1,1) must show
  // the Highlight fill and (60,9), the middle row of 18, the line in HighlightedText.
  list.itemDelegate()->paint(&painter, option, list.model()->index(2, 0));
  painter.end();
  EXPECT_EQ(image.pixelColor(1, 1), list.palette().color(QPalette::Highlight));
  EXPECT_EQ(image.pixelColor(60, 9), list.palette().color(QPalette::HighlightedText));
}

TEST(ColorSwatch, ShowsItsFillInsideARoundedSquareOfItsOutlineColour) {
  // The outline 0x804000 is held as a TColor with blue in its high byte, so the test expects it
  // drawn as RGB(0,64,128).
  TColorSwatch swatch(QStringLiteral("Shape3"), QStringLiteral("Pen Color"), 0x804000, clBlack);
  swatch.resize(24, 42);
  // The square is as wide as the widget and centred vertically: (42 − 24) / 2 = 9.
  EXPECT_EQ(swatch.SquareRect(), QRect(0, 9, 24, 24));
  QImage shot = swatch.grab().toImage();
  EXPECT_EQ(shot.pixelColor(12, 21), QColor(0, 0, 0));
  EXPECT_EQ(shot.pixelColor(12, 9), QColor(0, 64, 128)) << "the outline, RGB(0, 64, 128)";
  swatch.SetFill(RGBColor(255, 0, 0));
  shot = swatch.grab().toImage();
  EXPECT_EQ(shot.pixelColor(12, 21), QColor(255, 0, 0));
  // Pixel (0,9) is the square's top-left corner, which the rounding leaves outside the outline.
  EXPECT_NE(shot.pixelColor(0, 9), QColor(0, 64, 128)) << "the corners are rounded off";
}

TEST(SpeedButton, TakesTheLookOfItsStateInOrderOfPrecedence) {
  TSpeedButton button(QStringLiteral("bt_Fit"), QStringLiteral("fit_page"), QStringLiteral("Fit Page"));
  EXPECT_EQ(button.size(), QSize(42, 42));
  EXPECT_EQ(button.toolTip(), QStringLiteral("Fit Page"));
  EXPECT_TRUE(button.autoRaise());
  // Disabled takes precedence over pressed, pressed over checked, and checked over normal.
  EXPECT_EQ(button.CurrentGlyphState(), gsNormal);
  button.setCheckable(true);
  button.setChecked(true);
  EXPECT_EQ(button.CurrentGlyphState(), gsChecked);
  button.setDown(true);
  EXPECT_EQ(button.CurrentGlyphState(), gsPressed);
  button.setEnabled(false);
  EXPECT_EQ(button.CurrentGlyphState(), gsDisabled);
}

TEST(SpeedButton, AFlatButtonShowsOnlyItsPictureUntilChecked) {
  TSpeedButton button(QStringLiteral("bt_Fit"), QStringLiteral("fit_page"), QStringLiteral("Fit Page"));
  button.setCheckable(true);
  QImage flat = button.grab().toImage();
  // Pixel (1,20) lies at the left edge, halfway down, where the frame appears only once the button
  // is checked.
  const QColor corner = flat.pixelColor(1, 20);
  button.setChecked(true);
  QImage checked = button.grab().toImage();
  EXPECT_NE(checked.pixelColor(1, 20), corner) << "a checked button shows its frame";
}

}  // namespace
}  // namespace quill
