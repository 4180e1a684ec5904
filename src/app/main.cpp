// Quillmere: lay out photographs on printable pages.
#include <QFile>
#include <cstdio>

#include "app/commandline.h"
#include "app/startup.h"
#include "platform/widgets/application.h"
#include "system/heaptuning.h"

int main(int argc, char** argv) {
  quill::platform::KeepPictureBlocksInHeap();
  // --album, --help and --version run without the window.
  if (quill::IsCommandLineMode(quill::ArgumentList(argc, argv))) return quill::RunCommandLine(argc, argv);

  quill::TQuillApplication app(argc, argv);
  // Qt has taken its own options (-platform, -style, ...) out of argv.
  const quill::TCommandLine command = quill::ParseCommandLine(quill::ArgumentList(argc, argv));
  if (command.mode == quill::TCommandLine::clUsageError) {
    const QByteArray text = (command.error + QStringLiteral("\nTry 'quillmere --help' for more information.\n")).toLocal8Bit();
    std::fprintf(stderr, "quillmere: %s", text.constData());
    return quill::kExitUsage;
  }
  const std::unique_ptr<quill::TForm1> form = quill::StartUp(quill::SystemStartupClock());
  form->UseSettings(quill::UserSettings());
  form->show();
  // The work kept when the window last closed comes back, and from now on
  // the work is kept (the album mode above neither reads nor writes it).
  form->KeepWork(quill::TKeptWorkPlace::UserDefault(), command.fresh);
  // Closed while the work came back: the program ends with the window.
  if (!form->isVisible()) return 0;
  quill::AddPicturesToImagesPalette(*form, command.files);
  return quill::TQuillApplication::exec();
}
