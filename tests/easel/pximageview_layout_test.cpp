// Layout of the view: fit, zoom, wheel, scroll limits and scroll bars.
#include <cmath>
#include <vector>

#include "imageview_fixture.h"

namespace quill {
namespace {

constexpr double kA4FitZoom = 327 * 100.0 / 1169;  // height decides: ≈ 27.97

TEST_F(ImageViewTest, FitsTheA4PageIntoTheEaselAtItsDesignSize) {
  FitPage();
  EXPECT_DOUBLE_EQ(view.ZoomPercent(), kA4FitZoom);
  EXPECT_DOUBLE_EQ(view.ZoomY(), kA4FitZoom);
  EXPECT_NEAR(view.ZoomPercent(), 27.97, 0.005);
  EXPECT_EQ(view.DisplayedWidth(), 231);
  EXPECT_EQ(view.DisplayedHeight(), 327);
  EXPECT_EQ(view.MarginX(), 40);
  EXPECT_EQ(view.MarginY(), 0);
  EXPECT_EQ(view.MaxScrollX(), 0);
  EXPECT_EQ(view.MaxScrollY(), 0);
  EXPECT_FALSE(host.bars[sbHorizontal].Visible);
  EXPECT_FALSE(host.bars[sbVertical].Visible);
  EXPECT_EQ(view.ClientWidth(), kEaselWidth);
}

TEST_F(ImageViewTest, FitRuleTakesTheBorderOffAndAppliesByTheSettings) {
  struct Case {
    int width, height;
    bool fit, shrink, stretch;
    double zoom;
  };
  // A bordered view of 311 × 327 has 307 × 323 inside its sunken edge.
  const std::vector<Case> cases = {
      {614, 323, true, false, false, 50.0},      // width decides
      {100, 323, true, false, false, 100.0},     // height fills exactly
      {614, 323, false, true, false, 50.0},      // larger: AutoShrink shrinks
      {614, 323, false, false, true, 100.0},     // larger: AutoStretch leaves it
      {100, 50, false, false, true, 307.0},      // smaller: AutoStretch enlarges
      {100, 50, false, true, false, 100.0},      // smaller: AutoShrink leaves it
      {1, 1, true, false, false, 100.0},         // a single pixel is not enlarged
      {1, 2, true, false, false, 323 * 50.0},    // two pixels are
      {100000, 10, true, false, false, 1.0},     // never below 1 %
  };
  view.SetBorderStyle(bsSingle);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    view.SetAutoFit(c.fit);
    view.SetAutoShrink(c.shrink);
    view.SetAutoStretch(c.stretch);
    view.ViewBitmap().Allocate(c.width, c.height, pxpf24RGB);
    view.Update();
    EXPECT_DOUBLE_EQ(view.ZoomPercent(), c.zoom);
  }
}

TEST_F(ImageViewTest, AnEmptyBitmapIsNeverFittedAndShowsOnlyTheBackground) {
  view.SetAutoFit(true);
  view.SetZoomPercent(50);  // AutoFit replaces assigned zooms only when it can fit
  view.ViewBitmap().Allocate(0, 0, pxpf24RGB);
  view.Update();
  EXPECT_DOUBLE_EQ(view.ZoomPercent(), 50);
  view.SetBackground(RGBColor(10, 20, 30));
  const TPxBitmap& buffer = host.PaintAll();
  for (const TPoint p : {TPoint{0, 0}, TPoint{155, 163}, TPoint{310, 326}})
    EXPECT_EQ(buffer.PixelRGB(p.X, p.Y), (TRGB{30, 20, 10}));
}

TEST_F(ImageViewTest, WheelDoesNothingWhileTheBitmapIsFitted) {
  FitPage();
  int changes = 0;
  view.OnViewChange = [&](TPxView*, int) { ++changes; };
  EXPECT_FALSE(view.MouseWheel(0, -120, 150, 150));
  EXPECT_FALSE(view.MouseWheel(0, 120, 150, 150));
  EXPECT_DOUBLE_EQ(view.ZoomPercent(), kA4FitZoom);
  EXPECT_EQ(changes, 0);
}

TEST_F(ImageViewTest, WheelTowardsTheUserEnlargesAboutTheViewCentre) {
  FitPage();
  view.SetAutoFit(false);
  view.Update();
  EXPECT_TRUE(view.MouseWheel(0, -120, 10, 10));
  EXPECT_DOUBLE_EQ(view.ZoomPercent(), kA4FitZoom + 2);  // Round(8 % of 27.97) = 2
  EXPECT_NEAR(view.ZoomPercent(), 29.97, 0.005);

  // The page point at the centre is kept: the middle column is 155, the
  // page column there Round((155 - 40) × 1169 / 327) = 411, which at the new
  // zoom lies left of the middle, so ScrollX stays 0; the middle row is 163,
  // the page row Round(163 × 1169 / 327) = 583, and ScrollY becomes
  // Trunc(583 × 0.2997… - 163) = 11. The page now needs a vertical bar.
  EXPECT_EQ(view.ScrollX(), 0);
  EXPECT_EQ(view.ScrollY(), 11);
  EXPECT_TRUE(host.bars[sbVertical].Visible);
  EXPECT_EQ(view.ScreenToBitmapY(163), 581) << "the first page row on zoomed row 174";
}

TEST_F(ImageViewTest, WheelStepsAreEightPercentOfTheZoomAndNeverReachZero) {
  struct Case {
    double from;
    int delta;
    TPxMouseWheelParams params;
    double to;
  };
  const TPxMouseWheelParams inverted{pxmwaZoom, true, pxmwvPercentage, 8};
  const TPxMouseWheelParams absolute{pxmwaZoom, false, pxmwvAbsolute, 8};
  const TPxMouseWheelParams none{pxmwaNone, false, pxmwvPercentage, 8};
  const std::vector<Case> cases = {
      {1, 120, {}, 1},            // away from the user at 1 %: 0 is ignored
      {1, -120, {}, 2},           // towards the user at 1 %
      {100, 120, {}, 92},         // away reduces
      {100, -120, {}, 108},       // towards enlarges
      {100, 0, {}, 100},          // a zero delta turns nothing
      {100, -360, {}, 126},       // one step per notch: 108, 117, 126
      {6.25, -120, {}, 7.25},     // 8 % of 6.25 rounds to 0: the step is at least 1
      {31.25, -120, {}, 33.25},   // 2.5 rounds to the even 2
      {43.75, -120, {}, 47.75},   // 3.5 rounds to the even 4
      {100, -120, inverted, 92},
      {100, 120, absolute, 92},
      {5, 120, absolute, 5},      // 5 - 8 is ignored
      {100, -120, none, 100},
  };
  LoadCodedPage();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.from << " by " << c.delta);
    view.SetMouseWheelParams(c.params);
    view.SetZoomPercent(c.from);
    view.MouseWheel(0, c.delta, 0, 0);
    EXPECT_DOUBLE_EQ(view.ZoomPercent(), c.to);
    EXPECT_DOUBLE_EQ(view.ZoomY(), c.to);
  }
}

