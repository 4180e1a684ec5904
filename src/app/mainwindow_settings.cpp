// The window's settings kept between runs: where it stood and how large it
// was (or that it filled the screen), the folder each file dialog was last
// used in, and how the PDF save dialog stores the pages.
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

#include "app/imagesavedialog.h"
#include "app/mainwindow.h"
#include "app/openimagedialog.h"
#include "app/pdfsavedialog.h"

namespace quill {

namespace {

const QString kGeometryKey = QStringLiteral("window/geometry");

QString FolderKey(const QFileDialog& dialog) { return QStringLiteral("folders/") + dialog.objectName(); }

}  // namespace

void TForm1::UseSettings(std::unique_ptr<QSettings> settings) {
  settings_ = std::move(settings);
  SaveDialog1->UseSettings(settings_.get());
  if (!settings_) return;
  // The first start has nothing to bring back and keeps its first size.
  const QByteArray geometry = settings_->value(kGeometryKey).toByteArray();
  if (!geometry.isEmpty()) restoreGeometry(geometry);
  for (QFileDialog* dialog : std::initializer_list<QFileDialog*>{OpenImageDialog1, SaveImageDialog1, SaveDialog1})
    RememberFolder(dialog);
  ShowRecentAlbums();
}

void TForm1::RememberFolder(QFileDialog* dialog) {
  const QString folder = settings_->value(FolderKey(*dialog)).toString();
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) dialog->setDirectory(folder);
  connect(dialog, &QDialog::accepted, this, [this, dialog] {
    if (settings_) settings_->setValue(FolderKey(*dialog), dialog->directory().absolutePath());
  });
}

void TForm1::SaveSettings() {
  if (!settings_) return;
  settings_->setValue(kGeometryKey, saveGeometry());
  settings_->sync();
}

}  // namespace quill
