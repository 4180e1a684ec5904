#include "app/help/helpdocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QMessageBox>

namespace quill {

QString HelpDocumentPath() {
  return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("quillmere_help.pdf"));
}

void OpenHelpDocument(QWidget* owner, const TDocumentOpener& open) {
  if (open(HelpDocumentPath()) != TShellOpenResult::NoAssociation) return;
  QMessageBox::warning(
      owner, QStringLiteral("Warning"),
      QStringLiteral("Sorry, but there is no Adobe Acrobat or Adobe Acrobat Reader is installed on your system."),
      QMessageBox::Ok);
}

}  // namespace quill
