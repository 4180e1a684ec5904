#include "app/help/helpdocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace quill {

QString ProgramFolder() {
  const QString executable = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
  if (!executable.isEmpty()) return QFileInfo(executable).absolutePath();
  return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

QString FindHelpDocument(const QString& programFolder) {
  if (programFolder.isEmpty()) return {};
  const QDir folder(programFolder);
  for (const QString& candidate :
       {folder.filePath(QLatin1String(kHelpDocumentName)),
        folder.filePath(QStringLiteral("../share/quillmere/") + QLatin1String(kHelpDocumentName))}) {
    const QFileInfo file(QDir::cleanPath(candidate));
    if (file.isFile()) return file.absoluteFilePath();
  }
  return {};
}

QString HelpDocumentPath() {
  const QString folder = ProgramFolder();
  const QString found = FindHelpDocument(folder);
  return found.isEmpty() ? QDir(folder).filePath(QLatin1String(kHelpDocumentName)) : found;
}

void OpenHelpDocument(QWidget* owner, const TDocumentOpener& open) {
  if (open(HelpDocumentPath()) != TShellOpenResult::NoAssociation) return;
  QMessageBox::warning(
      owner, QStringLiteral("Warning"),
      QStringLiteral("Sorry, but there is no Adobe Acrobat or Adobe Acrobat Reader is installed on your system."),
      QMessageBox::Ok);
}

}  // namespace quill
