#pragma once
// TIFF through libtiff: page `ImageIndex` of the file, with every compression
// and colour model the library reads. Bilevel pages come out as 1-bit, all
// others as 24-bit RGB with any alpha sample as the alpha channel. A
// resolution below 2 in either direction becomes 300 dots per inch there.
#include "imageformats/decoding.h"
#include "imageformats/encoding.h"

namespace quill {
bool ReadTiff(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params);
// Every page of a TIFF file in one pass. Null when the file cannot be opened.
std::unique_ptr<TPxFrameReader> OpenTiffPages(TPxReadStream& stream);
}

namespace quill::writers {
// A page as one little-endian RGB (or bilevel) image through libtiff.
void WriteTiff(const TPxBitmap& page, const TIOParamsVals& params, TAtomicFile& file);
}  // namespace quill::writers
