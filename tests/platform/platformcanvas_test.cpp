/*
 * Tests TPlatformCanvas by drawing into small TPxBitmaps and reading the pixels back while the
 * canvas still exists. The areas covered are font-height conventions, text placement, emoji,
 * background brushes, FillWithSpaces, clipping, escapement, pen styles, raster modes and pixel
 * formats. Every test builds its own white 24-bit bitmap and canvas with White. It then judges the
 * result with Ink, the bounding box of non-white pixels, or with Coloured, a count of strongly
 * coloured pixels.
 */
#include "platform/gui/platformcanvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace quill {
namespace {

// Returned by value. Each caller gets a separate bitmap to wrap in its own canvas.
TPxBitmap White(int width, int height) {
  TPxBitmap bitmap(width, height, pxpf24RGB);
  bitmap.Fill(clWhite);
  return bitmap;
}

// The smallest rectangle of pixels that are not `background`.
TRect Ink(const TPxBitmap& b, TRGB background) {
  // Starts inverted (left at the width, right at 0) so the first differing pixel sets all four
  // sides. Right and Bottom are exclusive: a lone ink pixel at (5,5) gives {5,5,6,6}.
  TRect r{b.Width(), b.Height(), 0, 0};
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.PixelRGB(x, y) != background) r = TRect{std::min(r.Left, x), std::min(r.Top, y), std::max(r.Right, x + 1),
                                                    std::max(r.Bottom, y + 1)};
  // When no pixel differs, the rectangle stays inverted and is reported as an empty TRect{}, which
  // tests compare against.
  return r.IsEmpty() ? TRect{} : r;
}

constexpr TRGB kWhite{255, 255, 255};

// The height follows the LogFont sign convention tested below.
TPxFont Arial(int height) {
  TPxFont font;
  font.LogFont.SetFace("Arial");
  font.LogFont.Height = height;
  font.Color = clBlack;
  return font;
}

// Pixels of a colour that is not a grey (nor a fringe of smoothing).
int Coloured(const TPxBitmap& b) {
  int count = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const TRGB p = b.PixelRGB(x, y);
      // Counts a pixel when its channels spread by more than 64. For example, (200,200,200)
      // spreads 0 and is not counted, while (255,200,0) spreads 255 and is.
      count += std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 64;
    }
  return count;
}

// A single code point beyond the Basic Multilingual Plane, so it takes several chars in a narrow
// string.
constexpr char kGrinningFace[] = "\U0001F600";

TEST(PlatformCanvas, FontHeightsFollowTheWindowsConvention) {
  TPxBitmap b = White(4, 4);
  TPlatformCanvas canvas(b);
  canvas.Font() = Arial(-40);
  const TTextMetric character = canvas.TextMetrics();
  // With a negative height, the character height, that is the cell height minus the internal
  // leading, equals the magnitude, here 40.
  EXPECT_EQ(character.Height - character.InternalLeading, 40) << "negative: the character height";
  EXPECT_EQ(character.Height, character.Ascent + character.Descent);
  EXPECT_GT(character.InternalLeading, 0);

  canvas.Font() = Arial(40);
  // With a positive height, the whole cell comes out at 40, within one pixel.
  EXPECT_NEAR(canvas.TextMetrics().Height, 40, 1) << "positive: the cell height";
  EXPECT_LT(canvas.TextMetrics().Height - canvas.TextMetrics().InternalLeading, 40);

  canvas.Font() = Arial(0);
  EXPECT_GT(canvas.TextMetrics().Height, 8) << "zero: a default size";

  // INT32_MIN has no positive counterpart in int32_t. The test only asks that measuring still
  // gives a positive width.
  canvas.Font().LogFont.Height = std::numeric_limits<int32_t>::min();
  EXPECT_GT(canvas.TextWidth("x"), 0) << "an absurd height is held to what fonts render";
}

TEST(PlatformCanvas, TextOutTakesTopOrBaselineAndMovesThePen) {
  TPxBitmap top = White(80, 40), baseline = White(80, 40);
  TPlatformCanvas a(top), b(baseline);
  a.Font() = b.Font() = Arial(-24);
  a.Brush().Style = b.Brush().Style = bsClear;
  // Drawing the second copy at the top plus the ascent, with baseline alignment, should put its
  // glyphs where the top-aligned copy's glyphs are.
  const int ascent = a.TextMetrics().Ascent;
  a.TextOut(3, 4, "Hg");
  b.SetTextAlign(taBaseline);
  b.TextOut(3, 4 + ascent, "Hg");
  EXPECT_NE(Ink(top, kWhite), TRect{});
  EXPECT_EQ(Ink(top, kWhite), Ink(baseline, kWhite));
  // The pen advances by the text's width and keeps its y.
  EXPECT_EQ(a.PenPos(), (TPoint{3 + a.TextWidth("Hg"), 4}));
}

