// Crop mode on the easel, driven through the test host: a double-click on a
// picture (through OnObjectDblClick, as the window wires it) enters it,
// dragging pans the picture, the wheel zooms it about the pointer, and
// Enter, Esc or a press outside end it with one change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "easel/picturecrop.h"
#include "easel/pxvectview.h"
#include "platform/control/testhost.h"

namespace quill {
namespace {

// An easel of 400 x 300 client pixels showing a 300 x 200 white page at
// 100 %, so client (50, 50) is page (0, 0); a 200 x 200 picture in a
// 100 x 50 frame at page (20, 20), filling it: the crop is {0, 50, 200, 150},
// two picture pixels to a screen pixel.
class CropMode : public ::testing::Test {
 protected:
  static constexpr int kOffset = 50;
  TPxVectView view;
  TTestHost host{Borderless(view), 400, 300};
  int picture = -1;
  int changes = 0;  // OnVectorialChanged

  static TPxVectView& Borderless(TPxVectView& v) {
    v.SetBorderStyle(bsNone);
    return v;
  }

  CropMode() {
    view.ViewBitmap().Allocate(300, 200, pxpf24RGB);
    view.ViewBitmap().Fill(clWhite);
    view.SetZoomPercent(100);
    view.SetVectInteract(pxvSelectObjects);
    TPxBitmap square(200, 200, pxpf24RGB);
    square.Fill(clRed);
    picture = view.AddObject();
    view.SetObjKind(picture, pxvkPicture);
    view.Object(picture)->Frame = TPxVFrame{20, 20, 119, 69};
    view.SetObjBitmap(picture, &square);
    view.SetObjCrop(picture, FillCrop(200, 200, 100, 50));
    view.OnObjectDblClick = [this](TPxView*, int h) { view.StartCropMode(h); };
    view.OnVectorialChanged = [this](TPxView*) { ++changes; };
    view.Update();
  }

