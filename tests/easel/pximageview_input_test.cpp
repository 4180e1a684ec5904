// Cursors, keys and the mouse-down points of the view.
#include <vector>

#include "easel/pxcursors.h"
#include "imageview_fixture.h"

namespace quill {
namespace {

enum TPixelKind { Transparent, Black, White, Inverting };

// Reads one pixel of a 32 × 32 cursor whose masks hold 4 bytes per row, most significant bit
// leftmost; for (16, 15) that is byte 15 × 4 + 2 = 62, bit 0x80. An AND bit keeps the screen,
// inverted when the XOR bit is also set; without it the XOR bit picks white over black. x and y
// must stay within 0 to 31, as the index is not checked against the masks.
TPixelKind PixelOf(const TCursorImage& image, int x, int y) {
  const size_t byte = static_cast<size_t>(y * 4 + x / 8);
  const int bit = 0x80 >> (x % 8);
  const bool andBit = image.AndMask[byte] & bit, xorBit = image.XorMask[byte] & bit;
  if (andBit) return xorBit ? Inverting : Transparent;
  return xorBit ? White : Black;
}

TEST(ViewCursors, AreRegisteredUnderTheirNumbersWithTheirHotSpots) {
  TPxImageView view;  // creating a view registers them
  struct Expected {
    int number, hotX, hotY;
  };
  // crMove alone has its hot spot at 10, 10; the cross-hairs aim at 16, 15, the pixel the next
  // test expects to stay visible.
  for (const Expected& e : {Expected{crCroce3, 16, 15}, Expected{crCroce3Plus, 16, 15}, Expected{crMove2, 15, 15},
                            Expected{crMove1, 15, 15}, Expected{crMoveX, 15, 15}, Expected{crMoveY, 15, 15},
                            Expected{crMove, 10, 10}}) {
    SCOPED_TRACE(e.number);
    const TCursorImage* image = FindCursor(e.number);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->Width, 32);
    EXPECT_EQ(image->Height, 32);
    EXPECT_EQ(image->HotX, e.hotX);
    EXPECT_EQ(image->HotY, e.hotY);
    // 128 bytes are 32 rows of 4 bytes, the layout PixelOf indexes.
    EXPECT_EQ(image->AndMask.size(), 128u);
    EXPECT_EQ(image->XorMask.size(), 128u);
  }
}

TEST(ViewCursors, TheCrossHairInvertsAcrossTheWholeCursorAroundAHollowSquare) {
  const TCursorImage cross = MakeViewCursor(crCroce3);
  // Rows and columns 0, 5 and 31 check both ends and a middle point of each line.
  for (int i : {0, 5, 31}) {
    EXPECT_EQ(PixelOf(cross, 16, i), Inverting) << "vertical line, row " << i;
    EXPECT_EQ(PixelOf(cross, i, 15), Inverting) << "horizontal line, column " << i;
  }
  EXPECT_EQ(PixelOf(cross, 16, 15), Transparent) << "the aimed-at pixel stays visible";
  // Corners three pixels from the hot spot (16, 15) make the square span columns 13 to 19 and rows
  // 12 to 18; (14, 13) lies just inside its edge.
  EXPECT_EQ(PixelOf(cross, 13, 12), Inverting) << "square corner";
  EXPECT_EQ(PixelOf(cross, 19, 18), Inverting) << "square corner";
  EXPECT_EQ(PixelOf(cross, 14, 13), Transparent) << "inside the square";
  EXPECT_EQ(PixelOf(cross, 0, 0), Transparent);

  // The Shift variant adds a plus at the upper right and nothing else.
  const TCursorImage plus = MakeViewCursor(crCroce3Plus);
  // Counts the pixels where the Shift variant differs; each must be inverting, right of column 16
  // and above row 15, and more than 8 of them show the plus is really drawn.
  int added = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      if (PixelOf(plus, x, y) == PixelOf(cross, x, y)) continue;
      ++added;
      EXPECT_TRUE(x > 16 && y < 15 && PixelOf(plus, x, y) == Inverting) << x << "," << y;
    }
  EXPECT_GT(added, 8);
}

TEST(ViewCursors, ArrowsAreBlackWithAWhiteOutlineAndPointBothWays) {
  struct Arrow {
    int number;
    int dx, dy;  // a direction the arrow points to from its hot spot
  };
  // crMove is listed twice so that its arrows are checked along both axes.
  for (const Arrow& a : {Arrow{crMoveX, 1, 0}, Arrow{crMoveY, 0, 1}, Arrow{crMove2, 1, 1}, Arrow{crMove1, 1, -1},
                         Arrow{crMove, 1, 0}, Arrow{crMove, 0, 1}}) {
    SCOPED_TRACE(a.number);
    const TCursorImage image = MakeViewCursor(a.number);
    const int hx = image.HotX, hy = image.HotY;
    EXPECT_EQ(PixelOf(image, hx, hy), Black);
    // Along the arrow, both ways: black up to the tip, then the white outline.
    for (int sign : {1, -1}) {
      // Walks out from the hot spot while pixels are black; at least 7 steps are needed before the
      // white outline pixel.
      int step = 1;
      while (PixelOf(image, hx + sign * step * a.dx, hy + sign * step * a.dy) == Black) ++step;
      EXPECT_GE(step, 7);
      EXPECT_EQ(PixelOf(image, hx + sign * step * a.dx, hy + sign * step * a.dy), White);
    }
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) ASSERT_NE(PixelOf(image, x, y), Inverting);
  }
}

