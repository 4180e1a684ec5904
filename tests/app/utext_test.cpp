// The text style dialog, with the editor's two hooks played by the test.
#include "app/utext.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSet>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <vector>

namespace quill {
namespace {

// The fixture stands in for the editor. CurrentCharInfo hands the dialog the `current` record, and
// ApplyCharInfo stores each record the dialog sends back in `applied`, so a test can check what
// the dialog reads and what it writes.
class TextStyle : public ::testing::Test {
 protected:
  void SetUp() override {
    current.Font.LogFont.SetFace("Arial");
    // PointsToHeight(100) gives the -133 that the bold test expects to see unchanged.
    current.Font.LogFont.Height = PointsToHeight(100);
    current.Font.Color = clRed;
    // The hook captures `this` and returns `current` when it is called, so a test can change
    // `current` and call Text2Controls again to see the new value.
    dialog.CurrentCharInfo = [this] { return current; };
    dialog.ApplyCharInfo = [this](const TPxMemoEditCharInfo& info) { applied.push_back(info); };
  }

  template <typename T>
  T* Find(const char* name) {
    // A missing child fails the test with its name but still returns null to the caller.
    T* found = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }

  Tftext dialog;
  TPxMemoEditCharInfo current;
  std::vector<TPxMemoEditCharInfo> applied;
};

TEST_F(TextStyle, ShowsTheFormatAtTheCursorWithoutWritingItBack) {
  // Text2Controls only copies the record into the controls. `applied` staying empty shows that
  // loading them does not send anything back.
  dialog.Text2Controls();
  EXPECT_EQ(Find<QComboBox>("FontName")->currentText(), QStringLiteral("Arial"));
  EXPECT_EQ(Find<QLineEdit>("FontSize")->text(), QStringLiteral("100"));
  EXPECT_FALSE(Find<QToolButton>("BoldButton")->isChecked());
  EXPECT_FALSE(Find<QToolButton>("ItalicButton")->isChecked());
  EXPECT_FALSE(Find<QToolButton>("UnderlineButton")->isChecked());
  EXPECT_TRUE(Find<QToolButton>("LeftAlign")->isChecked());
  // The colour button keeps its colour in a "colour" property, read back as an unsigned TColor.
  EXPECT_EQ(Find<QToolButton>("ColorSelect")->property("colour").toUInt(), clRed);
  EXPECT_TRUE(applied.empty());
}

TEST_F(TextStyle, BoldIsAppliedAtOnceKeepingTheRest) {
  dialog.Text2Controls();
  // One click gives exactly one apply. It carries the whole current record with only Weight
  // changed.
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
  // Codes: left 0, right 1, centre 2, justify 3. In this order each click moves away from the
  // alignment set before it, ending back at left.
  const std::pair<const char*, uint8_t> buttons[] = {
      {"RightAlign", 1}, {"CenterAlign", 2}, {"JustifyAlign", 3}, {"LeftAlign", 0}};
  for (const auto& [name, code] : buttons) {
    Find<QToolButton>(name)->click();
    ASSERT_FALSE(applied.empty());
    EXPECT_EQ(applied.back().Alignment, code) << name;
  }
  // Text2Controls also maps a code back to its button: 2 checks CenterAlign.
  current.Alignment = 2;
  dialog.Text2Controls();
  EXPECT_TRUE(Find<QToolButton>("CenterAlign")->isChecked());
}

TEST_F(TextStyle, SizeStepsByTwoWithinItsBounds) {
  auto* upDown = Find<QSpinBox>("UpDown1");
  // Before Text2Controls the spin box shows 40.
  EXPECT_EQ(upDown->value(), 40);
  upDown->setValue(3);
  // The bounds clamp the steps of 2: from 3, one step down lands on 2 and the next stays there.
  // From 398 the value goes to 400 and then stays.
  upDown->stepDown();
  upDown->stepDown();
  EXPECT_EQ(upDown->value(), 2);
  upDown->setValue(398);
  upDown->stepUp();
  upDown->stepUp();
  EXPECT_EQ(upDown->value(), 400);
  // A step that changes the value applies the size, so the last record holds 400 points.
  ASSERT_FALSE(applied.empty());
  EXPECT_EQ(applied.back().Font.LogFont.Height, PointsToHeight(400));
}

TEST_F(TextStyle, ATypedSizeAppliesOnEnterOrLeavingAndOtherTextGoesBack) {
  dialog.Text2Controls();  // 100 points
  dialog.show();
  auto* field = Find<QLineEdit>("FontSize");
  auto* upDown = Find<QSpinBox>("UpDown1");
  // A click into the field gives the window the keyboard.
  QTest::mouseClick(field, Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
  // Types `text` over the field's text ("" clears it), then presses Enter or
  // leaves the field.
  const auto type = [&](const char* text, bool enter) {
    // Each call starts with an empty `applied`. Selecting all makes typed text replace the old
    // size, and an empty text becomes one Backspace over the selection.
    applied.clear();
    upDown->setFocus();
    field->selectAll();
    if (*text == 0)
      QTest::keyClick(field, Qt::Key_Backspace);
    else
      QTest::keyClicks(field, QString::fromLatin1(text));
    EXPECT_TRUE(applied.empty()) << text << ": nothing before it is entered";
    if (enter)
      QTest::keyClick(field, Qt::Key_Return);
    else
      Find<QComboBox>("FontName")->setFocus();  // the field loses the focus
  };
  // The cases run in order and each starts from the size the one before left. For example "1"
  // falls back to the 117 typed just before it.
  struct {
    const char* text;
    bool enter;
    int size;      // shown afterwards
    bool applies;  // a new size reaches the text
  } cases[] = {
      {"118", true, 118, true},   // nine clicks of the arrows otherwise
      {"117", false, 117, true},  // odd sizes too
      {"1", false, 117, false},   // below the range: back to the size before
      {"", true, 117, false},
      {"x", true, 117, false},    // letters are not taken
      {"2", true, 2, true},
      {"400", false, 400, true},
  };
  for (const auto& c : cases) {
    type(c.text, c.enter);
    EXPECT_EQ(upDown->value(), c.size) << c.text;
    EXPECT_EQ(field->text(), QString::number(c.size)) << c.text;
    // A refused entry must send nothing, and the field must show the previous size again.
    ASSERT_EQ(applied.size(), c.applies ? 1u : 0u) << c.text;
    if (c.applies) {
      EXPECT_EQ(applied[0].Font.LogFont.Height, PointsToHeight(c.size)) << c.text;
    }
  }
  // The arrows still step by 2 from a typed odd size.
  type("117", true);
  // A typed odd size stays odd when stepped: 117 + 2 = 119.
  upDown->stepUp();
  EXPECT_EQ(upDown->value(), 119);
}

TEST_F(TextStyle, EachFamilyIsListedOnceWithoutItsFoundry) {
  const std::pair<const char*, const char*> names[] = {
      {"C059 [UKWN]", "C059"}, {"C059 [urw]", "C059"}, {"DejaVu Sans", "DejaVu Sans"}, {"[x]", "[x]"}};
  // FamilyName drops a trailing bracketed part after the family, but a name that is only brackets,
  // "[x]", stays whole.
  for (const auto& [database, family] : names)
    EXPECT_EQ(Tftext::FamilyName(QString::fromLatin1(database)), QString::fromLatin1(family)) << database;
  const QStringList faces = Tftext::FontFamilies();
  // Once the brackets are dropped, the listed names must hold no duplicates: the set must be as
  // large as the list.
  EXPECT_EQ(faces.size(), QSet<QString>(faces.begin(), faces.end()).size());
  for (const QString& face : faces) EXPECT_FALSE(face.endsWith(QLatin1Char(']'))) << face.toStdString();
}

// Face names of every script are shown and chosen as they read; a face
// kept before in 8-bit bytes (Windows-1252) is still found.
TEST_F(TextStyle, FaceNamesOfEveryScriptAreShownAndKeptAsUtf8) {
  struct Case {
    std::string kept;  // the record's bytes
    const char* listed;
    std::string chosen;  // the record's bytes once chosen
  };
  // The third case keeps its face as the single byte 0xE9 for é. Text2Controls must still match it
  // to the UTF-8 name, and the record holds UTF-8 once a change is applied.
  const Case cases[] = {
      {"文泉驿微米黑", "文泉驿微米黑", "文泉驿微米黑"},
      {"Noto Sans Ελληνικά", "Noto Sans Ελληνικά", "Noto Sans Ελληνικά"},
      {"Caf\xE9 Sans", "Café Sans", "Café Sans"},
  };
  auto* list = Find<QComboBox>("FontName");
  for (const Case& k : cases) {
    // The name is added to the list so it can be matched whether or not such a font is installed.
    list->addItem(QString::fromUtf8(k.listed));
    current.Font.LogFont.SetFace(k.kept);
    dialog.Text2Controls();
    EXPECT_EQ(list->currentText(), QString::fromUtf8(k.listed)) << k.listed;
    applied.clear();
    // Clicking italic applies the record, and the face name it carries shows how the chosen name
    // is stored.
    Find<QToolButton>("ItalicButton")->click();
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0].Font.LogFont.Face(), k.chosen) << k.listed;
  }
  // A name longer than a record holds is cut between two characters.
  list->addItem(QString::fromUtf8("ＡＢＣＤＥＦＧＨＩＪＫ"));  // 33 bytes
  // Selecting an item applies the face at once. Eleven full-width letters of 3 bytes each make 33
  // bytes, which is cut to ten letters (30 bytes), never partway through a letter.
  list->setCurrentIndex(list->count() - 1);
  ASSERT_FALSE(applied.empty());
  EXPECT_EQ(applied.back().Font.LogFont.Face(), "ＡＢＣＤＥＦＧＨＩＪ");
}

TEST_F(TextStyle, UnknownFaceLeavesNoSelection) {
  current.Font.LogFont.SetFace("No Such Face 42");
  dialog.Text2Controls();
  // A face that is not listed leaves the list with no current item rather than the first one.
  EXPECT_EQ(Find<QComboBox>("FontName")->currentIndex(), -1);
}

TEST_F(TextStyle, CommonFaceNamesAreListedWhenTheyResolve) {
  const QStringList faces = Tftext::FontFamilies();
  EXPECT_TRUE(faces.contains(QStringLiteral("Arial")));
  // FontFamilies is sorted without regard to case.
  EXPECT_TRUE(std::is_sorted(faces.begin(), faces.end(),
                             [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; }));
}

TEST_F(TextStyle, ClosingAsksTheWindowToEndTheEditing) {
  int requests = 0;
  dialog.OnCloseRequest = [&] { ++requests; };
  dialog.show();
  // Closing the window calls OnCloseRequest exactly once and hides the dialog.
  dialog.close();
  EXPECT_EQ(requests, 1);
  EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
}  // namespace quill