// Emoji come in colour from the colour emoji font (installed with the
// program's fonts), whatever the face: substituted, missing, or one with
// outlines of emoji of its own (DejaVu Sans).
TEST(PlatformCanvas, EmojiComeInColour) {
  // Includes a face that does not exist, so the fallback path is covered as well.
  for (const char* face : {"Arial", "Liberation Serif", "Courier New", "DejaVu Sans", "No Such Face"}) {
    TPxBitmap b = White(60, 50);
    TPlatformCanvas canvas(b);
    canvas.Font() = Arial(-32);
    canvas.Font().LogFont.SetFace(face);
    canvas.TextOut(4, 4, kGrinningFace);
    EXPECT_GT(Coloured(b), 100) << face;
  }
}

// Text in one colour: an emoji is its shape, solid in the font's colour
// (the middle of the face, where a coloured one has eyes and a mouth, is all
// of that colour); other text draws as ever.
TEST(PlatformCanvas, TextInOneColourGivesEmojiAsShapes) {
  TPxBitmap b = White(60, 50);
  TPlatformCanvas canvas(b);
  // Makes the canvas draw emoji as a solid shape in the font's colour.
  canvas.SetTextInOneColour(true);
  canvas.Font() = Arial(-32);
  canvas.Font().Color = RGBColor(0, 0, 200);
  canvas.TextOut(4, 4, kGrinningFace);
  const TRect ink = Ink(b, kWhite);
  ASSERT_GT(ink.Width(), 16);
  ASSERT_GT(ink.Height(), 16);
  // Checks the middle half of the ink box in each direction. For an ink height of 32 that is rows
  // Top+8 up to Bottom-8.
  for (int y = ink.Top + ink.Height() / 4; y < ink.Bottom - ink.Height() / 4; ++y)
    for (int x = ink.Left + ink.Width() / 4; x < ink.Right - ink.Width() / 4; ++x)
      ASSERT_EQ(b.PixelRGB(x, y), ToRGB(RGBColor(0, 0, 200))) << x << "," << y;

  // Text without emoji (Latin, accented Latin and CJK) must come out byte for byte the same in
  // either mode.
  for (const std::string text : {"Ab", "\u0141\u00F3d\u017A", "\u6771\u4EAC"}) {
    TPxBitmap plain = White(80, 50), oneColour = White(80, 50);
    TPlatformCanvas a(plain), c(oneColour);
    c.SetTextInOneColour(true);
    a.Font() = c.Font() = Arial(-24);
    a.TextOut(4, 4, text);
    c.TextOut(4, 4, text);
    // Scanline(0) with ByteSize treats the whole pixel buffer as one block that starts at row 0.
    EXPECT_EQ(std::memcmp(plain.Scanline(0), oneColour.Scanline(0), plain.ByteSize()), 0) << text;
  }
}

TEST(PlatformCanvas, TextBackgroundIsTheSolidBrushOnly) {
  for (TBrushStyle style : {bsSolid, bsClear, bsCross}) {
    TPxBitmap b = White(80, 40);
    TPlatformCanvas canvas(b);
    canvas.Font() = Arial(-20);
    canvas.Brush().Color = clYellow;
    canvas.Brush().Style = style;
    canvas.TextOut(5, 6, "ab");
    const int w = canvas.TextWidth("ab"), h = canvas.TextHeight("ab");
    // A solid brush fills exactly the text cell, w by h from (5,6). With the other styles, the
    // corner pixel of that cell stays white.
    if (style == bsSolid)
      EXPECT_EQ(Ink(b, kWhite), (TRect{5, 6, 5 + w, 6 + h})) << "the whole cell";
    else
      EXPECT_EQ(b.PixelRGB(5, 6), kWhite) << int(style);
  }
}

