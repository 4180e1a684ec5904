#include "platform/gui/shellopen.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QUrl>

namespace quill {

namespace {

// The desktop entry of the default program for a MIME type, as the desktop's
// own lookup tool reports it; empty when none is set or the tool is missing.
QString DefaultApplicationFor(const QString& mimeType) {
  QProcess query;
  query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mimeType});
  if (!query.waitForFinished(5000) || query.exitStatus() != QProcess::NormalExit || query.exitCode() != 0) {
    query.kill();
    return {};
  }
  return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
}

}  // namespace

TShellOpenResult ShellOpen(const QString& path) {
  const QFileInfo file(path);
  if (!file.isFile()) return TShellOpenResult::Failed;
  const QString mimeType = QMimeDatabase().mimeTypeForFile(file).name();
  if (DefaultApplicationFor(mimeType).isEmpty()) return TShellOpenResult::NoAssociation;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath())) ? TShellOpenResult::Opened
                                                                                 : TShellOpenResult::Failed;
}

}  // namespace quill
