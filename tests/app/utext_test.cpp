// The text style dialog, with the editor's two hooks played by the test.
#include "app/utext.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <vector>

namespace quill {
namespace {

class TextStyle : public ::testing::Test {
 protected:
  void SetUp() override {
    current.Font.LogFont.SetFace("Arial");
    current.Font.LogFont.Height = PointsToHeight(100);
    current.Font.Color = clRed;
    dialog.CurrentCharInfo = [this] { return current; };
    dialog.ApplyCharInfo = [this](const TPxMemoEditCharInfo& info) { applied.push_back(info); };
  }

  template <typename T>
  T* Find(const char* name) {
    T* found = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  Tftext dialog;
  TPxMemoEditCharInfo current;
  std::vector<TPxMemoEditCharInfo> applied;
};

TEST_F(TextStyle, ShowsTheFormatAtTheCursorWithoutWritingItBack) {
  dialog.Text2Controls();
  EXPECT_EQ(Find<QComboBox>("FontName")->currentText(), QStringLiteral("Arial"));
  EXPECT_EQ(Find<QLineEdit>("FontSize")->text(), QStringLiteral("100"));
  EXPECT_FALSE(Find<QToolButton>("BoldButton")->isChecked());
  EXPECT_FALSE(Find<QToolButton>("ItalicButton")->isChecked());
  EXPECT_FALSE(Find<QToolButton>("UnderlineButton")->isChecked());
  EXPECT_TRUE(Find<QToolButton>("LeftAlign")->isChecked());
  EXPECT_EQ(Find<QToolButton>("ColorSelect")->property("colour").toUInt(), clRed);
  EXPECT_TRUE(applied.empty());
}

TEST_F(TextStyle, BoldIsAppliedAtOnceKeepingTheRest) {
  dialog.Text2Controls();
  Find<QToolButton>("BoldButton")->click();
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0].Font.LogFont.Weight, fwBold);
  EXPECT_EQ(applied[0].Font.LogFont.Face(), "Arial");
  EXPECT_EQ(applied[0].Font.LogFont.Height, -133);
  EXPECT_EQ(applied[0].Font.Color, clRed);
  EXPECT_EQ(applied[0].Alignment, 0);
}

TEST_F(TextStyle, AlignmentButtonsMapToTheirCodes) {
  dialog.Text2Controls();
  const std::pair<const char*, uint8_t> buttons[] = {
      {"RightAlign", 1}, {"CenterAlign", 2}, {"JustifyAlign", 3}, {"LeftAlign", 0}};
  for (const auto& [name, code] : buttons) {
    Find<QToolButton>(name)->click();
    ASSERT_FALSE(applied.empty());
    EXPECT_EQ(applied.back().Alignment, code) << name;
  }
  current.Alignment = 2;
  dialog.Text2Controls();
  EXPECT_TRUE(Find<QToolButton>("CenterAlign")->isChecked());
}

TEST_F(TextStyle, SizeStepsByTwoWithinItsBoundsAndIsNotTyped) {
  auto* upDown = Find<QSpinBox>("UpDown1");
  EXPECT_EQ(upDown->value(), 40);
  EXPECT_TRUE(Find<QLineEdit>("FontSize")->isReadOnly());
  EXPECT_FALSE(upDown->isReadOnly());  // the arrows still work
  upDown->setValue(3);
  upDown->stepDown();
  upDown->stepDown();
  EXPECT_EQ(upDown->value(), 2);
  upDown->setValue(398);
  upDown->stepUp();
  upDown->stepUp();
  EXPECT_EQ(upDown->value(), 400);
  ASSERT_FALSE(applied.empty());
  EXPECT_EQ(applied.back().Font.LogFont.Height, PointsToHeight(400));
}

TEST_F(TextStyle, UnknownFaceLeavesNoSelection) {
  current.Font.LogFont.SetFace("No Such Face 42");
  dialog.Text2Controls();
  EXPECT_EQ(Find<QComboBox>("FontName")->currentIndex(), -1);
}

TEST_F(TextStyle, CommonFaceNamesAreListedWhenTheyResolve) {
  const QStringList faces = Tftext::FontFamilies();
  EXPECT_TRUE(faces.contains(QStringLiteral("Arial")));
  EXPECT_TRUE(std::is_sorted(faces.begin(), faces.end(),
                             [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }));
}

TEST_F(TextStyle, ClosingAsksTheWindowToEndTheEditing) {
  int requests = 0;
  dialog.OnCloseRequest = [&] { ++requests; };
  dialog.show();
  dialog.close();
  EXPECT_EQ(requests, 1);
  EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
}  // namespace quill