// A touchpad or a high-resolution wheel sends many small messages: the view
// steps once per 120 units of them, as a notched wheel does once per message.
TEST_F(ImageViewTest, SmallWheelMessagesZoomOncePerNotch) {
  LoadCodedPage();
  view.SetZoomPercent(100);
  int zooms = 0;
  view.OnZoomIn = [&](TPxView*, double&) { ++zooms; };
  view.OnZoomOut = [&](TPxView*, double&) { ++zooms; };
  for (int i = 0; i < 7; ++i) {
    EXPECT_TRUE(view.MouseWheel(0, -15, 0, 0)) << "taken, though it does not step yet";
    EXPECT_DOUBLE_EQ(view.ZoomPercent(), 100) << i;
  }
  view.MouseWheel(0, -15, 0, 0);
  EXPECT_DOUBLE_EQ(view.ZoomPercent(), 108);
  for (int i = 0; i < 16; ++i) view.MouseWheel(0, -15, 0, 0);
  EXPECT_DOUBLE_EQ(view.ZoomPercent(), 126) << "two more steps: 117, 126";
  EXPECT_EQ(zooms, 3);

  // Half a notch one way, then the other way: the half is forgotten.
  for (int i = 0; i < 4; ++i) view.MouseWheel(0, -15, 0, 0);
  for (int i = 0; i < 8; ++i) view.MouseWheel(0, 15, 0, 0);
  EXPECT_DOUBLE_EQ(view.ZoomPercent(), 116);  // 126 - Round(10.08)

  // Each view counts its own messages.
  TPxImageView other;
  TTestHost otherHost{other, 100, 100};
  other.SetZoomPercent(100);
  for (int i = 0; i < 4; ++i) {
    view.MouseWheel(0, -15, 0, 0);
    other.MouseWheel(0, -15, 0, 0);
  }
  EXPECT_DOUBLE_EQ(view.ZoomPercent(), 116);
  EXPECT_DOUBLE_EQ(other.ZoomPercent(), 100);

  // While the page is fitted the wheel does nothing, and a part turned
  // before does not count afterwards.
  view.SetAutoFit(true);
  EXPECT_FALSE(view.MouseWheel(0, -15, 0, 0));
  view.SetAutoFit(false);
  view.SetZoomPercent(100);
  for (int i = 0; i < 7; ++i) view.MouseWheel(0, -15, 0, 0);
  EXPECT_DOUBLE_EQ(view.ZoomPercent(), 100);
}

