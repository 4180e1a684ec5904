#pragma once
// PaintBrush pictures and multipage PCX (DCX) files. Monochrome images come
// out as 1-bit; 2- and 4-bit, 16-colour planar, 8-bit palette and 24-bit
// images as 24-bit RGB. The header's resolution becomes the resolution.
#include "imageformats/decoding.h"
#include "imageformats/encoding.h"

namespace quill {
bool ReadPcx(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params);
// Page `ImageIndex` of a DCX file; the page count is the number of offsets.
bool ReadDcx(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params);
// Every page of a DCX file, each read through its offset. Null when the
// first cannot be read.
std::unique_ptr<TPxFrameReader> OpenDcxFrames(TPxReadStream& stream);
}  // namespace quill

namespace quill::writers {
// A page as three run-length coded planes.
void WritePcx(const TPxBitmap& page, const TIOParamsVals& params, TAtomicFile& file);
}  // namespace quill::writers
