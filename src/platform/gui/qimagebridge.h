#pragma once
// Where bitmaps meet Qt images. Only the platform and the application
// include this header.
#include <QImage>

#include "common/pxbitmap.h"

namespace quill {

// Copies a platform image into `dest`, which takes its size and the pixel
// format nearest to it: mono images become bilevel, indexed images the
// palette format, grey images 8- or 16-bit grey, 32-bit images the 32-bit
// format (alpha, un-premultiplied, in the fourth channel), 64-bit images
// 48-bit colour, and everything else 24-bit colour.
void CopyFromQImage(TPxBitmap& dest, const QImage& source);

// A QImage over the bitmap's own rows, without copying, for the bilevel,
// palette, 8-bit grey, 24-bit and 32-bit formats; a null image for the
// others. It stays valid while the bitmap keeps its size and format.
QImage WrapAsQImage(TPxBitmap& bitmap);
QImage WrapAsQImage(const TPxBitmap& bitmap);

// A 32-bit copy with the bitmap's alpha channel (or opaque without one).
QImage ToQImage(const TPxBitmap& bitmap);

}  // namespace quill