TEST_F(ImageViewTest, TheFirstPaintInAWindowMakesTheCrossHairTheDefault) {
  EXPECT_EQ(view.Cursor(), crCroce3);
  EXPECT_EQ(host.cursor, 0) << "nothing is shown before the first paint";
  host.PaintAll();
  EXPECT_EQ(host.cursor, crCroce3);
  EXPECT_EQ(view.DefaultCursor(), crCroce3);

  // Clearing the host's cursor shows whether a later paint assigns it again.
  host.cursor = 0;
  host.PaintAll();
  EXPECT_EQ(host.cursor, 0) << "only the first paint assigns it";
}

TEST_F(ImageViewTest, ShiftShowsThePlusCrossAndReleasingRestoresTheDefault) {
  host.PaintAll();
  uint16_t key = VK_SHIFT;
  view.KeyDown(key, ssShift);
  EXPECT_EQ(host.cursor, crCroce3Plus);
  EXPECT_EQ(view.Cursor(), crCroce3Plus);
  EXPECT_EQ(view.DefaultCursor(), crCroce3);
  view.KeyUp(key, 0);
  EXPECT_EQ(view.Cursor(), crCroce3);
  EXPECT_EQ(host.cursor, crCroce3);

  // Only the cross-hair turns into the plus cross.
  view.ShowCursor(crMoveX);
  view.KeyDown(key, ssShift);
  EXPECT_EQ(view.Cursor(), crMoveX);
  uint16_t letter = 'A';
  // Releasing a letter while ssShift is still set must not restore the default.
  view.KeyUp(letter, ssShift);
  EXPECT_EQ(view.Cursor(), crMoveX) << "a release with Shift still held keeps the cursor";
}

TEST_F(ImageViewTest, CursorsGoThroughOnSetCursor) {
  std::vector<int> asked;
  // The handler may rewrite the number; ShowCursor, RestoreDefaultCursor and SetCursor all pass
  // through it, which the recorded order at the end checks.
  view.OnSetCursor = [&](TPxView*, int& number) {
    asked.push_back(number);
    if (number == crMove1) number = crMove2;
  };
  view.ShowCursor(crMove1);
  EXPECT_EQ(host.cursor, crMove2);
  EXPECT_EQ(view.Cursor(), crMove2);
  view.RestoreDefaultCursor();
  EXPECT_EQ(view.Cursor(), crCroce3);
  // SetCursor changes the default as well as the shown cursor.
  view.SetCursor(crMoveY);
  EXPECT_EQ(view.DefaultCursor(), crMoveY);
  EXPECT_EQ(host.cursor, crMoveY);
  EXPECT_EQ(asked, (std::vector<int>{crMove1, crCroce3, crMoveY}));
}

TEST(ImageViewWithoutHost, ShowingACursorNeedsAWindow) {
  TPxImageView view;
  // Without a host the shown cursor stays crCroce3, while SetCursor below still stores both
  // numbers.
  view.ShowCursor(crMove);
  EXPECT_EQ(view.Cursor(), crCroce3);
  view.SetCursor(crMove);
  EXPECT_EQ(view.Cursor(), crMove);
  EXPECT_EQ(view.DefaultCursor(), crMove);
}

TEST_F(ImageViewTest, ALeftPressStoresThePointItsClampedPointAndTheScroll) {
  FitPage();  // the page spans client columns 40 to 270 and all rows
  std::vector<TMouseButton> heard;
  view.OnMouseDown = [&](TPxView*, TMouseButton button, TShiftState, int, int) { heard.push_back(button); };

  view.MouseDown(mbLeft, ssLeft, 10, 100);
  EXPECT_TRUE(host.focused) << "a press takes the focus";
  EXPECT_EQ(view.MouseDownPoint(), (TPoint{10, 100}));
  // Column 10 lies left of the page, so it is clamped to its first client column, 40; (300, 400)
  // becomes (270, 326), the page's last column and row.
  EXPECT_EQ(view.MouseDownClampedPoint(), (TPoint{40, 100}));
  view.MouseDown(mbLeft, ssLeft, 300, 400);
  EXPECT_EQ(view.MouseDownClampedPoint(), (TPoint{270, 326}));

  // A right press stores no points, yet OnMouseDown still reports it.
  view.MouseDown(mbRight, ssRight | ssLeft, 5, 5);
  EXPECT_EQ(view.MouseDownPoint(), (TPoint{300, 400})) << "other buttons store nothing";
  EXPECT_EQ(heard, (std::vector<TMouseButton>{mbLeft, mbLeft, mbRight}));

  // Turning fitting off lets zoom 100 and the scroll offsets take effect; the offsets are captured
  // at the press.
  view.SetAutoFit(false);
  view.SetZoomPercent(100);
  view.SetScrollX(30);
  view.SetScrollY(70);
  view.MouseDown(mbLeft, ssLeft, 50, 60);
  EXPECT_EQ(view.MouseDownScrollX(), 30);
  EXPECT_EQ(view.MouseDownScrollY(), 70);

  // The points move opposite to the arguments: 50 - 5 = 45 and 60 + 7 = 67; at 100 % both stay on
  // the page, so the clamped point equals the raw one.
  view.ShiftMousePoints(5, -7);
  EXPECT_EQ(view.MouseDownPoint(), (TPoint{45, 67}));
  EXPECT_EQ(view.MouseDownClampedPoint(), (TPoint{45, 67}));
}

TEST_F(ImageViewTest, APressInAHiddenWindowLeavesTheFocus) {
  host.canFocus = false;
  view.MouseDown(mbLeft, ssLeft, 1, 1);
  EXPECT_FALSE(host.focused);
}

}  // namespace
}  // namespace quill