// FillWithSpaces draws what TextOut(" ") at every space's place draws, pixel
// for pixel, whatever the font, brush, alignment and clip, and leaves the pen
// where the last space ends.
TEST(PlatformCanvas, FillWithSpacesDrawsWhatASpaceAtEveryPlaceDraws) {
  struct Case {
    const char* what;
    uint8_t underline, strikeOut;
    int32_t escapement;
    TBrushStyle brush;
    TTextAlign align;
  };
  // An escapement of 300 is in tenths of a degree, the same unit as the 900 "upwards" below.
  const Case cases[] = {
      {"plain on a solid brush", 0, 0, 0, bsSolid, taBaseline},
      {"plain, top-aligned", 0, 0, 0, bsSolid, taTop},
      {"plain on a clear brush", 0, 0, 0, bsClear, taBaseline},
      {"underlined", 1, 0, 0, bsSolid, taBaseline},
      {"struck out on a clear brush", 0, 1, 0, bsClear, taBaseline},
      {"turned", 0, 0, 300, bsSolid, taBaseline},
  };
  for (const Case& c : cases) {
    for (const int height : {-7, -23}) {
      SCOPED_TRACE(testing::Message() << c.what << ", height " << height);
      TPxBitmap expected = White(120, 60), actual = White(120, 60);
      TPlatformCanvas loop(expected), fill(actual);
      for (TPlatformCanvas* canvas : {&loop, &fill}) {
        canvas->Font() = Arial(height);
        canvas->Font().LogFont.Underline = c.underline;
        canvas->Font().LogFont.StrikeOut = c.strikeOut;
        canvas->Font().LogFont.Escapement = c.escapement;
        canvas->Brush().Color = clYellow;
        canvas->Brush().Style = c.brush;
        canvas->SetTextAlign(c.align);
        // The first space at x=5 is partly cut off, while the last space ends before 116.
        canvas->SetClipRect(TRect{9, 0, 116, 60});  // cuts the first space, not the last
      }
      // max(1, ...) keeps the loop moving if a space measures zero width. With a step of 6, spaces
      // are drawn at 5, 11, ..., 95.
      const int step = std::max(1, loop.TextWidth(" "));
      for (int x = 5; x < 101; x += step) loop.TextOut(x, 40, " ");
      // Given the same start, limit and y as the loop, so the two bitmaps and pen positions must
      // match.
      fill.FillWithSpaces(5, 101, 40);
      for (int y = 0; y < 60; ++y)
        ASSERT_EQ(std::memcmp(actual.Scanline(y), expected.Scanline(y), expected.RowLength()), 0) << "row " << y;
      EXPECT_EQ(fill.PenPos(), loop.PenPos());
      // Only with a solid brush must the spaces leave visible ink.
      if (c.brush == bsSolid) {
        EXPECT_NE(Ink(actual, kWhite), TRect{});
      }
    }
  }
}

TEST(PlatformCanvas, TextRectClipsAndFillsTheRectangleBehindTheText) {
  TPxBitmap b = White(80, 40);
  TPlatformCanvas canvas(b);
  canvas.Font() = Arial(-30);
  canvas.Brush().Color = clYellow;
  // Text drawn from (2,0), left of the rectangle, is cut to the rectangle, and the rectangle is
  // filled behind it. The ink therefore covers exactly {10,5,30,25}.
  canvas.TextRect(TRect{10, 5, 30, 25}, 2, 0, "WWWW");
  EXPECT_EQ(Ink(b, kWhite), (TRect{10, 5, 30, 25}));
  int yellow = 0;
  for (int y = 5; y < 25; ++y)
    for (int x = 10; x < 30; ++x) yellow += b.PixelRGB(x, y) == ToRGB(clYellow);
  EXPECT_GT(yellow, 100);
  // The pen is still at its starting origin afterwards.
  EXPECT_EQ(canvas.PenPos(), TPoint{}) << "clipped output leaves the pen";
}

TEST(PlatformCanvas, ClipRectLimitsDrawingUntilReset) {
  TPxBitmap b = White(80, 40);
  TPlatformCanvas canvas(b);
  canvas.Font() = Arial(-30);
  canvas.Brush().Color = clYellow;
  canvas.SetClipRect(TRect{10, 5, 30, 25});
  canvas.TextOut(0, 0, "WWWW");
  // Even a fill of the whole bitmap stays inside the clip.
  canvas.FillRect(TRect{0, 0, 80, 40});
  // TextRect clips to its own rectangle inside the clip.
  canvas.TextRect(TRect{20, 0, 60, 40}, 20, 0, "W");
  EXPECT_EQ(Ink(b, kWhite), (TRect{10, 5, 30, 25}));
  canvas.SetClipRect(std::nullopt);
  EXPECT_FALSE(canvas.ClipRect().has_value());
  // With the clip removed, the fill reaches the corner, so the ink grows to {10,5,80,40}.
  canvas.FillRect(TRect{70, 30, 80, 40});
  EXPECT_EQ(Ink(b, kWhite), (TRect{10, 5, 80, 40}));
}

