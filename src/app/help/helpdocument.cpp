/*
 * Finds and opens the user guide PDF. ProgramFolder gives the executable's folder,
 * FindHelpDocument checks two places relative to it, and HelpDocumentPath falls back to a name
 * beside the executable. OpenHelpDocument hands that path to the opener and shows a warning only
 * when the opener reports that no program is associated with PDF files.
 */
#include "app/help/helpdocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

namespace quill {

QString ProgramFolder() {
  // symLinkTarget is empty when /proc/self/exe cannot be resolved; then Qt's own application
  // folder is used, or an empty string when there is no application object.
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

QString NoPdfViewerMessage(const QString& guide) {
  return QStringLiteral("Sorry, no program to show PDF documents is installed on your system.\n\n"
                        "The user guide is the file %1; it opens in any PDF viewer.")
      .arg(guide);
}

void OpenHelpDocument(QWidget* owner, const TDocumentOpener& open) {
  const QString guide = HelpDocumentPath();
  if (open(guide) != TShellOpenResult::NoAssociation) return;
  QMessageBox::warning(owner, QStringLiteral("Warning"), NoPdfViewerMessage(guide), QMessageBox::Ok);
}

}  // namespace quill
