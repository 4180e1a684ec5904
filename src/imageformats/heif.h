#pragma once
// HEIF through libheif: HEIC (HEVC-coded, as phones write them) and AVIF
// (AV1-coded). Every top-level image of the file is one picture, the primary
// image first and the others in file order; `ImageIndex` chooses one. The
// file's own transformations (rotation, mirroring, cropping) are applied by
// the library, so no EXIF orientation is applied on top. Colours come as
// 24-bit RGB (deeper samples reduced to 8 bits), transparency as the alpha
// channel, an embedded ICC profile converted to sRGB.
#include "imageformats/decoding.h"
#include "imageformats/encoding.h"

namespace quill {

bool ReadHeif(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params);
// Every top-level image of a HEIF file, the file read once. Null when it
// cannot be read.
std::unique_ptr<TPxFrameReader> OpenHeifImages(TPxReadStream& stream);

}  // namespace quill

namespace quill::writers {
// A page as lossy AVIF through libheif, at the record's JPEG quality.
void WriteAvif(const TPxBitmap& page, const TIOParamsVals& params, TAtomicFile& file);
}  // namespace quill::writers
