#pragma once
// What the views share about their background: which scroll bars they may
// show, how the wallpaper is placed over the background colour, and the
// drawing of both into a target bitmap.
#include "common/pxbitmap.h"
#include "common/pxcolor.h"

namespace quill {

// Which scroll bars may appear.
enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// How the wallpaper is placed over the background colour.
enum TPxWallPaperStyle {
  pxwoNormal,   // once, at the top-left corner
  pxwoStretch,  // scaled to the whole target
  pxwoTile,     // repeated from the top-left corner until the target is covered
};

// How a background area is filled. The views of this program fill with the
// plain colour only.
enum TPxBackgroundStyle { pxbsSolid };

// Fills all of `target` (24-bit) with `background` (system colours resolved),
// then draws `wallPaper` over it in `style`: once at the top-left corner,
// stretched by nearest pixel over the whole target, or tiled from the
// top-left corner left to right and top to bottom. A wallpaper with an alpha
// channel is blended by it. An opaque tiled or stretched wallpaper hides the
// colour, which is then not filled at all.
void DrawViewBackground(TPxBitmap& target, TColor background, const TPxBitmap& wallPaper, TPxWallPaperStyle style);

}  // namespace quill
