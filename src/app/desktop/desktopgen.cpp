// quill_desktopgen: writes the files that install the program on a Linux
// desktop, at build time, from the program's own tables and artwork.
//
//   quill_desktopgen manual <file>              the manual page, from the
//                                               option table --help prints
//   quill_desktopgen icons <folder> <n>...      <folder>/<n>x<n>/apps/quillmere.png
//                                               for each size n, drawn from
//                                               the program's icon
//   quill_desktopgen desktop <template> <file>  the desktop entry: the template
//                                               with @MIME_TYPES@ replaced by
//                                               the types the program reads
//
// Exits 1, naming the file, when one cannot be written.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

#include "app/artwork.h"
#include "app/commandline.h"
#include "app/desktopfiles.h"

namespace {

bool Fail(const QString& message) {
  std::fprintf(stderr, "quill_desktopgen: %s\n", message.toLocal8Bit().constData());
  return false;
}

bool WriteText(const QString& path, const QString& text) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0 || !file.flush())
    return Fail(QStringLiteral("cannot write %1").arg(path));
  return true;
}

bool WriteIcons(const QString& folder, const QStringList& sizes) {
  for (const QString& text : sizes) {
    bool number = false;
    const int size = text.toInt(&number);
    if (!number || size < 1 || size > 1024) return Fail(QStringLiteral("no icon size: %1").arg(text));
    const QString apps = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
    const QImage icon = quill::RenderSvg(QStringLiteral(":/icons/quillmere.svg"), size);
    if (icon.isNull() || icon.size() != QSize(size, size)) return Fail(QStringLiteral("cannot draw the icon"));
    if (!QDir().mkpath(apps) || !icon.save(apps + QStringLiteral("/quillmere.png"), "PNG"))
      return Fail(QStringLiteral("cannot write %1/quillmere.png").arg(apps));
  }
  return true;
}

bool WriteDesktopEntry(const QString& templatePath, const QString& path) {
  QFile file(templatePath);
  if (!file.open(QIODevice::ReadOnly)) return Fail(QStringLiteral("cannot read %1").arg(templatePath));
  QString entry = QString::fromUtf8(file.readAll());
  const QStringList types = quill::DesktopMimeTypes();
  // Without the shared MIME database every type would be missing; an entry
  // that opens nothing must not be installed quietly.
  if (!types.contains(QStringLiteral("image/jpeg")))
    return Fail(QStringLiteral("the MIME database does not know .jpg (is shared-mime-info installed?)"));
  if (!entry.contains(QStringLiteral("@MIME_TYPES@")))
    return Fail(QStringLiteral("%1 has no @MIME_TYPES@").arg(templatePath));
  entry.replace(QStringLiteral("@MIME_TYPES@"), types.join(QLatin1Char(';')) + QLatin1Char(';'));
  return WriteText(path, entry);
}

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  const QStringList arguments = QCoreApplication::arguments();
  const QString command = arguments.value(1);
  bool done = false;
  if (command == QLatin1String("manual") && arguments.size() == 3)
    done = WriteText(arguments[2], quill::ManualPage());
  else if (command == QLatin1String("icons") && arguments.size() >= 4)
    done = WriteIcons(arguments[2], arguments.mid(3));
  else if (command == QLatin1String("desktop") && arguments.size() == 4)
    done = WriteDesktopEntry(arguments[2], arguments[3]);
  else
    Fail(QStringLiteral("usage: quill_desktopgen manual FILE | icons FOLDER SIZE... | desktop TEMPLATE FILE"));
  return done ? 0 : 1;
}
