/*
 * Estimates the size of a page source's PDF for each page compression without writing it. The
 * constructor reads every page's record and size once, adding up the exact uncompressed pixel
 * bytes. It copies up to kSampledPages evenly spaced pages and keeps banded samples of each, with
 * the factors that scale them up. It also writes a shell document of one-pixel pages to a counting
 * stream, to price everything besides the images. Bytes then adds that structure size to the raw
 * total, to a JPEG estimate coded again for each quality, or to an LZW estimate coded once and
 * cached.
 */
#include "output/pdf/pdfsizeestimate.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "output/pdf/pdflzw.h"
#include "output/pdf/pdfstream.h"
#include "output/pdf/pdfwriter.h"
#include "imageformats/jpeg.h"

namespace quill {

namespace {

// JPEG codes blocks of 16 rows (two-by-two chroma sampling) on their own.
constexpr int kBandRows = 16;

// The document's pages as pages of one pixel, with their own records: what
// the document weighs besides its images.
class TShellPages : public TPdfPageSource {
 public:
  explicit TShellPages(std::vector<TIOParamsVals> params) : params_(std::move(params)) {}
  int PageCount() const override { return static_cast<int>(params_.size()); }
  // Every shell page is the same 1x1 bitmap, so its image adds almost nothing to the count.
  void CopyPage(int, TPxBitmap& bitmap) const override { bitmap.Allocate(1, 1, pxpf24RGB); }
  TIOParamsVals PageParams(int index) const override { return params_[static_cast<size_t>(index)]; }
  bool PageSize(int, int& width, int& height) const override {
    width = height = 1;
    return true;
  }

 private:
  std::vector<TIOParamsVals> params_;
};

// Throws the bytes away and only counts them, so Position after a write is the document's length.
class TCountingStream : public TPdfOutStream {
 public:
  void Write(const void*, size_t count) override { bytes_ += count; }
  using TPdfOutStream::Write;
  uint64_t Position() const override { return bytes_; }

