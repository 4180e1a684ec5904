#pragma once
// The picture an entry keeps when its file is recognised but cannot be
// decoded: a white width × height 24-bit picture with a large bold "?",
// drawn first in grey 3 pixels down and right, then in blue, both centred.
#include "common/pxbitmap.h"

namespace quill {
void DrawPlaceholder(TPxBitmap& bitmap, int width, int height);
}
