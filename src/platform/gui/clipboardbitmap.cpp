#include "platform/gui/clipboardbitmap.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <new>

#include "platform/gui/qimagebridge.h"

namespace quill {

bool PutBitmapOnClipboard(const TPlatformBitmap& bitmap) {
  const QImage wrapped = WrapAsQImage(bitmap);
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (wrapped.isNull() || clipboard == nullptr) return false;
  // The clipboard keeps its own copy: the rows given are the caller's.
  QImage copy = wrapped.copy();
  if (copy.isNull()) throw std::bad_alloc();
  clipboard->setImage(copy);
  return true;
}

}  // namespace quill
