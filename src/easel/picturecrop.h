#pragma once
// The part of its picture a picture object shows: the crop, a rectangle in
// the picture's own pixels (right and bottom one past the last column and
// row). An object without a crop shows the whole picture. A crop may reach
// beyond the picture; the frame shows nothing where it does, which is how a
// picture fitted whole into a frame of other proportions leaves the rest of
// its frame empty.
//
// Drawing takes the part of the picture inside the crop and stretches it
// over the matching part of the frame (the whole frame when the crop lies
// inside the picture), exactly as a picture of just that part would be
// drawn into it. Pure functions, no easel.
#include <cstdint>
#include <optional>

#include "common/geometry.h"
#include "common/pxbitmap.h"

namespace quill {

// The crop of the frame's proportions that takes the middle of the picture
// at its full width or its full height ("fill the frame": the picture
// covers the frame, its overhanging sides cut away).
TRect FillCrop(int pictureWidth, int pictureHeight, int64_t frameWidth, int64_t frameHeight);

// The crop of the frame's proportions that holds the whole picture in its
// middle, reaching beyond it above and below or left and right ("fit in the
// frame": the whole picture shows, the rest of the frame stays empty).
TRect FitCrop(int pictureWidth, int pictureHeight, int64_t frameWidth, int64_t frameHeight);

// What a frame shows of its picture: the part of the picture and the part
// of the frame it is stretched over.
struct TShownPart {
  TRect Picture;  // picture pixels
  TRect Frame;    // in the coordinates of the frame given
  friend bool operator==(const TShownPart&, const TShownPart&) = default;
};

// The part of a picture of pictureWidth x pictureHeight inside `crop`,
// drawn into `frame`: the crop spans the whole frame, so each edge of the
// shown part lies at its share of the frame, rounded to the pixel. Nothing
// when crop and picture do not meet or the part shrinks to no pixel.
std::optional<TShownPart> ShownPart(const TRect& crop, int pictureWidth, int pictureHeight, const TRect& frame);

// The crop of a picture of pictureWidth x pictureHeight after the picture
// turned by `quarterTurns` quarter turns counter-clockwise (pixel (x, y) to
// (y, width - 1 - x) for each): it shows the same part, turned.
TRect TurnedCrop(const TRect& crop, int pictureWidth, int pictureHeight, int quarterTurns);

// A picture of its own holding `part` (inside the picture) of `picture`:
// the same pixel format (24-bit colour for bilevel), palette and alpha.
TPxBitmap PicturePart(const TPxBitmap& picture, const TRect& part);

// --- moving the crop with the mouse ---------------------------------------------------

// A crop as crop mode moves it, held exactly so that many small steps do
// not drift; picture pixels.
struct TCropPlace {
  long double Left = 0, Top = 0, Width = 1, Height = 1;
};

TCropPlace CropPlace(const TRect& crop);
// The crop to the nearest pixel (at least one pixel each way).
TRect RoundedCrop(const TCropPlace& place);
// The crop moved by (dx, dy) picture pixels, kept where the picture still
// shows as much as it can: along each axis a crop smaller than the picture
// stays inside it, a larger one keeps the whole picture inside itself.
TCropPlace PannedCrop(const TCropPlace& place, long double dx, long double dy, int pictureWidth, int pictureHeight);
// The crop scaled by `factor` (below 1 the picture is enlarged) about the
// point at (fx, fy) of the frame, fractions of its width and height: that
// point of the picture stays under it. The crop does not grow beyond the
// size that holds the whole picture, nor shrink below one pixel; it is
// then kept as PannedCrop keeps it.
TCropPlace ZoomedCrop(const TCropPlace& place, long double factor, long double fx, long double fy, int pictureWidth,
                      int pictureHeight);

}  // namespace quill
