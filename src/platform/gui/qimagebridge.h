#pragma once
// Where bitmaps meet Qt images. Only the platform and the application
// include this header.
#include <QImage>

#include "common/pxbitmap.h"
#include "platform/gui/platformbitmap.h"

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

// The image's own rows as a platform bitmap, without copying, for mono
// (MSB first), BGR888 and RGB32 images; an empty one for other formats. It
// stays valid while the image is neither changed nor destroyed.
TPlatformBitmap PlatformBitmapOf(QImage& image);

// A QImage over a platform bitmap's rows (1, 24 or 32 bits), without copying;
// a null image for an empty bitmap or another depth.
QImage WrapAsQImage(const TPlatformBitmap& bitmap);

// A 32-bit copy with the bitmap's alpha channel (or opaque without one).
QImage ToQImage(const TPxBitmap& bitmap);

}  // namespace quill
