#pragma once
// TPdfSizeEstimate: about how many bytes the PDF document of a page source
// would take with each page compression, told before it is written (the
// save dialog shows it beside each choice).
//
// Uncompressed pages are counted exactly. For JPEG and LZW, bands of 16 rows
// spread evenly down each page (of at most kSampledPages pages spread
// evenly through the document) are coded as the writer codes whole pages,
// and their size is scaled up to the rows and pages they stand for: JPEG
// codes blocks of 16 rows on their own, so bands cut at those rows code
// nearly as they do in place. The samples are taken once; each question
// after that codes only them.
#include <cstdint>
#include <optional>
#include <vector>

#include "common/pxbitmap.h"
#include "common/pxioparams.h"
#include "output/pdf/pdfpagesource.h"

namespace quill {

class TPdfSizeEstimate {
 public:
  static constexpr int kSampledPages = 8;
  static constexpr int64_t kSampledPixels = int64_t{4} << 20;

  explicit TPdfSizeEstimate(const TPdfPageSource& source);

  int PageCount() const { return pages_; }
  // The document's bytes with every page written with `compression`, JPEG
  // pages at `jpegQuality` (the other JPEG settings from each page's record).
  // 0 for a source without pages, whose file stays empty.
  uint64_t Bytes(TPdfCompression compression, int jpegQuality) const;

 private:
  struct TSample {
    TPxBitmap rows;        // the page's sampled bands, one under the other
    TIOParamsVals params;  // the page's record
    double rowScale = 1;   // the page's rows per sampled row
    double pageShare = 1;  // the pages of the document it stands for
  };
  uint64_t JpegBytes(int quality) const;
  uint64_t LzwBytes() const;  // the same at every quality: coded once

  int pages_ = 0;
  uint64_t rawPixelBytes_ = 0;   // every page uncompressed, exactly
  uint64_t structureBytes_ = 0;  // the document without its page images
  std::vector<TSample> samples_;
  mutable std::optional<uint64_t> lzwBytes_;
};

}  // namespace quill
