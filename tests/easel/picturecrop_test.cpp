// The part of its picture a picture object shows: the crops that fill and
// fit a frame, where the shown part lands in the frame, and the easel
// drawing a cropped picture exactly as it draws that part on its own.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/pxresample.h"
#include "easel/picturecrop.h"
#include "easel/pxvectview.h"
#include "pixeltesting.h"
#include "platform/control/testhost.h"

namespace quill {
namespace {

using testing::SamePixels;

std::string Text(const TRect& r) {
  return "{" + std::to_string(r.Left) + ", " + std::to_string(r.Top) + ", " + std::to_string(r.Right) + ", " +
         std::to_string(r.Bottom) + "}";
}

// --- fill and fit --------------------------------------------------------------------

struct TCropCase {
  const char* what;
  int pictureWidth, pictureHeight;
  int64_t frameWidth, frameHeight;
  TRect fill, fit;
};

const TCropCase kCropCases[] = {
    {"landscape in a square", 400, 300, 100, 100, {50, 0, 350, 300}, {0, -50, 400, 350}},
    {"landscape in a wide strip", 400, 300, 300, 100, {0, 83, 400, 216}, {-250, 0, 650, 300}},
    {"the frame's own proportions", 400, 300, 80, 60, {0, 0, 400, 300}, {0, 0, 400, 300}},
    {"panorama in 3:2", 3000, 1000, 150, 100, {750, 0, 2250, 1000}, {0, -500, 3000, 1500}},
    {"portrait in landscape", 600, 900, 400, 300, {0, 225, 600, 675}, {-300, 0, 900, 900}},
    {"odd pixels left over", 5, 3, 3, 3, {1, 0, 4, 3}, {0, -1, 5, 4}},
    {"a frame one pixel wide", 400, 300, 1, 1000, {199, 0, 200, 300}, {0, -199850, 400, 200150}},
};

TEST(PictureCrop, FillAndFitCropsOnATableOfProportions) {
  for (const TCropCase& c : kCropCases) {
    SCOPED_TRACE(c.what);
    const TRect fill = FillCrop(c.pictureWidth, c.pictureHeight, c.frameWidth, c.frameHeight);
    const TRect fit = FitCrop(c.pictureWidth, c.pictureHeight, c.frameWidth, c.frameHeight);
    EXPECT_EQ(fill, c.fill) << Text(fill);
    EXPECT_EQ(fit, c.fit) << Text(fit);
    // Fill: inside the picture, the whole of one side, the frame's
    // proportions within a pixel (unless a pixel is all there is).
    EXPECT_TRUE(fill.Left >= 0 && fill.Top >= 0 && fill.Right <= c.pictureWidth && fill.Bottom <= c.pictureHeight);
    EXPECT_TRUE(fill.Width() == c.pictureWidth || fill.Height() == c.pictureHeight);
    // Fit: holds the whole picture, centred to the pixel.
    EXPECT_TRUE(fit.Left <= 0 && fit.Top <= 0 && fit.Right >= c.pictureWidth && fit.Bottom >= c.pictureHeight);
    EXPECT_LE(std::abs((0 - fit.Left) - (fit.Right - c.pictureWidth)), 1);
    EXPECT_LE(std::abs((0 - fit.Top) - (fit.Bottom - c.pictureHeight)), 1);
  }
}

TEST(PictureCrop, TheShownPartOfAFittedPictureIsCentredInItsFrame) {
  // 400 x 300 fitted into 100 x 100 at (10, 20): 100 x 75, 13 above, 12 below.
  const std::optional<TShownPart> fitted = ShownPart(TRect{0, -50, 400, 350}, 400, 300, TRect{10, 20, 110, 120});
  ASSERT_TRUE(fitted);
  EXPECT_EQ(fitted->Picture, (TRect{0, 0, 400, 300}));
  EXPECT_EQ(fitted->Frame, (TRect{10, 33, 110, 108})) << Text(fitted->Frame);
  // A crop inside the picture spans the whole frame.
  const std::optional<TShownPart> filled = ShownPart(TRect{50, 0, 350, 300}, 400, 300, TRect{10, 20, 110, 120});
  ASSERT_TRUE(filled);
  EXPECT_EQ(filled->Picture, (TRect{50, 0, 350, 300}));
  EXPECT_EQ(filled->Frame, (TRect{10, 20, 110, 120}));
  // A crop panned half off the picture shows the half that is left, where
  // the crop has it.
  const std::optional<TShownPart> half = ShownPart(TRect{200, 0, 600, 300}, 400, 300, TRect{0, 0, 40, 30});
  ASSERT_TRUE(half);
  EXPECT_EQ(half->Picture, (TRect{200, 0, 400, 300}));
  EXPECT_EQ(half->Frame, (TRect{0, 0, 20, 30}));
  // Nothing: a crop beside the picture, an empty crop, or a part too thin
  // for a pixel of the frame.
  EXPECT_FALSE(ShownPart(TRect{400, 0, 800, 300}, 400, 300, TRect{0, 0, 40, 30}));
  EXPECT_FALSE(ShownPart(TRect{10, 10, 10, 20}, 400, 300, TRect{0, 0, 40, 30}));
  EXPECT_FALSE(ShownPart(TRect{399, 0, 799, 300}, 400, 300, TRect{0, 0, 40, 30}));
}

TEST(PictureCrop, ATurnedCropShowsTheSamePixelsOfTheTurnedPicture) {
  // Pixel (x, y) of a W x H picture goes to (y, W - 1 - x) per quarter turn.
  const TRect crop{1, 2, 4, 3};  // of 6 x 4
  EXPECT_EQ(TurnedCrop(crop, 6, 4, 1), (TRect{2, 2, 3, 5}));
  EXPECT_EQ(TurnedCrop(crop, 6, 4, 2), (TRect{2, 1, 5, 2}));
  EXPECT_EQ(TurnedCrop(crop, 6, 4, 4), crop);
  EXPECT_EQ(TurnedCrop(TurnedCrop(crop, 6, 4, 1), 4, 6, 3), crop);
}

// --- drawing ----------------------------------------------------------------------------

// A picture of grain and gradients: every pixel differs from its neighbours.
TPxBitmap Grainy(int width, int height) {
  TPxBitmap picture(width, height, pxpf24RGB);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      reinterpret_cast<TRGB*>(picture.Scanline(y))[x] =
          TRGB{uint8_t(x * 5 + y * 3), uint8_t((x * 37) ^ (y * 11)), uint8_t(200 - y * 2 + (x % 7) * 9)};
  return picture;
}

// `part` of `picture` copied pixel by pixel: the reference a crop is drawn against.
TPxBitmap CopiedPart(const TPxBitmap& picture, const TRect& part) {
  TPxBitmap copy(part.Width(), part.Height(), pxpf24RGB);
  for (int y = 0; y < part.Height(); ++y)
    for (int x = 0; x < part.Width(); ++x)
      reinterpret_cast<TRGB*>(copy.Scanline(y))[x] = picture.PixelRGB(part.Left + x, part.Top + y);
  return copy;
}

class CroppedDrawing : public ::testing::Test {
 protected:
  static constexpr int kPageWidth = 140, kPageHeight = 120;
  TPxVectView view;
  TTestHost host{Borderless(view), 300, 260};

