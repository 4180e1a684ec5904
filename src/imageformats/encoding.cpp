/*
 * Hands writers a 24-bit RGB page, converting into the caller's copy only when needed.
 */
#include "imageformats/encoding.h"

namespace quill::writers {

const TPxBitmap& As24Bit(const TPxBitmap& page, TPxBitmap& copy) {
  // A 24-bit page is returned as it is, and `copy` is left untouched.
  if (page.PixelFormat() == pxpf24RGB) return page;
  copy.Assign(page);
  copy.RemoveAlphaChannel();
  copy.ConvertTo(pxpf24RGB);
  return copy;
}

}  // namespace quill::writers
