#include "app/startup.h"

#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "app/help/aboutbox.h"
#include "app/artwork.h"
#include "app/commandline.h"
#include "app/fonts.h"
#include "app/splash.h"
#include "app/utext.h"

namespace quill {

TStartupClock AnsweringPaints(const TStartupClock& clock) {
  // Short slices, so that a request to paint is answered at once.
  static constexpr uint64_t kSliceMilliseconds = 15;
  TStartupClock answering = clock;
  answering.Sleep = [clock](uint32_t milliseconds) {
    const uint64_t end = clock.TickCount() + milliseconds;
    for (;;) {
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers |
                                      QEventLoop::X11ExcludeTimers);
      const uint64_t now = clock.TickCount();
      if (now >= end) return;
      clock.Sleep(static_cast<uint32_t>(std::min(end - now, kSliceMilliseconds)));
    }
  };
  return answering;
}

std::unique_ptr<TForm1> StartUp(const TStartupClock& clock) {
  // The display name is left unset on purpose (it still reads "Quillmere",
  // from the application name): once set, Qt appends " — Quillmere" to
  // every window's title bar, so the main window's "trip — Quillmere *"
  // would show as "trip — Quillmere * — Quillmere", and each dialog would
  // carry a suffix its own title does not have.
  QApplication::setApplicationName(QStringLiteral("Quillmere"));
  QApplication::setDesktopFileName(QStringLiteral(QUILL_APP_ID));
  QApplication::setWindowIcon(ProgramIcon());
  // Dialogs are windows of their own and do not inherit the main window's
  // font; they all speak in it.
  QApplication::setFont(WindowFont());

  auto splash = std::make_unique<TSplashForm>();
  splash->ShowAndPaint();

  // A window manager puts the splash on screen only after it is shown, and
  // asks for its picture then: the hold answers.
  auto form = std::make_unique<TForm1>(AnsweringPaints(clock));
  // Both dialogs belong to the window, which owns every component.
  form->SetDialogs(new Tftext(form.get()), new TAboutBox(form.get()));

  splash->close();
  return form;
}

std::unique_ptr<QSettings> UserSettings() {
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillmere"),
                                     QStringLiteral("Quillmere"));
}

std::vector<std::string> AbsolutePaths(const std::vector<std::string>& files) {
  std::vector<std::string> paths;
  std::string folder;
  if (char* working = ::getcwd(nullptr, 0)) {
    folder = working;
    std::free(working);
  }
  for (const std::string& file : files) {
    if (file.empty()) continue;
    paths.push_back(file.front() == '/' || folder.empty() ? file : folder + "/" + file);
  }
  return paths;
}

int HandOverToRunningWindow(TSingleInstance& instance, const std::vector<std::string>& files, bool fresh) {
  // The window may be busy (reading a film, say): it is given a while.
  constexpr int kAnswerMilliseconds = 60000;
  if (fresh)
    std::fprintf(stderr, "quillmere: Quillmere already runs on this display; --fresh counts only when it starts\n");
  if (instance.HandOver(files, kAnswerMilliseconds)) return kExitDone;
  std::fprintf(stderr, "quillmere: Quillmere runs on this display but did not take the files\n");
  return 1;
}

void AddPicturesToImagesPalette(TForm1& form, const std::vector<std::string>& files) {
  form.DropFiles(AbsolutePaths(files));
}

}  // namespace quill
