#pragma once
// What the views share about their background: which scroll bars they may
// show, how the wallpaper is placed over the background colour, and the
// drawing of both into a target bitmap.
#include <map>

#include "common/pxbitmap.h"
#include "common/geometry.h"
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

// A wallpaper picture and copies of it drawn for dense screens.
//
// The picture is the wallpaper at one device pixel per logical pixel; a
// dense copy is the same wallpaper drawn at 2 or 3 device pixels per
// logical pixel (twice or three times the picture's size). A screen of
// ratio r takes the picture at ratio 1, a copy of density r when there is
// one, and otherwise the least dense copy above r (the densest when none
// is), reduced to r times the picture's size: never an enlarged picture
// while a copy of that density or more is given.
class TPxWallPaper {
 public:
  // Empty for none. Pictures are kept as 24-bit colour with their alpha
  // channel when they have one; the fourth channel of a 32-bit picture is
  // not taken as transparency. Setting the picture drops the dense copies.
  const TPxBitmap& Picture() const { return picture_; }
  void SetPicture(const TPxBitmap& picture);
  void SetDenseCopy(int density, const TPxBitmap& picture);
  // The wallpaper to draw at `ratio` device pixels per logical pixel; a
  // reduced copy is made once per ratio.
  const TPxBitmap& ForRatio(double ratio);

 private:
  TPxBitmap picture_;
  std::map<int, TPxBitmap> dense_;  // by density
  double madeFor_ = 0;
  TPxBitmap made_;
};

// Fills all of `target` (24-bit) with `background` (system colours resolved),
// then draws `wallPaper` over it in `style`: once at the top-left corner,
// stretched by nearest pixel over the whole target, or tiled from the
// top-left corner left to right and top to bottom. A wallpaper with an alpha
// channel is blended by it. An opaque tiled or stretched wallpaper hides the
// colour, which is then not filled at all. Without a wallpaper, the part
// `covered` (which the caller then covers with opaque pixels of its own) is
// left as it is.
void DrawViewBackground(TPxBitmap& target, TColor background, const TPxBitmap& wallPaper, TPxWallPaperStyle style,
                        const TRect& covered = {});

}  // namespace quill
