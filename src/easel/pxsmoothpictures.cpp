/*
 * Caches smoothly resampled copies of pictures, keyed by stamp, crop and frame size, and hands
 * back pointers into the cached pixels. Scaled reuses a copy that already holds the wanted part
 * and marks it used, or else makes and keeps a new one. Sweep, called between drawing passes,
 * drops the copies not asked for since the previous sweep. Each copy sits behind a unique_ptr, so
 * a returned Pixels pointer stays valid as the vector grows, until a sweep erases it.
 */
#include "easel/pxsmoothpictures.h"

#include <algorithm>

#include "common/pxresample.h"
#include "easel/picturecrop.h"

namespace quill {

namespace {

bool Holds(const TRect& outer, const TRect& inner) {
  return inner.Left >= outer.Left && inner.Top >= outer.Top && inner.Right <= outer.Right &&
         inner.Bottom <= outer.Bottom;
}

}  // namespace

TPxScaledPart TPxSmoothPictures::Scaled(const TPxBitmap& picture, uint64_t stamp, int width, int height,
                                        const TRect& drawn) {
  return Scaled(picture, stamp, TRect{0, 0, picture.Width(), picture.Height()}, width, height, drawn);
}

TPxScaledPart TPxSmoothPictures::Scaled(const TPxBitmap& picture, uint64_t stamp, const TRect& crop, int width,
                                        int height, const TRect& drawn) {
  const TRect frame{0, 0, width, height};
  // For example, a 3000 × 2000 frame is 6,000,000 pixels, above 4,194,304, so only its overlap
  // with `drawn` is made.
  const TRect wanted = int64_t{width} * height <= kWholeFramePixels ? frame : Intersect(frame, drawn);
  for (const std::unique_ptr<TCopy>& copy : copies_)
    if (copy->Stamp == stamp && copy->Crop == crop && copy->Width == width && copy->Height == height &&
        Holds(copy->Part, wanted)) {
      copy->Used = true;
      return TPxScaledPart{&copy->Pixels, TPoint{copy->Part.Left, copy->Part.Top}};
    }

  auto copy = std::make_unique<TCopy>();
  copy->Stamp = stamp;
  copy->Crop = crop;
  copy->Width = width;
  copy->Height = height;
  copy->Part = wanted;
  if (crop == TRect{0, 0, picture.Width(), picture.Height()})
    SmoothResamplePart(picture, width, height, wanted, copy->Pixels);
  else
    SmoothResamplePart(PicturePart(picture, crop), width, height, wanted, copy->Pixels);
  copies_.push_back(std::move(copy));
  const TCopy& made = *copies_.back();
  return TPxScaledPart{&made.Pixels, TPoint{made.Part.Left, made.Part.Top}};
}

void TPxSmoothPictures::Sweep() {
  std::erase_if(copies_, [](const std::unique_ptr<TCopy>& copy) { return !copy->Used; });
  for (const std::unique_ptr<TCopy>& copy : copies_) copy->Used = false;
}

}  // namespace quill