TEST_F(ImageViewTest, ZoomEventsMayChangeTheNewZoom) {
  LoadCodedPage();
  std::vector<std::string> heard;
  view.OnZoomIn = [&](TPxView*, double& zoom) {
    heard.push_back("in " + std::to_string(static_cast<int>(zoom)));
    zoom = 300;
  };
  view.OnZoomOut = [&](TPxView*, double& zoom) { heard.push_back("out " + std::to_string(static_cast<int>(zoom))); };
  view.OnViewChange = [&](TPxView*, int change) { heard.push_back("change " + std::to_string(change)); };
  view.MouseWheel(0, -120, 0, 0);
  EXPECT_DOUBLE_EQ(view.ZoomPercent(), 300);
  view.MouseWheel(0, 120, 0, 0);
  EXPECT_DOUBLE_EQ(view.ZoomPercent(), 276);
  EXPECT_EQ(heard, (std::vector<std::string>{"in 108", "change 1", "out 276", "change 1"}));
}

TEST_F(ImageViewTest, ZoomAssignmentsThatCannotBeShownAreIgnoredOrCapped) {
  LoadCodedPage();
  view.SetZoomPercent(50);
  int changes = 0;
  view.OnViewChange = [&](TPxView*, int) { ++changes; };
  for (double zoom : {0.0, -5.0, std::nan(""), 50.0}) view.SetZoomPercent(zoom);
  EXPECT_DOUBLE_EQ(view.ZoomPercent(), 50);
  EXPECT_EQ(changes, 0);

  // A wheel turned on and on stops where the zoomed page would pass a
  // million pixels, and the view still paints.
  for (int i = 0; i < 300; ++i) view.MouseWheel(0, -120, 0, 0);
  EXPECT_LE(view.DisplayedHeight(), 1 << 20);
  EXPECT_GT(view.DisplayedHeight(), (1 << 20) - 100);
  view.SetScrollY(view.MaxScrollY());
  host.PaintAll();
  EXPECT_EQ(view.ScreenToBitmapY(view.ClientHeight() - 1), kPageHeight - 1);
}

TEST_F(ImageViewTest, AutoFitBackOnRefitsAtTheNextUpdateAndClampsTheScroll) {
  FitPage();
  view.SetAutoFit(false);
  view.SetZoomPercent(100);
  view.SetScrollX(100000);
  view.SetScrollY(100000);
  EXPECT_EQ(view.ScrollX(), view.MaxScrollX());
  EXPECT_GT(view.ScrollY(), 0);

  std::vector<std::string> heard;
  view.OnViewChanging = [&](TPxView*, int change) { heard.push_back("changing " + std::to_string(change)); };
  view.OnViewChange = [&](TPxView*, int change) { heard.push_back("change " + std::to_string(change)); };
  view.SetAutoFit(true);
  EXPECT_DOUBLE_EQ(view.ZoomPercent(), 100) << "the setting alone does not lay out";
  view.Update();
  EXPECT_DOUBLE_EQ(view.ZoomPercent(), kA4FitZoom);
  EXPECT_EQ(view.ScrollX(), 0);
  EXPECT_EQ(view.ScrollY(), 0);
  EXPECT_FALSE(host.bars[sbHorizontal].Visible);
  EXPECT_FALSE(host.bars[sbVertical].Visible);
  EXPECT_EQ(view.MarginX(), 40);
  EXPECT_EQ(heard, (std::vector<std::string>{"change 1", "changing 0", "change 0"}));
}

