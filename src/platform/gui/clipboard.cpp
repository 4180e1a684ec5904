#include "platform/gui/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <new>

#include "platform/gui/qimagebridge.h"

namespace quill {

namespace {

const QMimeData* ClipboardData() {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  return clipboard ? clipboard->mimeData() : nullptr;
}

}  // namespace

bool ClipboardHasBitmap() {
  const QMimeData* data = ClipboardData();
  return data != nullptr && data->hasImage();
}

bool UseClipboardBitmap(const std::function<void(const TPlatformBitmap&)>& use) {
  const QMimeData* data = ClipboardData();
  if (data == nullptr || !data->hasImage()) return false;
  // The picture as the clipboard's owner offers it (any depth, maybe with
  // transparency), then drawn onto an opaque 24-bit copy of its size.
  const QImage picture = qvariant_cast<QImage>(data->imageData());
  if (picture.isNull()) return false;
  QImage copy(picture.size(), QImage::Format_BGR888);
  if (copy.isNull()) throw std::bad_alloc();
  copy.fill(Qt::white);
  {
    QPainter painter(&copy);
    painter.drawImage(0, 0, picture);
  }
  const TPlatformBitmap bitmap = PlatformBitmapOf(copy);
  if (bitmap.IsEmpty()) return false;
  use(bitmap);
  return true;
}

}  // namespace quill
