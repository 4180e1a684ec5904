#pragma once
// Resampling: a TPxBitmap scaled into another of a given width and height.
//
// The program resamples thumbnails by nearest pixel (rfNone), reduces bilevel
// thumbnails and printed pages with rfFastLinear, and scales shadowed
// thumbnails with rfTriangle; the arithmetic of each filter is fixed so that
// thumbnails and printed pages come out the same pixel for pixel.
#include <cstdint>
#include <functional>

#include "common/pxbitmap.h"

namespace quill {

enum TResampleFilter : uint8_t {
  rfNone,      // nearest pixel, keeping the pixel format
  rfTriangle,  // kernel filters, resampled through 24-bit colour...
  rfHermite,
  rfBell,
  rfBSpline,
  rfLanczos3,
  rfMitchell,
  rfNearest,
  rfLinear,      // ...up to here
  rfFastLinear,  // linear when enlarging, box means when reducing
  rfBilinear,    // as rfFastLinear
  rfBicubic,     // cubic convolution
  rfProjectBW,   // reducing keeps the darkest pixel of each box
  rfProjectWB,   // reducing keeps the lightest pixel of each box
};

// Told the share of the work done, in percent, as it grows; 100 at the end.
using TResampleProgress = std::function<void(int percent)>;

// Scales `source` to the width and height that `target` has on entry. The
// target receives the picture in the source's format for rfNone, 24-bit
// colour for bilevel sources (bilevel again for the projections), 8-bit grey
// for grey sources, and 24-bit colour for every other source. An alpha
// channel of the source is resampled along with the pixels and keeps its
// fully-opaque flag; a target of the source's size becomes a copy of it.
// An empty source leaves the target as it is.
void Resample(const TPxBitmap& source, TPxBitmap& target, TResampleFilter filter,
              const TResampleProgress& onProgress = {});

}  // namespace quill
