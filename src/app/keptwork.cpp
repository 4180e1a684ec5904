#include "app/keptwork.h"

#include <sys/stat.h>

#include <QDateTime>
#include <QFileInfo>
#include <QStandardPaths>

#include "album/keptfolder.h"
#include "system/folderswap.h"

namespace quill {

// --- the place -------------------------------------------------------------------------------

TKeptWorkPlace TKeptWorkPlace::UserDefault() {
  return TKeptWorkPlace(QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation).toStdString());
}

std::string TKeptWorkPlace::Readable() const {
  // Whatever is named "work" is read, a link too, and refused if it is not
  // the program's folder, so that it is set aside rather than overwritten.
  struct stat info {};
  if (::lstat(Current().c_str(), &info) == 0) return Current();
  const std::string aside = Current() + ".old";
  if (IsPlainEntry(aside, S_IFDIR) && QFileInfo::exists(QString::fromStdString(aside + "/" + kKeptManifestName)))
    return aside;
  return {};
}

std::string TKeptWorkPlace::SetAside() const {
  const std::string from = Readable();
  if (from.empty()) return {};
  const std::string stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
  for (int n = 0; n < 100; ++n) {
    const std::string to = base_ + "/work.set-aside-" + stamp + (n == 0 ? "" : "-" + std::to_string(n));
    if (QFileInfo::exists(QString::fromStdString(to))) continue;
    if (platform::RenameFolder(from, to)) return to;
    break;
  }
  return {};
}

void TKeptWorkPlace::RemoveLeftovers() const {
  const QDateTime tenMinutesAgo = QDateTime::currentDateTime().addSecs(-600);
  for (const std::string& name : platform::FolderNames(base_)) {
    if (name.rfind("work.new-", 0) != 0) continue;
    const QFileInfo info(QString::fromStdString(base_ + "/" + name));
    if (info.isDir() && !info.isSymLink() && info.lastModified() < tenMinutesAgo) platform::RemoveFolderTree(base_ + "/" + name);
  }
}

}  // namespace quill