  static TPxVectView& Borderless(TPxVectView& v) {
    v.SetBorderStyle(bsNone);
    return v;
  }

  CroppedDrawing() {
    view.ViewBitmap().Allocate(kPageWidth, kPageHeight, pxpf24RGB);
    view.ViewBitmap().Fill(clWhite);
    view.Update();
  }

  int AddPicture(const TPxBitmap& picture, const TPxVFrame& frame, const std::optional<TRect>& crop) {
    const int h = view.AddObject();
    view.SetObjKind(h, pxvkPicture);
    view.Object(h)->Frame = frame;
    view.SetObjBitmap(h, &picture);
    view.SetObjCrop(h, crop);
    return h;
  }

  // The page with only `h` drawn, flattened as "Add" under the Pages Palette does.
  TPxBitmap Flattened(int h) {
    TPxBitmap page = testing::Filled(kPageWidth, kPageHeight, clWhite);
    view.DrawObjectsTo(page, pxdcPage, true, h);
    return page;
  }
};

TEST_F(CroppedDrawing, ACroppedPictureFlattenedEqualsTheSamePartResampledOnItsOwn) {
  const TPxBitmap picture = Grainy(64, 48);
  const TRect crop{10, 6, 50, 40};
  const TPxBitmap part = CopiedPart(picture, crop);
  struct TFrameCase {
    const char* what;
    TPxVFrame frame;
  };
  const TFrameCase frames[] = {{"reduced", {5, 7, 27, 25}}, {"enlarged", {20, 10, 109, 79}}, {"one to one", {3, 3, 42, 36}}};
  for (const TResampleFilter filter : {rfNone, rfSmooth, rfTriangle, rfLanczos3}) {
    view.SetBitmapResampleFilter(filter);
    for (const TFrameCase& f : frames) {
      SCOPED_TRACE(std::string(f.what) + ", filter " + std::to_string(filter));
      const int cropped = AddPicture(picture, f.frame, crop);
      const int alone = AddPicture(part, f.frame, std::nullopt);
      const TPxBitmap page = Flattened(cropped);
      EXPECT_TRUE(SamePixels(page, Flattened(alone)));
      EXPECT_FALSE(SamePixels(page, Flattened(AddPicture(picture, f.frame, std::nullopt)))) << "the crop shows";
      view.RemoveAllObjects();
    }
  }
  // And against the resampling itself: smoothly reduced, the frame holds the
  // part scaled on its own, pixel for pixel.
  view.SetBitmapResampleFilter(rfSmooth);
  const int h = AddPicture(picture, TPxVFrame{5, 7, 27, 25}, crop);
  const TPxBitmap page = Flattened(h);
  TPxBitmap scaled(23, 19, pxpf24RGB);
  SmoothResample(part, scaled);
  for (int y = 0; y < 19; ++y)
    for (int x = 0; x < 23; ++x) ASSERT_EQ(page.PixelRGB(5 + x, 7 + y), scaled.PixelRGB(x, y)) << x << "," << y;
}

TEST_F(CroppedDrawing, AFittedPictureDrawsWholeInTheMiddleOfItsFrameAndLeavesTheRestEmpty) {
  const TPxBitmap picture = Grainy(80, 60);
  const TPxVFrame frame{10, 20, 109, 119};  // 100 x 100
  for (const TResampleFilter filter : {rfNone, rfSmooth}) {
    SCOPED_TRACE(filter);
    view.SetBitmapResampleFilter(filter);
    const int fitted = AddPicture(picture, frame, FitCrop(80, 60, 100, 100));
    EXPECT_EQ(*view.ObjCrop(fitted), (TRect{0, -10, 80, 70}));
    // 100 x 75 in the middle: 13 rows empty above, 12 below.
    const int alone = AddPicture(picture, TPxVFrame{10, 33, 109, 107}, std::nullopt);
    EXPECT_TRUE(SamePixels(Flattened(fitted), Flattened(alone)));
    view.RemoveAllObjects();
  }
}

TEST_F(CroppedDrawing, TheScreenAtOneHundredPercentShowsWhatIsFlattened) {
  view.SetZoomPercent(100);
  view.SetBitmapResampleFilter(rfSmooth);
  const TPxBitmap picture = Grainy(64, 48);
  const int objects[] = {
      AddPicture(picture, TPxVFrame{5, 7, 27, 25}, TRect{10, 6, 50, 40}),
      AddPicture(picture, TPxVFrame{5, 90, 27, 108}, TRect{0, 0, 40, 34}),  // the same size, another part
      AddPicture(picture, TPxVFrame{40, 30, 129, 99}, TRect{-20, 0, 84, 48}),
  };
  TPxBitmap flattened = testing::Filled(kPageWidth, kPageHeight, clWhite);
  view.DrawObjectsTo(flattened, pxdcPage, true);
  // Each drawn on its own, as in a pass of its own, gives the same page.
  TPxBitmap oneByOne = testing::Filled(kPageWidth, kPageHeight, clWhite);
  for (const int h : objects) view.DrawObjectsTo(oneByOne, pxdcPage, true, h);
  EXPECT_TRUE(SamePixels(oneByOne, flattened));
  const TPxBitmap& buffer = host.PaintAll();
  const TRect shown = view.VisibleBitmapRect();
  ASSERT_EQ(shown.Width(), kPageWidth);
  for (int y = 0; y < kPageHeight; ++y)
    for (int x = 0; x < kPageWidth; ++x)
      ASSERT_EQ(buffer.PixelRGB(shown.Left + x, shown.Top + y), flattened.PixelRGB(x, y)) << x << "," << y;
}

TEST_F(CroppedDrawing, TurningACroppedPictureTurnsItsCropWithIt) {
  // One to one, so that the frame shows the crop's pixels themselves.
  TPxBitmap picture(6, 4, pxpf24RGB);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) reinterpret_cast<TRGB*>(picture.Scanline(y))[x] = TRGB{0x55, uint8_t(y), uint8_t(x)};
  const int h = AddPicture(picture, TPxVFrame{20, 20, 22, 20 + 1}, TRect{1, 2, 4, 4});
  const int other = AddPicture(picture, TPxVFrame{60, 60, 65, 63}, TRect{0, 0, 3, 4});
  ASSERT_EQ(view.ObjBitmap(h), view.ObjBitmap(other)) << "one shared picture";
  view.RotateObject(h, rcObject, 90);
  EXPECT_EQ(*view.ObjCrop(h), (TRect{2, 2, 4, 5}));
  EXPECT_EQ(*view.ObjCrop(other), (TRect{0, 3, 4, 6})) << "the other object shows its own part, turned too";
  const TPxVFrame f = Normalized(view.Object(h)->Frame);
  ASSERT_EQ(f.X2 - f.X1 + 1, 2);
  ASSERT_EQ(f.Y2 - f.Y1 + 1, 3);
  const TPxBitmap page = Flattened(h);
  // Turned left: what was at (x, y) of the crop (3 x 2) is now at (y, 2 - x).
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      EXPECT_EQ(page.PixelRGB(f.X1 + y, f.Y1 + 2 - x), picture.PixelRGB(1 + x, 2 + y)) << x << "," << y;
  for (int i = 0; i < 3; ++i) view.RotateObject(h, rcObject, 90);
  EXPECT_EQ(*view.ObjCrop(h), (TRect{1, 2, 4, 4}));
  // Any other angle makes a larger picture, shown whole.
  view.RotateObject(h, rcObject, 30);
  EXPECT_FALSE(view.ObjCrop(h));
}

TEST_F(CroppedDrawing, ANewPictureShowsWholeAndOtherKindsKeepNoCrop) {
  const TPxBitmap picture = Grainy(20, 10);
  const int h = AddPicture(picture, TPxVFrame{0, 0, 9, 9}, TRect{5, 0, 15, 10});
  // Its own pixels changed in place keep the crop; another picture does not.
  view.SetObjBitmap(h, view.ObjBitmap(h));
  EXPECT_TRUE(view.ObjCrop(h));
  const TPxBitmap other = Grainy(30, 30);
  view.SetObjBitmap(h, &other);
  EXPECT_FALSE(view.ObjCrop(h));
  // The template's crop goes only to new pictures.
  view.SetObjKind(TPxVectView::kTemplate, pxvkBox);
  view.SetObjCrop(TPxVectView::kTemplate, TRect{0, 0, 5, 5});
  EXPECT_FALSE(view.ObjCrop(view.AddObject()));
}

}  // namespace
}  // namespace quill