TEST_F(ImageViewTest, ResizingRefitsOrKeepsTheZoomAndClampsTheScroll) {
  FitPage();
  view.SetBounds(622, 654);
  EXPECT_DOUBLE_EQ(view.ZoomPercent(), 654 * 100.0 / 1169);

  view.SetAutoFit(false);
  view.SetZoomPercent(100);
  view.SetScrollY(view.MaxScrollY());
  const int oldLimit = view.MaxScrollY();
  view.SetBounds(622, 900);
  EXPECT_DOUBLE_EQ(view.ZoomPercent(), 100);
  EXPECT_EQ(view.MaxScrollY(), oldLimit - (900 - 654));
  EXPECT_EQ(view.ScrollY(), view.MaxScrollY());
}

TEST_F(ImageViewTest, ScrollBarsSpanSixtyFiveThousandUnits) {
  LoadCodedPage();
  view.SetZoomPercent(100);
  // Both bars: the client is 294 × 310, and the page gets one more pixel of
  // room on each axis.
  EXPECT_EQ(view.ClientWidth(), kEaselWidth - host.scrollBarExtent);
  EXPECT_EQ(view.ClientHeight(), kEaselHeight - host.scrollBarExtent);
  EXPECT_EQ(view.MaxScrollX(), 828 - 294);
  EXPECT_EQ(view.MaxScrollY(), 1170 - 310);
  // unit = (client + limit - 1) / 65536
  EXPECT_EQ(host.bars[sbHorizontal], (TScrollBarState{true, 0, 65535, 23298, 0}));  // 294 / (827 / 65536)
  EXPECT_EQ(host.bars[sbVertical], (TScrollBarState{true, 0, 65535, 17379, 0}));    // 310 / (1169 / 65536)

  view.Scroll(sbVertical, scPosition, 32768);
  EXPECT_EQ(view.ScrollY(), 584);                      // Trunc(32768 × 1169 / 65536)
  EXPECT_EQ(host.bars[sbVertical].Position, 32739);    // Trunc(584 / unit)
}

TEST_F(ImageViewTest, OneBarCanBringTheOther) {
  // 400 × 320 at 100 %: too wide, so a horizontal bar; that leaves 310 rows
  // for 321, so a vertical bar too, which narrows the client again.
  LoadCodedPage(400, 320);
  EXPECT_TRUE(host.bars[sbHorizontal].Visible);
  EXPECT_TRUE(host.bars[sbVertical].Visible);
  EXPECT_EQ(view.MaxScrollX(), 401 - 294);
  EXPECT_EQ(view.MaxScrollY(), 321 - 310);
  view.SetScrollX(view.MaxScrollX());
  EXPECT_EQ(view.ScreenToBitmapX(view.ClientWidth() - 2), 399) << "the last column can be scrolled into view";

  // Allowed bars only.
  view.SetScrollBars(ssVertical);
  EXPECT_FALSE(host.bars[sbHorizontal].Visible);
  view.SetScrollBars(ssNone);
  EXPECT_FALSE(host.bars[sbVertical].Visible);
  EXPECT_EQ(view.MaxScrollX(), 400 - 311) << "without bars there is no extra pixel of room";
}

TEST_F(ImageViewTest, ABitmapThatFitsTheControlNeverScrolls) {
  LoadCodedPage(305, 320);
  view.SetZoomPercent(200);
  EXPECT_TRUE(host.bars[sbVertical].Visible);
  // Back at 100 % the page is wider than the client left beside the bars,
  // but fits the control without them: the bars go.
  view.SetZoomPercent(100);
  EXPECT_EQ(view.MaxScrollX(), 0);
  EXPECT_EQ(view.MaxScrollY(), 0);
  EXPECT_FALSE(host.bars[sbVertical].Visible);
  EXPECT_EQ(view.MarginX(), 3);
  EXPECT_EQ(view.MarginY(), 3);
  view.SetCenter(false);
  EXPECT_EQ(view.MarginX(), 0);
}

