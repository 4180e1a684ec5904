#pragma once
// TPdfPageSource: what the PDF writer reads its pages from. The palettes'
// input/output object is one; tests and benchmarks make their own.
#include <optional>

#include "common/pxbitmap.h"
#include "common/pxcolor.h"
#include "common/pxioparams.h"

namespace quill {

class TPdfPageSource {
 public:
  virtual ~TPdfPageSource() = default;
  virtual int PageCount() const = 0;
  // Copies the full image of page `index` into `bitmap`, which takes its size;
  // pages are 24-bit colour (another format is converted by the writer).
  virtual void CopyPage(int index, TPxBitmap& bitmap) const = 0;
  // The parameter record of page `index`.
  virtual TIOParamsVals PageParams(int index) const = 0;
  // The size of page `index` without copying it, when the source can tell
  // (false otherwise). Uncompressed pages are then read once, not twice.
  virtual bool PageSize(int index, int& width, int& height) const {
    (void)index;
    (void)width;
    (void)height;
    return false;
  }
  // A colour the whole page is filled with before its image is drawn, so
  // that the strip the fit leaves beside the image is not white; none by
  // default, and the content stream is then the image alone.
  virtual std::optional<TColor> PageFill(int index) const {
    (void)index;
    return std::nullopt;
  }
};

}  // namespace quill
