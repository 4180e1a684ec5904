/*
 * Wraps Qt's clipboard for UTF-8 text and for bytes under MIME types. Each call first obtains the
 * clipboard only through a running QGuiApplication; otherwise it returns false or nothing and
 * touches nothing.
 */
#include "platform/gui/clipboardtext.h"

#include <QByteArray>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QString>

namespace quill {

namespace {

QClipboard* Clipboard() {
  // QGuiApplication::clipboard needs a GUI application, so a plain QCoreApplication, or no
  // application at all, gives null here.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
  return QGuiApplication::clipboard();
}

QString ToQString(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

bool SetClipboardText(std::string_view text, std::string_view mimeType, std::span<const uint8_t> data) {
  QClipboard* clipboard = Clipboard();
  if (clipboard == nullptr) return false;
  auto* mime = new QMimeData;  // the clipboard takes it over
  mime->setText(ToQString(text));
  // Without a type only the plain text is set, and `data` is ignored.
  if (!mimeType.empty())
    mime->setData(ToQString(mimeType),
                  QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size())));
  clipboard->setMimeData(mime);
  return true;
}

std::optional<std::vector<uint8_t>> ClipboardData(std::string_view mimeType) {
  QClipboard* clipboard = Clipboard();
  if (clipboard == nullptr) return std::nullopt;
  const QMimeData* mime = clipboard->mimeData();
  const QString type = ToQString(mimeType);
  // A missing format gives nothing, while a format that is present but holds no bytes gives an
  // empty vector.
  if (mime == nullptr || !mime->hasFormat(type)) return std::nullopt;
  const QByteArray bytes = mime->data(type);
  return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

std::optional<std::string> ClipboardText() {
  QClipboard* clipboard = Clipboard();
  if (clipboard == nullptr) return std::nullopt;
  const QMimeData* mime = clipboard->mimeData();
  if (mime == nullptr || !mime->hasText()) return std::nullopt;
  // toStdString converts the text to UTF-8.
  return mime->text().toStdString();
}

}  // namespace quill