TEST(PlatformCanvas, EscapementTurnsTheTextLine) {
  TPxBitmap b = White(60, 120);
  TPlatformCanvas canvas(b);
  canvas.Font() = Arial(-16);
  canvas.Font().LogFont.Escapement = 900;  // upwards
  canvas.Brush().Style = bsClear;
  canvas.TextOut(20, 110, "Quillmere");
  const TRect ink = Ink(b, kWhite);
  EXPECT_GT(ink.Height(), 2 * ink.Width());
  // The text starts at y=110 and runs upward, so no ink lies below row 110.
  EXPECT_LE(ink.Bottom, 111);
}

TEST(PlatformCanvas, InsideFramePensStayInsideTheFrame) {
  for (TPenStyle style : {psInsideFrame, psSolid}) {
    TPxBitmap b = White(30, 30);
    TPlatformCanvas canvas(b);
    canvas.Pen().Width = 4;
    canvas.Pen().Style = style;
    canvas.Brush().Style = bsClear;
    canvas.Rectangle(8, 8, 22, 22);
    const TRect ink = Ink(b, kWhite);
    if (style == psInsideFrame) {
      // An inside-frame pen keeps all of its width within the rectangle's bounds.
      EXPECT_EQ(ink, (TRect{8, 8, 22, 22}));
    } else {
      // Centred on the outer pixels of the frame: half the pen lies outside.
      EXPECT_GE(8 - ink.Left, 1);
      EXPECT_LE(8 - ink.Left, 2);
      EXPECT_GE(ink.Right - 22, 1);
      EXPECT_LE(ink.Right - 22, 2);
    }
  }
}

TEST(PlatformCanvas, InvertingModesUndoThemselves) {
  for (TPenMode mode : {pmNot, pmXor}) {
    TPxBitmap b = White(20, 20);
    // Marks one non-white pixel by setting the first byte of pixel 5 in row 5. The double draw
    // must leave it alone.
    b.Scanline(5)[5 * 3] = 17;
    TPlatformCanvas canvas(b);
    canvas.Pen().Color = clWhite;
    canvas.Pen().Mode = mode;
    canvas.Brush().Style = bsClear;
    // A white pen in Not or Xor mode inverts what it covers. Drawing the same ellipse twice
    // therefore restores the pixels.
    canvas.Ellipse(2, 2, 18, 18);
    EXPECT_NE(Ink(b, kWhite), (TRect{5, 5, 6, 6}));
    canvas.Ellipse(2, 2, 18, 18);
    EXPECT_EQ(Ink(b, kWhite), (TRect{5, 5, 6, 6})) << int(mode);
  }
}

TEST(PlatformCanvas, PaintsGreyBitmapsAndLeavesOthersAlone) {
  TPxBitmap grey(10, 10, pxpf8Grey);
  TPlatformCanvas onGrey(grey);
  ASSERT_TRUE(onGrey.CanPaint());
  onGrey.Brush().Color = RGBColor(128, 128, 128);
  onGrey.FillRect(TRect{2, 2, 5, 5});
  // The grey bitmap was never filled, so pixels outside the exclusive fill rectangle stay 0.
  EXPECT_EQ(grey.Scanline(3)[3], 128);
  EXPECT_EQ(grey.Scanline(5)[5], 0);

  TPxBitmap cmyk(10, 10, pxpfCMYK);
  TPlatformCanvas onCmyk(cmyk);
  // Drawing on a CMYK bitmap leaves every byte at 0, yet measuring text still works.
  EXPECT_FALSE(onCmyk.CanPaint());
  onCmyk.Rectangle(0, 0, 10, 10);
  onCmyk.TextOut(0, 0, "x");
  EXPECT_TRUE(std::all_of(cmyk.Bits(), cmyk.Bits() + cmyk.ByteSize(), [](uint8_t v) { return v == 0; }));
  EXPECT_GT(onCmyk.TextWidth("x"), 0);
}

}  // namespace
}  // namespace quill
