// Laying out and drawing formatted text: line breaks, alignment, margins,
// line heights, the zoomed path and what the caches keep.
#include <gtest/gtest.h>

#include <string>

#include "platform/control/testhost.h"
#include "textcontrol_fixture.h"

namespace quill {
namespace {

using testing::Draw;
using testing::Format;
using testing::Lend;

// What the platform says of a font of this height: cell height, internal
// leading and the width of one character.
struct TMetrics {
  int Height, Leading, Descent;
};
TMetrics MetricsOf(int32_t height) {
  TPxBitmap b(4, 4, pxpf24RGB);
  TPlatformCanvas canvas(b);
  canvas.Font() = testing::ControlFont(height);
  const TTextMetric m = canvas.TextMetrics();
  return {m.Height, m.InternalLeading, m.Descent};
}
int WidthOf(std::string_view text, int32_t height) {
  TPxBitmap b(4, 4, pxpf24RGB);
  TPlatformCanvas canvas(b);
  canvas.Font() = testing::ControlFont(height);
  return canvas.TextWidth(text);
}

// The line top of every character, to read where lines break.
std::vector<int> LineTops(const TPxTextControl& c) {
  std::vector<int> tops;
  for (int i = 0; i < c.TextLength(); ++i) tops.push_back(c.CharLineTop(i));
  return tops;
}

// Index of the first character on a later line than character 0.
int SecondLineStart(const TPxTextControl& c) {
  for (int i = 1; i < c.TextLength(); ++i)
    if (c.CharLineTop(i) != c.CharLineTop(0)) return i;
  return -1;
}

// Chinese and Japanese wrap between their characters, even where a blank
// earlier on the line would have taken the break; words of spaced scripts
// still wrap at their blanks only.
TEST(PxTextLayout, IdeographsWrapBetweenThemselves) {
  struct Case {
    std::string text;
    bool atBlank;  // whether the first line ends with the blank
  };
  const Case cases[] = {
      {"日本 東京の夏祭りの写真と京都の秋", false},
      {"Tokyo 東京の夏祭りの写真と京都の秋", false},
      {"Lorem ipsum dolor sit amet consectetur", true},
  };
  for (const Case& k : cases) {
    TPxTextControl c;
    Lend(c, k.text, {Format(-16)});
    Draw(c, 130, 200);
    const int second = SecondLineStart(c);
    ASSERT_GT(second, 0) << k.text;
    const std::string first = k.text.substr(0, static_cast<size_t>(second));
    EXPECT_EQ(first.ends_with(' '), k.atBlank) << first;
    // More than the first word went on the first line.
    EXPECT_GT(first.size(), k.text.find(' ') + 1) << first;
  }
}

// A character of several code points is measured and drawn once, whole: as
// wide as its text alone, the bytes after its first adding nothing.
TEST(PxTextLayout, ACharacterOfSeveralCodePointsIsMeasuredWhole) {
  const std::string text = "e\u0301x\U0001F468\u200D\U0001F469\u200D\U0001F467y";
  TPxTextControl c;
  Lend(c, text, {Format(-16)});
  Draw(c, 400, 100);
  const int e = WidthOf("e\u0301", -16), family = WidthOf("\U0001F468\u200D\U0001F469\u200D\U0001F467", -16);
  const int x = c.CharX(3);  // the "x" after the accented e
  EXPECT_EQ(x - c.CharX(0), e);
  const int y = static_cast<int>(text.find('y'));
  EXPECT_EQ(c.CharX(y) - c.CharX(4), family);
  EXPECT_EQ(c.CharX(4) - x, WidthOf("x", -16));
}

TEST(PxTextLayout, LineAfterALineFeedStartsFromTheLineFeedsHeight) {
  // "A\n" in 40 px, "bc\n" and "d" in 12 px: the second line is as high as
  // the 40 px line feed measured last, the third only 12 px.
  TPxTextControl c;
  Lend(c, "A\nbc\nd", {Format(-40), Format(-12)}, {0, 0, 1, 1, 1, 1});
  Draw(c, 200, 200);
  const int h40 = MetricsOf(-40).Height, h12 = MetricsOf(-12).Height;
  ASSERT_GT(h40, 2 * h12);
  EXPECT_EQ(c.CharLineTop(2) - c.CharLineTop(0), h40);
  EXPECT_EQ(c.CharLineTop(5) - c.CharLineTop(2), h40);
  c.SetExtraLineSpacing(3);
  Draw(c, 200, 200);
  EXPECT_EQ(c.CharLineTop(5) - c.CharLineTop(2), h40 + 3);
}

TEST(PxTextLayout, WrapsAfterTheLastBlankThatFitsAndInsideLongWords) {
  const int w = WidthOf("x", -12), blank = WidthOf(" ", -12);
  // "xxx xxx xxx": room for about "xxx xxx" and a little more.
  TPxTextControl c;
  Lend(c, "xxx xxx xxx", {Format(-12)});
  const int width = 7 * w + 2 * blank + 4 + w / 2;
  Draw(c, width, 100);
  EXPECT_EQ(SecondLineStart(c), 8);
  EXPECT_EQ(c.CharX(8), 1);

  // One word longer than the line breaks before the first character that
  // does not fit: x + width + 2 reaches the available width.
  TPxTextControl word;
  Lend(word, std::string(30, 'x'), {Format(-12)});
  const int aw = 10 * w;  // box width aw + 2
  Draw(word, aw + 2, 200);
  const int perLine = (aw - 2 - 1) / w;  // the last one with (n - 1) w + w + 2 < aw
  EXPECT_EQ(SecondLineStart(word), perLine);
  for (int i = 0; i < word.TextLength(); ++i) EXPECT_LT(word.CharX(i) - 1 + w + 2, aw) << i;
}

TEST(PxTextLayout, ABlankOnlyAtTheLineStartBreaksBeforeTheOverflow) {
  const int w = WidthOf("x", -12);
  TPxTextControl c;
  Lend(c, " " + std::string(20, 'x'), {Format(-12)});
  Draw(c, 8 * w + 2, 200);
  const int second = SecondLineStart(c);
  ASSERT_GT(second, 1);  // not right after the blank
  EXPECT_EQ(c.CharLineTop(second - 1), c.CharLineTop(0));
  EXPECT_EQ(c.CharX(second), 1);
}

TEST(PxTextLayout, ControlCodesAreMeasuredAsBlanks) {
  std::string text = "a";
  for (int code : {0x09, 0x01, 0x1E, 0x7F}) text += {static_cast<char>(code), 'a'};
  TPxTextControl c;
  Lend(c, text, {Format(-12)});
  c.SetText(text);  // keep the NUL-free text as it is
  c.SetCharFormatIndices(std::vector<int32_t>(text.size(), 0));
  c.PrepareText();
  Draw(c, 400, 50);
  const int a = WidthOf("a", -12), blank = WidthOf(" ", -12);
  for (int i = 1; i < c.TextLength(); i += 2) EXPECT_EQ(c.CharX(i + 1) - c.CharX(i), blank) << i;
  EXPECT_EQ(c.CharX(1) - c.CharX(0), a);
}

TEST(PxTextLayout, NothingIsDrawnInABoxOfOnePixelOrLess) {
  TPxTextControl c;
  Lend(c, "abc", {Format(-12)});
  c.SetBoxBrush({clRed, bsSolid});
  c.SetBorderPen({clBlue, psSolid});
  for (const auto& [w, h] : {std::pair{1, 50}, {50, 1}, {0, 0}, {-5, 20}}) {
    TPxBitmap b = testing::Filled(60, 60, clWhite);
    TPlatformCanvas plain(b);
    TPxCanvas canvas(plain, false, false);
    c.LayoutAndPaint(canvas, 2, 2, w, h);
    EXPECT_EQ(testing::InkBounds(b, clWhite), TRect{}) << w << "x" << h;
  }
}

TEST(PxTextLayout, EmptyTextDrawsOnlyTheBoxAndPutsTheCaretAtTheTextArea) {
  TPxTextControl c;
  c.SetFont(testing::ControlFont(-12));
  c.SetBoxBrush({clYellow, bsSolid});
  c.SetBorderPen({clBlue, psSolid});
  c.SetMargins({10, 20, 0, 0});
  c.SetText(std::string());
  c.PrepareText();
  const TPxBitmap b = Draw(c, 200, 50, 3, 4);
  TPxBitmap expected = testing::Filled(b.Width(), b.Height(), clWhite);
  {
    TPlatformCanvas plain(expected);
    plain.Pen().Color = clBlue;
    plain.Brush() = {clYellow, bsSolid};
    plain.Rectangle(3, 4, 203, 54);
  }
  EXPECT_TRUE(testing::SamePixels(b, expected));
  EXPECT_EQ(c.CaretX(), 21);
  EXPECT_EQ(c.CaretTop(), 11);
  EXPECT_EQ(c.CaretHeight(), MetricsOf(-12).Height);
}

TEST(PxTextLayout, LeavesTheCanvasAsItFoundIt) {
  TPxTextControl c;
  Lend(c, "Text\nhere", {Format(-14, fsBold, clRed)});
  c.SetZoom(1.5);
  c.SetBoxBrush({clYellow, bsSolid});
  c.SetBorderPen({clBlue, psDot});
  TPxBitmap b = testing::Filled(100, 100, clWhite);
  TPlatformCanvas plain(b);
  TPxCanvas canvas(plain, false, false);
  canvas.Pen().SetColor(clGreen);
  canvas.Pen().SetWidth(3);
  canvas.Brush().SetColor(clNavy);
  canvas.Brush().SetStyle(bsCross);
  plain.Font() = testing::ControlFont(-9, clPurple);
  plain.SetTextAlign(taTop);
  c.LayoutAndPaint(canvas, 0, 0, 60, 60);
  EXPECT_EQ(canvas.Pen().Color(), clGreen);
  EXPECT_EQ(canvas.Pen().Width(), 3);
  EXPECT_EQ(plain.Pen().Style, psSolid);
  EXPECT_EQ(plain.Brush().Color, clNavy);
  EXPECT_EQ(plain.Brush().Style, bsCross);
  EXPECT_EQ(plain.Font(), testing::ControlFont(-9, clPurple));
  EXPECT_EQ(plain.TextAlign(), taTop);
  EXPECT_FALSE(plain.ClipRect().has_value());
}

TEST(PxTextLayout, ACharacterWiderThanTheTextAreaStopsTheLayout) {
  TPxTextControl c;
  Lend(c, "ab\nW\ncd", {Format(-12), Format(-60)}, {0, 0, 0, 1, 0, 0, 0});
  const TPxBitmap b = Draw(c, 30, 200);
  const TRect ink = testing::InkBounds(b, clWhite);
  // Only the first line is drawn (the frame is white).
  EXPECT_GT(ink.Right, ink.Left);
  EXPECT_LT(ink.Bottom, MetricsOf(-12).Height + 2);
  // The wide character and what follows it have no place.
  EXPECT_EQ(c.CharLineTop(3), TPxTextControl::kNotLaidOut);
  EXPECT_EQ(c.CharLineTop(5), TPxTextControl::kNotLaidOut);
}

TEST(PxTextLayout, JustifiedParagraphStretchesAllButItsLastLine) {
  const std::string text = "aa bb cc dd ee ff gg hh";
  const int box = 12 * WidthOf("a", -12) + 3 * WidthOf(" ", -12) + 2;
  TPxTextControl left;
  Lend(left, text, {Format(-12)});
  Draw(left, box, 100);
  TPxTextControl justified;
  Lend(justified, text, {Format(-12, 0, clBlack, taJustify)});
  Draw(justified, box, 100);

  const int second = SecondLineStart(left);
  ASSERT_GT(second, 0);
  ASSERT_EQ(LineTops(left), LineTops(justified));
  const int aw = box - 2;
  // R: right edge of the last character before the wrapping blank.
  const int e = second - 2;
  const int r = left.CharX(e) - 1 + (left.CharX(e + 1) - left.CharX(e));
  const long double factor = static_cast<long double>(aw) / (r + 1);
  ASSERT_GT(factor, 1.0L);
  for (int i = 0; i < second; ++i)
    EXPECT_EQ(justified.CharX(i), 1 + static_cast<int>(static_cast<long double>(left.CharX(i) - 1) * factor)) << i;
  for (int i = second; i < justified.TextLength(); ++i) EXPECT_EQ(justified.CharX(i), left.CharX(i)) << i;
}

TEST(PxTextLayout, RightAlignedLineEndsTwoPixelsLeftOfTheTextAreaEdge) {
  // No margins: Li = 1, AW = W - 2; the trailing blank does not count.
  TPxTextControl c;
  Lend(c, "abc \nxy", {Format(-12, 0, clBlack, taRightJustify)});
  const int width = 120;
  Draw(c, width, 60, 5, 0);
  const int aw = width - 2;
  EXPECT_EQ(c.CharX(2) + WidthOf("c", -12), aw);  // last column x0 + AW - 1
  EXPECT_EQ(c.CharX(6) + WidthOf("y", -12), aw);
  // Centred: (AW - R) / 2.
  TPxTextControl centred;
  Lend(centred, "abc", {Format(-12, 0, clBlack, taCenter)});
  Draw(centred, width, 60);
  EXPECT_EQ(centred.CharX(0), 1 + (aw - WidthOf("abc", -12)) / 2);
}

TEST(PxTextLayout, LockFontIgnoresTheTable) {
  TPxTextControl locked, plain;
  Lend(locked, "Hello\nworld", {Format(-30, fsBold, clRed, taRightJustify)});
  locked.SetLockFont(true);
  Lend(plain, "Hello\nworld", {locked.ControlFormat()});
  EXPECT_TRUE(testing::SamePixels(Draw(locked, 120, 60), Draw(plain, 120, 60)));
}

TEST(PxTextLayout, SideMarginsOfTenPercentStartAt21AndWrapWithin158) {
  TPxTextControl c;
  Lend(c, "the quick brown fox jumps over the lazy dog and runs far away into the woods", {Format(-12)});
  c.SetMargins({10, 0, 10, 0});
  Draw(c, 200, 200);
  EXPECT_EQ(c.CharX(0), 21);
  int lines = 1;
  for (int i = 0; i < c.TextLength(); ++i) {
    if (i > 0 && c.CharLineTop(i) != c.CharLineTop(i - 1)) {
      ++lines;
      EXPECT_EQ(c.CharX(i), 21);
    }
    if (c.Text()[i] != ' ') {
      EXPECT_LT(c.CharX(i) - 21 + WidthOf(std::string(1, c.Text()[i]), -12) + 2, 158) << i;
    }
  }
  EXPECT_GE(lines, 3);
}

TEST(PxTextLayout, ALargerFontPushesTheWholeLinesBaselineDown) {
  TPxTextControl small, mixed;
  Lend(small, "ab", {Format(-12)});
  Lend(mixed, "abC", {Format(-12), Format(-40)}, {0, 0, 1});
  const TPxBitmap a = Draw(small, 200, 80), b = Draw(mixed, 200, 80);
  // The lowest inked row of the first letter's columns.
  const auto bottomOfA = [](const TPxBitmap& bitmap) {
    int bottom = 0;
    for (int y = 0; y < bitmap.Height(); ++y)
      for (int x = 2; x < 7; ++x)
        if (bitmap.PixelRGB(x, y) != TRGB{255, 255, 255}) bottom = y + 1;
    return bottom;
  };
  const TMetrics m12 = MetricsOf(-12), m40 = MetricsOf(-40);
  EXPECT_EQ(bottomOfA(b) - bottomOfA(a), (m40.Height - m40.Leading) - (m12.Height - m12.Leading));
}

TEST(PxTextLayout, AlphaPlaneDrawsEverythingInTheCanvasColour) {
  TPxCharFormat red = Format(-20, fsUnderline, clRed);
  red.BackColor = clLime;
  red.BackBrushStyle = bsSolid;
  TPxTextControl c;
  Lend(c, "Ab\ncd", {red, Format(-20, 0, clBlue)}, {0, 1, 1, 0, 1});
  c.SetBorderPen({clFuchsia, psSolid});
  c.SetBoxBrush({clBlack, bsClear});
  c.SetDrawingAlpha(true);
  const TPxBitmap b = Draw(c, 100, 60);
  int ink = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const TRGB p = b.PixelRGB(x, y);
      ASSERT_TRUE(p.r == p.g && p.g == p.b) << x << "," << y;
      ink += p.r < 128;
    }
  EXPECT_GT(ink, 100);  // the frame, the glyphs and the solid background
}

// Emoji are drawn in colour; in an alpha plane, where everything takes the
// canvas's colour, an emoji is its solid shape (so that it is as opaque as
// the letters beside it).
TEST(PxTextLayout, EmojiAreColouredAndSolidShapesInAnAlphaPlane) {
  TPxTextControl c;
  Lend(c, "\U0001F600", {Format(-40)});
  c.SetBorderPen({clBlack, psClear});
  c.SetBoxBrush({clWhite, bsClear});
  const TPxBitmap coloured = Draw(c, 100, 70);
  int colouredPixels = 0;
  for (int y = 0; y < coloured.Height(); ++y)
    for (int x = 0; x < coloured.Width(); ++x) {
      const TRGB p = coloured.PixelRGB(x, y);
      colouredPixels += std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 64;
    }
  EXPECT_GT(colouredPixels, 200);

  c.SetDrawingAlpha(true);
  const TPxBitmap alpha = Draw(c, 100, 70);
  TRect ink{alpha.Width(), alpha.Height(), 0, 0};
  for (int y = 0; y < alpha.Height(); ++y)
    for (int x = 0; x < alpha.Width(); ++x) {
      const TRGB p = alpha.PixelRGB(x, y);
      ASSERT_TRUE(p.r == p.g && p.g == p.b) << x << "," << y;
      if (p.r < 255) ink = TRect{std::min(ink.Left, x), std::min(ink.Top, y), std::max(ink.Right, x + 1), std::max(ink.Bottom, y + 1)};
    }
  ASSERT_GT(ink.Width(), 20);
  for (int y = ink.Top + ink.Height() / 4; y < ink.Bottom - ink.Height() / 4; ++y)
    for (int x = ink.Left + ink.Width() / 4; x < ink.Right - ink.Width() / 4; ++x)
      ASSERT_EQ(alpha.PixelRGB(x, y).r, 0) << x << "," << y;
}

TEST(PxTextLayout, SelectedCharactersAreInverted) {
  // Font and background colours are inverted on an opaque background, so
  // each pixel of a selected character is the inverse of its unselected one.
  TPxTextControl c;
  Lend(c, "MoMo", {Format(-20, 0, RGBColor(20, 90, 200))});
  const TPxBitmap plain = Draw(c, 200, 40);
  c.SetSelection(1, 3);
  const TPxBitmap selected = Draw(c, 200, 40);
  const int h = MetricsOf(-20).Height;
  int inverted = 0;
  for (int y = c.CharLineTop(0) + 4; y < c.CharLineTop(0) + h - 4; ++y)
    for (int x = 0; x < 200; ++x) {
      const TRGB p = plain.PixelRGB(x, y), s = selected.PixelRGB(x, y);
      if (x >= c.CharX(1) + 1 && x < c.CharX(3) - 1) {
        ASSERT_NEAR(p.r + s.r, 255, 2) << x << "," << y;
        ASSERT_NEAR(p.b + s.b, 255, 2) << x << "," << y;
        ++inverted;
      } else if (x < c.CharX(1) - 1 || x > c.CharX(3) + 1) {
        ASSERT_EQ(p, s) << x << "," << y;
      }
    }
  EXPECT_GT(inverted, 100);
}

TEST(PxTextLayout, CaretAfterTheLastCharacterOrAtTheNextLine) {
  TPxTextControl c;
  Lend(c, "ab", {Format(-12)});
  c.SetCaret(2);
  Draw(c, 100, 50);
  EXPECT_EQ(c.CaretX(), 1 + WidthOf("a", -12) + WidthOf("b", -12));
  EXPECT_EQ(c.CaretTop(), 1);
  EXPECT_EQ(c.CaretHeight(), MetricsOf(-12).Height);

  c.SetCaret(1);
  Draw(c, 100, 50);
  EXPECT_EQ(c.CaretX(), c.CharX(1));

  TPxTextControl lf;
  Lend(lf, "ab\n", {Format(-12)});
  lf.SetCaret(3);
  Draw(lf, 100, 50);
  EXPECT_EQ(lf.CaretX(), 1);
  EXPECT_EQ(lf.CaretTop(), 1 + MetricsOf(-12).Height);
}

TEST(PxTextLayout, ZoomScalesThePositions) {
  const std::string text = "Zoom me\nplease, now";
  TPxTextControl one, two;
  Lend(one, text, {Format(-12)});
  Lend(two, text, {Format(-12)});
  two.SetZoom(2);
  two.SetCaret(9);
  one.SetCaret(9);
  Draw(one, 100, 60);
  const TPxBitmap b = Draw(two, 100, 60, 10, 20);
  for (int i = 0; i <= one.TextLength(); ++i) {
    EXPECT_EQ(two.CharX(i), 2 * one.CharX(i)) << i;
    EXPECT_EQ(two.CharLineTop(i), 2 * one.CharLineTop(i)) << i;
  }
  EXPECT_EQ(two.CaretX(), 2 * one.CaretX());
  EXPECT_EQ(two.CaretHeight(), 2 * one.CaretHeight());
  // Glyphs at about twice the size, inside the zoomed box.
  const TRect ink = testing::InkBounds(b, clWhite);
  EXPECT_GE(ink.Left, 10 + 2);
  EXPECT_LE(ink.Right, 10 + 200);
  EXPECT_GT(ink.Height(), 2 * MetricsOf(-12).Height);
}

TEST(PxTextLayout, CachesKeepMeasurementsBeforeAnEdit) {
  TPxTextControl c;
  Lend(c, std::string(200, 'a'), {Format(-12), Format(-20)});
  Draw(c, 300, 400);
  const int64_t first = c.MeasureCount();
  EXPECT_EQ(first, 200);
  c.SetCaret(200);
  c.InsertChar('b');
  Draw(c, 300, 400);
  EXPECT_EQ(c.MeasureCount() - first, 1);
  // A format change in the middle clears from there on.
  c.SetCharFormat(150, testing::Format(-20));
  c.ClearCaches(150);
  Draw(c, 300, 400);
  EXPECT_EQ(c.MeasureCount() - first - 1, 51);
}

TEST(PxTextLayout, BelowTheBoxTheLayoutGoesOnlyAsFarAsTheCaretNeeds) {
  // A hundred lines of 8 characters in a box four lines high.
  std::string text;
  for (int line = 0; line < 100; ++line) text += "line" + std::to_string(100 + line) + "\n";
  const int length = static_cast<int>(text.size());
  TPxTextControl c;
  Lend(c, text, {Format(-12)});
  const TPxBitmap atStart = Draw(c, 200, 60);
  // The lines shown and one more: a handful of lines measured, not a hundred.
  EXPECT_LT(c.MeasureCount(), 8 * 8);
  EXPECT_EQ(c.CharLineTop(8), c.CharLineTop(0) + MetricsOf(-12).Height);
  EXPECT_EQ(c.CharLineTop(length - 1), TPxTextControl::kNotLaidOut);

  // The caret's line and the one after it are laid out, not the one after that.
  c.SetCaret(50 * 8 + 2);
  Draw(c, 200, 60);
  EXPECT_EQ(c.CharLineTop(50 * 8), c.CharLineTop(0) + 50 * MetricsOf(-12).Height);
  EXPECT_EQ(c.CaretTop(), c.CharLineTop(50 * 8));
  EXPECT_EQ(c.CharLineTop(51 * 8), c.CharLineTop(0) + 51 * MetricsOf(-12).Height);
  EXPECT_EQ(c.CharLineTop(52 * 8), TPxTextControl::kNotLaidOut);

  // With the caret at the end everything is laid out, and what the box
  // shows is drawn as before: lines outside it are placed, not drawn.
  c.SetCaret(length);
  const TPxBitmap atEnd = Draw(c, 200, 60);
  EXPECT_EQ(c.CharLineTop(length), c.CharLineTop(0) + 100 * MetricsOf(-12).Height);
  EXPECT_TRUE(testing::SamePixels(atStart, atEnd));
}

TEST(PxTextLayout, AutoGrowResizesOnlyALiveEditor) {
  TPxTextControl c;
  c.SetBorderStyle(bsNone);
  TTestHost host(c, 100, 30);
  Lend(c, "one\ntwo\nthree\nfour", {Format(-12)});
  c.SetAutoGrow(true);
  int resized = 0;
  c.OnResize = [&](TPxView*) { ++resized; };
  Draw(c, 100, 30);
  EXPECT_EQ(c.Height(), 30);  // hidden: not live
  c.SetVisible(true);
  for (int pass = 0; pass < 6 && c.Height() < 200; ++pass) Draw(c, 100, c.ClientHeight());
  EXPECT_GT(resized, 0);
  const int lineHeight = MetricsOf(-12).Height;
  EXPECT_GE(c.Height(), 4 * lineHeight);
  EXPECT_LT(c.Height(), 4 * lineHeight + 3 * lineHeight);
}

}  // namespace
}  // namespace quill
