#pragma once
// TPxMemoEditCharInfo: a character format as the text style dialog and the
// in-place text editor exchange it: the font (face, height, style, colour)
// and the alignment of the paragraph.
#include <cstdint>

#include "common/numbers.h"
#include "common/pxfont.h"

namespace quill {

struct TPxMemoEditCharInfo {
  TPxFont Font;
  uint8_t Alignment = 0;  // 0 left, 1 right, 2 centre, 3 justified
};

// Font sizes in points and heights in pixels at 96 pixels per inch, both
// rounded half away from zero: 100 points is a height of -133, and -133
// reads back as 100 points.
inline int32_t PointsToHeight(int32_t points) { return -MulDiv(points, 96, 72); }
inline int32_t HeightToPoints(int32_t height) { return -MulDiv(height, 72, 96); }

}  // namespace quill
