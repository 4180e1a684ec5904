#include "app/desktopfiles.h"

#include <QMimeDatabase>
#include <QString>
#include <string_view>

#include "album/document.h"
#include "imageformats/registry.h"

namespace quill {

QStringList DesktopMimeTypes() {
  const QMimeDatabase database;
  QStringList types;
  for (const TPxFileFormatInfo& row : FileFormats()) {
    if (!row.ReadAble || row.Reader == nullptr) continue;
    const QString extensions = QString::fromLatin1(row.Extensions).toLower();
    for (const QString& extension : extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      for (const QMimeType& type : database.mimeTypesForFileName(QStringLiteral("picture.") + extension)) {
        // Only picture types: a glob shared with something else (a text or
        // archive type) must not make the program its handler.
        if (type.name().startsWith(QLatin1String("image/")) && !types.contains(type.name()))
          types << type.name();
      }
    }
  }
  types.sort();
  // The program's own documents come first.
  types.prepend(QLatin1String(kAlbumMimeType));
  return types;
}

}  // namespace quill
