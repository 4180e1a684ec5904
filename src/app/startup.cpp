#include "app/startup.h"

#include <QApplication>
#include <QFileInfo>

#include "app/help/aboutbox.h"
#include "app/artwork.h"
#include "app/fonts.h"
#include "app/splash.h"
#include "app/utext.h"

namespace quill {

std::unique_ptr<TForm1> StartUp(const TStartupClock& clock) {
  QApplication::setApplicationName(QStringLiteral("Quillmere"));
  QApplication::setApplicationDisplayName(QStringLiteral("Quillmere"));
  QApplication::setDesktopFileName(QStringLiteral(QUILL_APP_ID));
  QApplication::setWindowIcon(ProgramIcon());
  // Dialogs are windows of their own and do not inherit the main window's
  // font; they all speak in it.
  QApplication::setFont(WindowFont());

  auto splash = std::make_unique<TSplashForm>();
  splash->ShowAndPaint();

  auto form = std::make_unique<TForm1>(clock);
  // Both dialogs belong to the window, which owns every component.
  form->SetDialogs(new Tftext(form.get()), new TAboutBox(form.get()));

  splash->close();
  return form;
}

std::unique_ptr<QSettings> UserSettings() {
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quillmere"),
                                     QStringLiteral("Quillmere"));
}

void AddPicturesToImagesPalette(TForm1& form, const QStringList& files) {
  QStringList paths;
  for (const QString& file : files)
    if (!file.isEmpty()) paths << QFileInfo(file).absoluteFilePath();
  form.DropFiles(paths);
}

}  // namespace quill