  static int C(int page) { return page + kOffset; }
  void Down(int x, int y) {
    host.buttonDown[mbLeft] = true;
    view.MouseDown(mbLeft, ssLeft, x, y);
  }
  void Move(int x, int y) { view.MouseMove(ssLeft, x, y); }
  void Up(int x, int y) {
    host.buttonDown[mbLeft] = false;
    view.MouseUp(mbLeft, 0, x, y);
  }
  void Click(int x, int y) {
    Down(x, y);
    Up(x, y);
  }
  void DoubleClick(int x, int y) {
    Click(x, y);
    host.buttonDown[mbLeft] = true;
    view.DblClick(mbLeft, ssLeft | ssDouble, x, y);
    Up(x, y);
  }
  void Drag(int x1, int y1, int x2, int y2) {
    Down(x1, y1);
    Move((x1 + x2) / 2, (y1 + y2) / 2);
    Move(x2, y2);
    Up(x2, y2);
  }
  void Key(uint16_t key) { view.KeyDown(key, 0); }
  TRect Crop() const { return view.ObjCrop(picture).value_or(TRect{}); }
  void EnterCropMode() {
    DoubleClick(C(70), C(45));
    ASSERT_EQ(view.CropModeObject(), picture);
    changes = 0;
  }
};

TEST_F(CropMode, ADoubleClickOnAPictureEntersItsCropModeAndDraggingPansThePicture) {
  EnterCropMode();
  // The picture follows the mouse: 5 screen pixels up move the crop 10
  // picture pixels down; across, the crop is as wide as the picture and stays.
  Drag(C(70), C(45), C(60), C(40));
  EXPECT_EQ(Crop(), (TRect{0, 60, 200, 160}));
  EXPECT_EQ(changes, 0) << "nothing is raised while the crop moves";
  // Far down: the crop stops at the picture's top edge.
  Drag(C(70), C(30), C(70), C(200));
  EXPECT_EQ(Crop(), (TRect{0, 0, 200, 100}));
  EXPECT_EQ(view.CropModeObject(), picture);
  Key(VK_RETURN);
  EXPECT_EQ(view.CropModeObject(), -1);
  EXPECT_EQ(changes, 1) << "the mode's end is one change";
  // Out of crop mode the same drag moves the object, not the picture in it.
  Drag(C(70), C(45), C(80), C(45));
  EXPECT_EQ(Crop(), (TRect{0, 0, 200, 100}));
  EXPECT_EQ(view.Object(picture)->Frame, (TPxVFrame{30, 20, 129, 69}));
}

TEST_F(CropMode, TheWheelZoomsThePictureAboutThePointerInCropModeOnly) {
  const double zoom = view.ZoomPercent();
  view.MouseWheel(0, -120, C(45), C(30));
  EXPECT_NE(view.ZoomPercent(), zoom) << "out of crop mode the wheel zooms the view";
  view.SetZoomPercent(100);
  EnterCropMode();

  // One notch towards the user: the crop shrinks by 1.1 about the pointer,
  // a quarter across and a fifth down the frame, (25.5 / 100, 10.5 / 50).
  const TRect before = Crop();
  view.MouseWheel(0, -120, C(45), C(30));
  EXPECT_EQ(view.ZoomPercent(), 100) << "the view stays";
  EXPECT_EQ(Crop(), (TRect{5, 52, 186, 143}));
  // The picture's point under the pointer stays within half a pixel.
  const auto under = [](const TRect& crop, long double fx, long double fy) {
    return std::pair{crop.Left + fx * crop.Width(), crop.Top + fy * crop.Height()};
  };
  const auto [x0, y0] = under(before, 0.255L, 0.21L);
  const auto [x1, y1] = under(Crop(), 0.255L, 0.21L);
  EXPECT_LE(std::abs(x1 - x0), 0.5L);
  EXPECT_LE(std::abs(y1 - y0), 0.5L);
  // And back out: the crop grows no further than the whole picture.
  for (int i = 0; i < 30; ++i) view.MouseWheel(0, 120, C(45), C(30));
  EXPECT_EQ(Crop().Height(), 200);
  EXPECT_EQ(Crop().Width(), 400);
  EXPECT_TRUE(Crop().Left <= 0 && Crop().Right >= 200);
  // In as far as it goes: at least one pixel each way.
  for (int i = 0; i < 100; ++i) view.MouseWheel(0, -120, C(45), C(30));
  EXPECT_GE(Crop().Width(), 1);
  EXPECT_GE(Crop().Height(), 1);
  EXPECT_LE(Crop().Height(), 2);
  // Outside the frame the wheel zooms the view, also in crop mode.
  view.MouseWheel(0, -120, C(250), C(150));
  EXPECT_NE(view.ZoomPercent(), 100);
  EXPECT_EQ(changes, 0);
}

TEST_F(CropMode, EnterEscAndAPressOutsideEachEndTheModeWithOneChange) {
  for (const char* how : {"Enter", "Esc", "press outside"}) {
    SCOPED_TRACE(how);
    EnterCropMode();
    Drag(C(70), C(45), C(70), C(44));
    const TRect moved = Crop();
    if (std::string(how) == "Enter") Key(VK_RETURN);
    if (std::string(how) == "Esc") Key(VK_ESCAPE);
    if (std::string(how) == "press outside") Click(C(250), C(150));
    EXPECT_EQ(view.CropModeObject(), -1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(Crop(), moved) << "the crop stays as the mode left it";
  }
  // A mode that changed nothing raises nothing.
  EnterCropMode();
  Key(VK_ESCAPE);
  EXPECT_EQ(changes, 0);
  // A press outside still does what it does: here it selects another object.
  const int box = view.AddObject();
  view.SetObjKind(box, pxvkBox);
  view.Object(box)->Frame = TPxVFrame{200, 120, 250, 170};
  EnterCropMode();
  Click(C(225), C(145));
  EXPECT_EQ(view.CropModeObject(), -1);
  ASSERT_EQ(view.SelObjectsCount(), 1);
  EXPECT_EQ(view.SelObjects(0), box);
}

TEST_F(CropMode, TheModeShowsAFrameOfItsOwnInsteadOfGrips) {
  // The top edge of the frame, page y 20, two screen pixels above it, away
  // from the grips.
  const auto blackOnTheLine = [&] {
    const TPxBitmap& screen = host.PaintAll();
    int black = 0;
    for (int x = C(30); x < C(60); ++x) black += screen.PixelRGB(x, C(20) - 2) == TRGB{0, 0, 0};
    return black;
  };
  const TRGB red = ToRGB(clRed);
  view.SelectObject(picture);
  EXPECT_EQ(blackOnTheLine(), 0);
  EXPECT_NE(host.PaintAll().PixelRGB(C(23), C(23)), red) << "a grip on the corner";
  EnterCropMode();
  EXPECT_GT(blackOnTheLine(), 5);
  EXPECT_EQ(host.PaintAll().PixelRGB(C(23), C(23)), red) << "no grip in crop mode";
  Key(VK_RETURN);
  EXPECT_EQ(blackOnTheLine(), 0);
}

TEST_F(CropMode, OnlyAPictureEntersCropModeAndTheModeEndsWithItsObject) {
  const int box = view.AddObject();
  view.SetObjKind(box, pxvkBox);
  view.StartCropMode(box);
  EXPECT_EQ(view.CropModeObject(), -1);
  view.StartCropMode(picture);
  EXPECT_EQ(view.CropModeObject(), picture);
  // Put back as it was (an undo does so), it leaves the mode; removed too.
  view.SetObjectState(picture, view.ObjectState(picture));
  EXPECT_EQ(view.CropModeObject(), -1);
  view.StartCropMode(picture);
  view.RemoveObject(picture);
  EXPECT_EQ(view.CropModeObject(), -1);
}

}  // namespace
}  // namespace quill
