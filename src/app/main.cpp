// Quillmere: lay out photographs on printable pages.
#include <QFile>
#include <cstdio>

#include "app/commandline.h"
#include "app/startup.h"
#include "platform/instance/singleinstance.h"
#include "platform/widgets/application.h"
#include "system/heaptuning.h"
#include "system/stagedfiles.h"

int main(int argc, char** argv) {
  quill::platform::KeepPictureBlocksInHeap();
  // A file grown past the size limit is a failed write, reported like a
  // full disk, not a silent end of the program.
  quill::platform::IgnoreFileSizeSignal();
  // --album, --help and --version run without the window.
  if (quill::IsCommandLineMode(quill::ArgumentList(argc, argv))) return quill::RunCommandLine(argc, argv);

  quill::TQuillApplication app(argc, argv);
  // Qt has taken its own options (-platform, -style, ...) out of argv.
  const quill::TCommandLine command = quill::ParseCommandLine(quill::TArguments::FromArgv(argc, argv));
  if (command.mode == quill::TCommandLine::clUsageError) {
    const QByteArray text = (command.error + QStringLiteral("\nTry 'quillmere --help' for more information.\n")).toLocal8Bit();
    std::fprintf(stderr, "quillmere: %s", text.constData());
    return quill::kExitUsage;
  }
  const std::vector<std::string> files = quill::AbsolutePaths(command.files);

  // One window per user and display: a start while the window runs hands
  // its files to it and ends. Lists handed over while the window is still
  // starting wait until it has started.
  const std::unique_ptr<quill::TSingleInstance> instance = quill::TSingleInstance::ForThisDisplay();
  if (instance && !instance->BecomeFirst()) return quill::HandOverToRunningWindow(*instance, files, command.fresh);
  std::vector<quill::TPathList> early;
  if (instance) instance->OnPathsHandedOver = [&early](quill::TPathList paths) { early.push_back(std::move(paths)); };

  const std::unique_ptr<quill::TForm1> form = quill::StartUp(quill::SystemStartupClock());
  // The window comes back where it was, as large as it was; the first start
  // has nothing to bring back and opens at its first size.
  form->UseSettings(quill::UserSettings());
  form->show();
  // The work kept when the window last closed comes back, and from now on
  // the work is kept (the album mode above neither reads nor writes it).
  form->KeepWork(quill::TKeptWorkPlace::UserDefault(), command.fresh);
  // Closed while the work came back: the program ends with the window.
  if (!form->isVisible()) return 0;
  form->DropFiles(files);
  if (instance) {
    instance->OnPathsHandedOver = [window = form.get()](quill::TPathList paths) {
      window->OpenHandedOverFiles(std::move(paths));
    };
    for (quill::TPathList& paths : early) form->OpenHandedOverFiles(std::move(paths));
  }
  return quill::TQuillApplication::exec();
}