TEST_F(ImageViewTest, ABorderedViewScrollsABitmapWiderThanItsClient) {
  view.SetBorderStyle(bsSingle);  // 307 × 323 inside the sunken edge
  LoadCodedPage(309, 300);
  EXPECT_EQ(view.MaxScrollX(), 2) << "the two columns under the border can be scrolled into view";
  EXPECT_TRUE(host.bars[sbHorizontal].Visible);
  view.SetScrollX(2);
  EXPECT_EQ(view.ScreenToBitmapX(view.ClientWidth() - 1), 308);
}

TEST_F(ImageViewTest, ScrollMessagesMoveThroughTheClampedOffsets) {
  struct Case {
    double zoom;
    TScrollCode code;
    int position;
    TPxScrollBarParams params;
    int from, to;
  };
  const TPxScrollBarParams noTracking{-1, -1, false};
  const TPxScrollBarParams steps{7, 50, true};
  LoadCodedPage();
  view.SetZoomPercent(100);
  const int limit = view.MaxScrollY(), unitsToEnd = 65535;
  const std::vector<Case> cases = {
      {100, scLineDown, 0, {}, 10, 11},           // one bitmap pixel
      {400, scLineDown, 0, {}, 10, 14},           // one bitmap pixel at 400 %
      {37.5, scLineDown, 0, {}, 10, 11},          // at least one client pixel
      {100, scLineUp, 0, {}, 0, 0},               // clamped at 0
      {100, scPageDown, 0, {}, 10, 320},          // the client height
      {100, scPageUp, 0, {}, 400, 90},
      {100, scTop, 0, {}, 400, 0},
      {100, scBottom, 0, {}, 0, limit},
      {100, scTrack, 16384, {}, 0, 292},          // Trunc(16384 × 1169 / 65536)
      {100, scTrack, 16384, noTracking, 0, 0},
      {100, scPosition, 16384, noTracking, 0, 292},
      {100, scPosition, unitsToEnd, {}, 0, limit},
      {100, scLineDown, 0, steps, 10, 17},
      {100, scPageDown, 0, steps, 10, 60},
      {100, scEndScroll, 0, {}, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << ", code " << c.code);
    view.SetZoomPercent(c.zoom);
    view.SetScrollBarParams(sbVertical, c.params);
    view.SetScrollY(c.from);
    view.Scroll(sbVertical, c.code, c.position);
    EXPECT_EQ(view.ScrollY(), c.to);
  }
}

TEST_F(ImageViewTest, ScrollOffsetsAreClampedAndReportedOnChange) {
  LoadCodedPage();
  view.SetZoomPercent(100);
  std::vector<int> changes;
  view.OnViewChange = [&](TPxView*, int change) { changes.push_back(change); };
  view.SetScrollX(-5);
  EXPECT_EQ(view.ScrollX(), 0);
  view.SetScrollX(20);
  view.SetScrollX(20);
  view.SetScrollX(1 << 30);
  EXPECT_EQ(view.ScrollX(), view.MaxScrollX());
  EXPECT_EQ(changes, (std::vector<int>{0, 0}));
  EXPECT_EQ(host.bars[sbHorizontal].Position, 42317) << "the thumb moved along: Trunc(534 × 65536 / 827)";
  EXPECT_TRUE(view.Dirty());
}

TEST_F(ImageViewTest, LockedUpdatesWaitForTheLastUnlock) {
  view.SetAutoFit(true);
  view.LockUpdate();
  view.LockUpdate();
  LoadCodedPage();
  EXPECT_DOUBLE_EQ(view.ZoomPercent(), 100);
  int composed = 0;
  view.OnDrawBackBuffer = [&](TPxView*) { ++composed; };
  host.PaintAll();
  EXPECT_EQ(composed, 0) << "painting waits too";
  view.UnlockUpdate();
  EXPECT_DOUBLE_EQ(view.ZoomPercent(), 100);
  view.UnlockUpdate();
  EXPECT_DOUBLE_EQ(view.ZoomPercent(), kA4FitZoom);
  view.UnlockUpdate();  // an extra unlock changes nothing
  EXPECT_EQ(view.UpdateLockCount(), 0);
  host.PaintAll();
  EXPECT_EQ(composed, 1);
}

}  // namespace
}  // namespace quill
