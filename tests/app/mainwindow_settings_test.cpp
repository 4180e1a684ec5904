// The window's settings between runs: its place and size, maximised or
// not, and the folder of each file dialog. Each case keeps them in a file of
// its own.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>

#include "app/mainwindow.h"
#include "fakeclock.h"
#include "findnamed.h"

namespace quill {
namespace {

class WindowSettings : public ::testing::Test {
 protected:
  std::unique_ptr<TForm1> NewWindow() {
    auto form = std::make_unique<TForm1>(fake.Clock());
    form->UseSettings(std::make_unique<QSettings>(folder.filePath("settings.ini"), QSettings::IniFormat));
    form->show();
    QCoreApplication::processEvents();
    return form;
  }

  // Opens dialog `name` of `form` from its button and accepts it in `chosen`.
  static void UseDialogIn(TForm1& form, const char* button, const char* name, const QString& chosen) {
    QTimer::singleShot(0, &form, [&form, name, chosen] {
      auto* dialog = testing_app::FindNamed<QFileDialog>(form, name);
      dialog->setDirectory(chosen);
      dialog->selectFile(chosen + "/page.pdf");
      static_cast<QDialog*>(dialog)->accept();
    });
    testing_app::FindNamed<QAbstractButton>(form, button)->click();
    // Saves run in the background, and a command that saves is refused
    // while one runs: the next dialog waits for this save to end.
    QElapsedTimer waited;
    waited.start();
    while (form.SavingPages() && waited.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(form.SavingPages());
  }

  QTemporaryDir folder;
  TFakeClock fake;
};

TEST_F(WindowSettings, TheFirstStartKeepsItsSizeAndLaterStartsComeBackAsTheyWere) {
  auto first = NewWindow();
  EXPECT_EQ(first->size(), QSize(716, 606));
  first->setGeometry(40, 50, 900, 700);
  first->close();

  auto second = NewWindow();
  EXPECT_EQ(second->geometry(), QRect(40, 50, 900, 700));
  second->showMaximized();
  QCoreApplication::processEvents();
  second->close();

  auto third = NewWindow();
  EXPECT_TRUE(third->isMaximized());
  // Without settings the window reads and writes none.
  auto plain = std::make_unique<TForm1>(fake.Clock());
  EXPECT_EQ(plain->size(), QSize(716, 606));
}

TEST_F(WindowSettings, EachFileDialogOpensInTheFolderItWasLastUsedIn) {
  QTemporaryDir pdfs, pages;
  {
    auto form = NewWindow();
    // "Save Pages As Images" opens only with a page to save.
    testing_app::FindNamed<QAbstractButton>(*form, "LMDSpeedButton2")->click();
    UseDialogIn(*form, "bt_SaveToPdf", "SaveDialog1", pdfs.path());
    UseDialogIn(*form, "bt_Save", "SaveImageDialog1", pages.path());
    form->close();
  }
  auto again = NewWindow();
  EXPECT_EQ(testing_app::FindNamed<QFileDialog>(*again, "SaveDialog1")->directory().absolutePath(), pdfs.path());
  EXPECT_EQ(testing_app::FindNamed<QFileDialog>(*again, "SaveImageDialog1")->directory().absolutePath(), pages.path());
}

}  // namespace
}  // namespace quill
