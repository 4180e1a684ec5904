// The part of a picture its frame shows, on the real window: "Fill Frame"
// and "Fit in Frame" crop every selected picture as their rules say, and a
// double-click opens a picture's crop mode; each is one step of the
// history, undone and redone whole.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <string>

#include "app/mainwindow.h"
#include "easel/picturecrop.h"
#include "fakeclock.h"
#include "findnamed.h"

namespace quill {
namespace {

class Crop : public ::testing::Test {
 protected:
  void SetUp() override {
    form = std::make_unique<TForm1>(fake.Clock());
    form->show();
    QCoreApplication::processEvents();
    testing_app::FindNamed<QAbstractButton>(*form, "bt_Selection")->click();  // the select tool
  }
  TEaselView& Easel() const { return form->Easel(); }
  QAction* Item(const char* name) const { return testing_app::FindNamed<QAction>(*form, name); }

  // A picture of width x height in a frame of frameWidth x frameHeight at (100, 100).
  int AddPicture(int width, int height, int frameWidth, int frameHeight) const {
    TPxBitmap picture(width, height, pxpf24RGB);
    picture.Fill(clRed);
    const int h = Easel().AddObject();
    Easel().SetObjKind(h, pxvkPicture);
    Easel().SetObjBitmap(h, &picture);
    Easel().SetObjLeft(h, 100);
    Easel().SetObjTop(h, 100);
    Easel().SetObjWidth(h, frameWidth);
    Easel().SetObjHeight(h, frameHeight);
    return h;
  }

  TFakeClock fake;
  std::unique_ptr<TForm1> form;
};

TEST_F(Crop, FillAndFitFrameCropEverySelectedPictureInOneStep) {
  const int wide = AddPicture(400, 300, 300, 100);
  const int tall = AddPicture(600, 900, 400, 300);
  const int box = Easel().AddObject();
  Easel().SetObjKind(box, pxvkBox);
  Easel().SetSelection({wide, box, tall});
  form->ForgetHistory();  // the objects were made outside the history

  Item("FillFrame2")->trigger();
  EXPECT_EQ(Easel().ObjCrop(wide), (TRect{0, 83, 400, 216}));
  EXPECT_EQ(Easel().ObjCrop(tall), (TRect{0, 225, 600, 675}));
  EXPECT_FALSE(Easel().ObjCrop(box)) << "a box has no picture to crop";
  EXPECT_EQ(form->History().Count(), 1);
  EXPECT_EQ(form->History().UndoName(), QStringLiteral("Fill Frame"));

  Item("FitInFrame2")->trigger();
  EXPECT_EQ(Easel().ObjCrop(wide), (TRect{-250, 0, 650, 300}));
  EXPECT_EQ(Easel().ObjCrop(tall), (TRect{-300, 0, 900, 900}));
  EXPECT_EQ(form->History().Count(), 2);
  EXPECT_EQ(form->History().UndoName(), QStringLiteral("Fit in Frame"));

  form->History().Undo();
  EXPECT_EQ(Easel().ObjCrop(wide), (TRect{0, 83, 400, 216}));
  form->History().Undo();
  EXPECT_FALSE(Easel().ObjCrop(wide));
  EXPECT_FALSE(Easel().ObjCrop(tall));
  form->History().Redo();
  EXPECT_EQ(Easel().ObjCrop(tall), (TRect{0, 225, 600, 675}));
}

TEST_F(Crop, WithNoPictureSelectedNothingChangesAndNoStepIsTaken) {
  const int h = AddPicture(400, 300, 300, 100);
  Easel().SetSelection({});
  form->ForgetHistory();
  Item("FillFrame2")->trigger();
  EXPECT_FALSE(Easel().ObjCrop(h));
  EXPECT_EQ(form->History().Count(), 0);
}

// A double-click on a picture opens its crop mode; a drag pans the picture
// and the wheel zooms it, and however the mode ends (Enter, Esc, a press
// outside) the whole of it is one step named "Crop".
TEST_F(Crop, CropModeOnTheEaselIsOneStepHoweverItEnds) {
  const int h = AddPicture(400, 300, 300, 100);  // frame (100, 100) 300 x 100
  Easel().SetSelection({h});
  Item("FillFrame2")->trigger();
  form->ForgetHistory();
  TEaselView& easel = Easel();
  const auto x = [&](int page) { return easel.BitmapToScreenX(page); };
  const auto y = [&](int page) { return easel.BitmapToScreenY(page); };
  for (const char* end : {"Enter", "Esc", "press outside"}) {
    SCOPED_TRACE(end);
    const TRect before = *easel.ObjCrop(h);
    easel.MouseDown(mbLeft, ssLeft, x(250), y(150));
    easel.MouseUp(mbLeft, 0, x(250), y(150));
    easel.DblClick(mbLeft, ssLeft | ssDouble, x(250), y(150));
    easel.MouseUp(mbLeft, 0, x(250), y(150));
    ASSERT_EQ(easel.CropModeObject(), h);
    easel.MouseDown(mbLeft, ssLeft, x(250), y(150));
    easel.MouseMove(ssLeft, x(250), y(130));
    easel.MouseUp(mbLeft, 0, x(250), y(130));
    easel.MouseWheel(0, -120, x(250), y(150));
    const TRect cropped = *easel.ObjCrop(h);
    EXPECT_NE(cropped, before);
    const int steps = form->History().Count();
    if (std::string(end) == "press outside") {
      easel.MouseDown(mbLeft, ssLeft, x(1500), y(2500));
      easel.MouseUp(mbLeft, 0, x(1500), y(2500));
    } else {
      uint16_t key = std::string(end) == "Enter" ? VK_RETURN : VK_ESCAPE;
      easel.KeyDown(key, 0);
    }
    EXPECT_EQ(easel.CropModeObject(), -1);
    EXPECT_EQ(form->History().Count(), steps + 1) << "one step";
    EXPECT_EQ(form->History().UndoName(), QStringLiteral("Crop"));
    form->History().Undo();
    EXPECT_EQ(*easel.ObjCrop(h), before);
    form->History().Redo();
    EXPECT_EQ(*easel.ObjCrop(h), cropped);
  }
  // An undo asked for in crop mode ends the mode first and takes back what it did.
  easel.DblClick(mbLeft, ssLeft | ssDouble, x(250), y(150));
  easel.MouseUp(mbLeft, 0, x(250), y(150));
  const TRect before = *easel.ObjCrop(h);
  easel.MouseWheel(0, -120, x(250), y(150));
  Item("Undo1")->trigger();
  EXPECT_EQ(easel.CropModeObject(), -1);
  EXPECT_EQ(*easel.ObjCrop(h), before);
}

}  // namespace
}  // namespace quill
