// The editor's font and colour dialogs: a confirmed dialog writes its choice
// into the record, a cancelled one leaves it as it was.
#include "app/texteditdialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "common/pxmemoeditcharinfo.h"

namespace quill {
namespace {

// Answers the next modal dialog of type Dialog with `answer`.
template <typename Dialog, typename Answer>
void AnswerNextDialog(Answer answer) {
  QTimer::singleShot(0, [answer] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    answer(dialog);
  });
}

TEST(TextEditDialogs, AConfirmedFontDialogWritesSizeAndStyle) {
  QWidget owner;
  TTextEditDialogs dialogs(&owner);
  TPxFont font;
  font.LogFont.SetFace("Liberation Serif");
  font.LogFont.Height = PointsToHeight(12);
  font.Color = clRed;
  auto accepted = std::make_shared<QFont>();
  AnswerNextDialog<QFontDialog>([accepted](QFontDialog* d) {
    QFont chosen = d->currentFont();
    chosen.setPointSize(24);
    d->setCurrentFont(chosen);
    *accepted = d->currentFont();
    d->accept();
  });
  ASSERT_TRUE(dialogs.ChooseFont(font));
  EXPECT_EQ(font.LogFont.Height, PointsToHeight(24));  // -32
  EXPECT_EQ(font.LogFont.Weight, accepted->bold() ? fwBold : fwNormal);
  EXPECT_EQ(font.LogFont.Italic, accepted->italic() ? 1 : 0);
  EXPECT_EQ(font.LogFont.Face(), accepted->family().toStdString());
  EXPECT_FALSE(font.LogFont.Face().empty());
  EXPECT_EQ(font.Color, clRed);  // the font dialog does not choose colours
}

TEST(TextEditDialogs, CancelledDialogsChangeNothing) {
  QWidget owner;
  TTextEditDialogs dialogs(&owner);
  TPxFont font;
  font.LogFont.SetFace("Arial");
  font.LogFont.Height = -133;
  const TPxFont before = font;
  AnswerNextDialog<QFontDialog>([](QFontDialog* d) { d->reject(); });
  EXPECT_FALSE(dialogs.ChooseFont(font));
  EXPECT_EQ(font, before);

  TColor colour = clBlue;
  AnswerNextDialog<QColorDialog>([](QColorDialog* d) { d->reject(); });
  EXPECT_FALSE(dialogs.ChooseColor(colour));
  EXPECT_EQ(colour, clBlue);

  AnswerNextDialog<QColorDialog>([](QColorDialog* d) {
    d->setCurrentColor(QColor(0, 255, 0));
    d->accept();
  });
  EXPECT_TRUE(dialogs.ChooseColor(colour));
  EXPECT_EQ(colour, clLime);
}

}  // namespace
}  // namespace quill
