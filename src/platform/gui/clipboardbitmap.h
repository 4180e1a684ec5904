#pragma once
// Putting a picture on the system clipboard, seen without Qt.
#include "platform/gui/platformbitmap.h"

namespace quill {

// Replaces the clipboard's contents with a copy of `bitmap` (1, 24 or 32
// bits) as a picture; other programs get it in the clipboard's standard
// image formats. An empty bitmap leaves the clipboard as it is and returns
// false. The caller keeps `bitmap`.
bool PutBitmapOnClipboard(const TPlatformBitmap& bitmap);

}  // namespace quill
