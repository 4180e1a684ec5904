#pragma once
// Resampling: a TPxBitmap scaled into another of a given width and height.
//
// The program reduces pictures on pages and in thumbnails with rfSmooth,
// reduces printed pages with rfFastLinear and scales shadowed thumbnails
// with rfTriangle; the arithmetic of each filter is fixed so that thumbnails
// and printed pages come out the same pixel for pixel.
#include <cstdint>
#include <functional>

#include "common/geometry.h"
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
  rfSmooth,      // pixel-centred Lanczos-3 widened by the reduction (below)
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

// rfSmooth: scales `source` to the size `target` has on entry through a
// Lanczos-3 filter centred on the pixels whose reach grows with the
// reduction, so that detail finer than the target's pixels is averaged away
// instead of showing as moiré. The target is 24-bit colour whatever the
// source; a source with transparency gives the target an alpha channel, its
// colours filtered weighted by their alpha. A target of the source's size
// becomes a copy of it; an empty source leaves the target as it is.
void SmoothResample(const TPxBitmap& source, TPxBitmap& target);

// The part `part` (in target pixels, clipped to the picture) of `source`
// scaled smoothly to width × height goes into `target`, which takes the
// part's size: the same pixels SmoothResample gives there, without the
// cost of the rest of the picture.
void SmoothResamplePart(const TPxBitmap& source, int width, int height, const TRect& part, TPxBitmap& target);

}  // namespace quill
