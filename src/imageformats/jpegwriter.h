#pragma once
// The JPEG encoder: a page as a baseline JFIF stream through libjpeg, with
// the options of its parameter record.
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

#include "common/pxbitmap.h"
#include "common/pxioparams.h"

namespace quill {

// Receives the encoded bytes in order, in blocks; may raise to stop.
using TJpegSink = std::function<void(const uint8_t* data, size_t count)>;

// Encodes `page` (any pixel format; 24-bit is read in place) into `sink`.
// Raises EInOutError with libjpeg's reason when the encoding fails; an
// exception raised by the sink passes through unchanged.
void EncodeJpeg(const TPxBitmap& page, const TIOParamsVals& params, const TJpegSink& sink);

// The same into memory.
std::vector<uint8_t> EncodeJpeg(const TPxBitmap& page, const TIOParamsVals& params);

}  // namespace quill