 private:
  uint64_t bytes_ = 0;
};

// Bands of kBandRows rows spread evenly down `page`, at most `rows` rows in
// all, one under the other.
TPxBitmap SampledBands(const TPxBitmap& page, int64_t rows) {
  const int height = page.Height();
  // When the row budget covers the whole page, the page itself is the sample.
  if (rows >= height) return page;
  const int bands = (height + kBandRows - 1) / kBandRows;
  // Example: height 100 and rows 40 give bands 7 and taken clamp(2, 1, 7) = 2.
  const int taken = static_cast<int>(std::clamp<int64_t>(rows / kBandRows, 1, bands));
  std::vector<int> firstRows;
  int sampleRows = 0;
  for (int i = 0; i < taken; ++i) {
    // Continuing the example, i = 0 starts at row 0 and i = 1 at band 7/2 = 3, that is row 48,
    // giving 32 sample rows; a last band cut short by the page's bottom adds only the rows it has.
    const int first = static_cast<int>(int64_t{i} * bands / taken) * kBandRows;
    firstRows.push_back(first);
    sampleRows += std::min(kBandRows, height - first);
  }
  TPxBitmap sample(page.Width(), sampleRows, pxpf24RGB);
  int y = 0;
  for (const int first : firstRows)
    for (int row = first; row < std::min(first + kBandRows, height); ++row, ++y)
      std::memcpy(sample.Scanline(y), page.Scanline(row), page.RowLength());
  return sample;
}

}  // namespace

TPdfSizeEstimate::TPdfSizeEstimate(const TPdfPageSource& source) : pages_(source.PageCount()) {
  if (pages_ <= 0) return;
  const int sampled = std::min(pages_, kSampledPages);
  TPxBitmap page;
  std::vector<TIOParamsVals> records;
  for (int i = 0; i < pages_; ++i) {
    records.push_back(source.PageParams(i));
    int width = 0, height = 0;
    if (!source.PageSize(i, width, height)) {
      source.CopyPage(i, page);
      width = page.Width();
      height = page.Height();
    }
    // Counts 3 bytes per pixel; a negative width or height counts as 0.
    rawPixelBytes_ += uint64_t{3} * static_cast<uint64_t>(std::max(width, 0)) * static_cast<uint64_t>(std::max(height, 0));
  }
  for (int s = 0; s < sampled; ++s) {
    // Example: 20 pages with 8 sampled picks pages 0, 2, 5, 7, 10, 12, 15 and 17.
    const int index = static_cast<int>(int64_t{s} * pages_ / sampled);
    source.CopyPage(index, page);
    // An empty page adds no sample, which also keeps its zero width out of the division below.
    if (page.IsEmpty()) continue;
    if (page.PixelFormat() != pxpf24RGB) page.ConvertTo(pxpf24RGB);
    TSample sample;
    // The pixel budget is split among the sampled pages and then turned into rows. For example,
    // 4Mi / 8 = 524288 pixels at width 2048 gives 256 rows, that is 16 bands.
    sample.rows = SampledBands(page, kSampledPixels / sampled / page.Width());
    sample.params = records[static_cast<size_t>(index)];
    sample.rowScale = static_cast<double>(page.Height()) / sample.rows.Height();
    sample.pageShare = static_cast<double>(pages_) / sampled;
    samples_.push_back(std::move(sample));
  }

  // What the document weighs besides its page images: written for pages of
  // one pixel, less those pixels, plus the longer numbers of real pages
  // (their width, height and length), about 12 digits a page.
  for (TIOParamsVals& record : records) record.PdfImageCompression = TPdfCompression::PdfRaw;
  TCountingStream counter;
  WritePdfStream(TShellPages(std::move(records)), counter);
  // Takes off the 3 pixel bytes of each shell page.
  structureBytes_ = counter.Position() - uint64_t{3} * pages_ + uint64_t{12} * pages_;
}

uint64_t TPdfSizeEstimate::JpegBytes(int quality) const {
  double bytes = 0;
  for (const TSample& sample : samples_) {
    TIOParamsVals params = sample.params;
    params.JpegQuality = quality;
    // Markers and tables come once a page, whatever its size; the coded
    // blocks grow with its rows.
    const auto headers = static_cast<double>(EncodeJpeg(TPxBitmap(kBandRows, kBandRows, pxpf24RGB), params).size());
    const auto coded = static_cast<double>(EncodeJpeg(sample.rows, params).size());
    // Example: headers 600, coded 20600, rowScale 10 and pageShare 2.5 give (600 + 200000) * 2.5 =
    // 501500.
    bytes += (headers + (coded - headers) * sample.rowScale) * sample.pageShare;
  }
  return static_cast<uint64_t>(std::llround(bytes));
}

uint64_t TPdfSizeEstimate::LzwBytes() const {
  // The LZW size does not depend on quality, so the first call's result is kept in the mutable
  // cache.
  if (lzwBytes_) return *lzwBytes_;
  double bytes = 0;
  for (const TSample& sample : samples_) {
    uint64_t coded = 0;
    TPdfLzwEncoder encoder([&coded](std::span<const uint8_t> block) { coded += block.size(); });
    const TPxBitmap& rows = sample.rows;
    std::vector<uint8_t> row(size_t{3} * static_cast<size_t>(rows.Width()));
    for (int y = 0; y < rows.Height(); ++y) {
      const uint8_t* p = rows.Scanline(y);
      for (size_t x = 0; x < row.size(); x += 3) {
        // Writes each pixel's three bytes in reverse order into a separate row before coding it.
        row[x] = p[x + 2];
        row[x + 1] = p[x + 1];
        row[x + 2] = p[x];
      }
      encoder.Write(row.data(), row.size());
    }
    encoder.Finish();
    bytes += static_cast<double>(coded) * sample.rowScale * sample.pageShare;
  }
  lzwBytes_ = static_cast<uint64_t>(std::llround(bytes));
  return *lzwBytes_;
}

uint64_t TPdfSizeEstimate::Bytes(TPdfCompression compression, int jpegQuality) const {
  if (pages_ <= 0) return 0;
  switch (compression) {
    case TPdfCompression::PdfJpeg: return structureBytes_ + JpegBytes(jpegQuality);
    case TPdfCompression::PdfLzw: return structureBytes_ + LzwBytes();
    // Any compression other than JPEG and LZW is priced as uncompressed pages.
    default: return structureBytes_ + rawPixelBytes_;
  }
}

}  // namespace quill
