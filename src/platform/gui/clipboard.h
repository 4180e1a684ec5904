#pragma once
// The system clipboard's picture, seen without Qt: whether there is one, and
// the picture itself as a 24-bit platform bitmap.
#include <functional>

#include "platform/gui/platformbitmap.h"

namespace quill {

// True when the clipboard holds a picture.
bool ClipboardHasBitmap();

// Calls `use` with the clipboard's picture as a 24-bit bitmap of its size,
// transparent parts drawn over white; the bitmap lives until `use` returns.
// Returns false, without calling `use`, when the clipboard holds no picture
// or one that cannot be decoded. Throws std::bad_alloc when the 24-bit copy
// cannot be had.
bool UseClipboardBitmap(const std::function<void(const TPlatformBitmap&)>& use);

}  // namespace quill
