#pragma once
// JPEG through libjpeg-turbo: full size, accurate integer transform. Grey,
// RGB and YCbCr come out as 24-bit RGB; CMYK and YCCK through the CMYK
// conversion. The density becomes the resolution.
//
// The encoder: a page as a baseline JFIF stream through libjpeg, with the
// options of its parameter record.
//
// With the defaults of a page record: quality 80 with baseline quantisation
// tables, YCbCr with the luminance sampled two-by-two against the chroma
// (4:2:0), accurate integer DCT, standard Huffman tables, no smoothing, not
// progressive, JFIF density in dots per inch equal to the record's
// resolution, 300 on an axis where it is 0, and the record's extra markers.
// Colour spaces: 0 RGB, 1 grey and 2 YCbCr are written as asked; CMYK and
// YCCK (3, 4) are written as YCbCr, since a page has no inks.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "imageformats/decoding.h"
#include "imageformats/encoding.h"

namespace quill {

// A file of several scans (progressive above all) is gathered whole as
// coefficients, 2 bytes a sample, before its first row comes out. When they
// take more than this, the rows wait in a temporary file until the
// coefficients are freed, so that the two are never held at once.
constexpr uint64_t kJpegCoefficientsBesidePicture = uint64_t{64} << 20;

bool ReadJpeg(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params);

// Receives the encoded bytes in order, in blocks; may raise to stop.
using TJpegSink = std::function<void(const uint8_t* data, size_t count)>;

// Encodes `page` (any pixel format; 24-bit is read in place) into `sink`.
// Raises EInOutError with libjpeg's reason when the encoding fails; an
// exception raised by the sink passes through unchanged.
void EncodeJpeg(const TPxBitmap& page, const TIOParamsVals& params, const TJpegSink& sink);

// The same into memory.
std::vector<uint8_t> EncodeJpeg(const TPxBitmap& page, const TIOParamsVals& params);

}  // namespace quill

namespace quill::writers {
void WriteJpeg(const TPxBitmap& page, const TIOParamsVals& params, TAtomicFile& file);
}  // namespace quill::writers
