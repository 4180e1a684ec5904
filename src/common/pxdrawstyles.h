#pragma once
// The styles a pen and a brush are described by. Objects of the easel store
// them as single bytes, so each enumeration keeps its numbering.
#include <cstdint>

namespace quill {

// How an outline is dashed. Clear draws no outline; inside-frame is solid,
// and keeps a wide outline inside the frame of rectangles and ellipses.
enum TPenStyle : uint8_t {
  psSolid,
  psDash,
  psDot,
  psDashDot,
  psDashDotDot,
  psClear,
  psInsideFrame,
};

// How a plain pen's pixels combine with the pixels below (the binary raster
// operations). pmCopy paints; pmNot inverts whatever the pen touches, so
// drawing the same shape twice restores the picture.
enum TPenMode : uint8_t {
  pmBlack,
  pmWhite,
  pmNop,
  pmNot,
  pmCopy,
  pmNotCopy,
  pmMergePenNot,
  pmMaskPenNot,
  pmMergeNotPen,
  pmMaskNotPen,
  pmMerge,
  pmNotMerge,
  pmMask,
  pmNotMask,
  pmXor,
  pmNotXor,
};

// How an area is filled: solid, not at all, or one of six hatches whose
// gaps leave the pixels below untouched.
enum TBrushStyle : uint8_t {
  bsSolid,
  bsClear,
  bsHorizontal,
  bsVertical,
  bsFDiagonal,  // lines from top left to bottom right
  bsBDiagonal,  // lines from bottom left to top right
  bsCross,
  bsDiagCross,
};

// How the segments of a smoothed outline meet. Past the mitre limit (10, in
// pen widths) a mitre becomes a bevel, while a clipped mitre is cut off there.
enum TPxLineJoin : uint8_t {
  ljMiter = 0,
  ljBevel = 1,
  ljRound = 2,
  ljMiterClipped = 3,
};

}  // namespace quill
