// Adds picture files to the Images Palette of a main window and prints the
// seconds that took:
//
//   quill_read_jpegs FILE...          as dropping them onto the window does,
//                                     whose progress bar repaints between files
//   quill_read_jpegs --open FILE...   chosen in the open dialog of a window
//                                     on the screen, whose palette paints
//                                     between files; timed from "Open"
//
// The window is made and shown before the clock starts. Timed against djpeg decoding
// the same files one after another by read_vs_djpeg.sh.
#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/mainwindow.h"
#include "app/openimagedialog.h"
#include "palettes/pxmultiview.h"
#include "system/heaptuning.h"

namespace {

using quill::TForm1;

quill::TStartupClock NoWait() {
  static uint64_t now = 0;
  return quill::TStartupClock{.TickCount = [] { return now; }, .Sleep = [](uint32_t ms) { now += ms; }};
}

using TClock = std::chrono::steady_clock;

// Clicks "Add Image(s) from File(s)...", types the files' names into the
// dialog, quoted, as a user does, and opens them; returns when they are in.
// The wait is counted from "Open", as the user's is: the dialog's answers to
// the typing (it selects each name as it comes) happen while one types.
// All files are in one folder.
TClock::time_point OpenInTheDialog(TForm1& form, const std::vector<std::string>& files) {
  TClock::time_point opened;
  QTimer::singleShot(0, &form, [&form, &files, &opened] {
    auto* dialog = form.findChild<quill::TOpenImageDialog*>(QStringLiteral("OpenImageDialog1"));
    dialog->setDirectory(QFileInfo(QString::fromStdString(files.front())).absolutePath());
    QStringList quoted;
    for (const std::string& file : files) quoted << '"' + QFileInfo(QString::fromStdString(file)).fileName() + '"';
    dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(quoted.join(' '));
    opened = TClock::now();
    static_cast<QDialog*>(dialog)->accept();
  });
  form.findChild<QAbstractButton*>(QStringLiteral("btnOpenImage"))->click();
  return opened;
}

}  // namespace

int main(int argc, char** argv) {
  const bool open = argc > 1 && std::strcmp(argv[1], "--open") == 0;
  if (argc < 2 + open) {
    std::fprintf(stderr, "usage: %s [--open] FILE...\n", argv[0]);
    return 2;
  }
  // As the program does at its start.
  quill::platform::KeepPictureBlocksInHeap();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const std::vector<std::string> files(argv + 1 + open, argv + argc);
  TForm1 form(NoWait());
  // On the screen either way: files are dropped onto a window one sees, and
  // its palette and progress bar paint while they come in.
  form.show();
  QApplication::processEvents();
  TClock::time_point start = TClock::now();
  if (open)
    start = OpenInTheDialog(form, files);
  else
    form.DropFiles(files);
  const double seconds = std::chrono::duration<double>(TClock::now() - start).count();
  if (form.ImagesPalette().EntryCount() != static_cast<int>(files.size())) return 1;
  std::printf("%.3f\n", seconds);
  return 0;
}
