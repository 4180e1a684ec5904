#pragma once
// Resolution of system colours to plain colours.
#include "common/pxcolor.h"

namespace quill {

// A system colour (top byte 0xFF) becomes the colour the desktop gives it;
// any other colour is returned as it is (without its top byte).
TColor ColorToRGB(TColor color);

}  // namespace quill
