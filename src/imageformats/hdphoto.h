#pragma once
// HD Photo (JPEG XR in its TIFF-style container), decoded with jxrlib in a
// short-lived child process (the helper program): the library is old and unmaintained, so a
// crash, a hang or a runaway allocation inside it fails the one picture
// (the palette shows its placeholder) instead of the program. The picture
// comes back as 24-bit RGB with the file's resolution.
#include <span>
#include <string>

#include "imageformats/decoding.h"
#include "imageformats/encoding.h"

namespace quill {

bool ReadHdPhoto(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params);

// The helper program's task: decodes the file on `input`, within the pixel
// limit arguments[0], and writes the size, the resolution and the rows to
// `output`.
inline constexpr const char* kHdPhotoReadTask = "hdphoto-read";
bool HdPhotoReadTask(std::span<const std::string> arguments, int input, int output);

}  // namespace quill

namespace quill::writers {
// HD Photo, encoded by jxrlib in a child process.
void WriteHdPhoto(const TPxBitmap& page, const TIOParamsVals& params, TAtomicFile& file);
// The helper program's task behind it: encodes the page read from `input`
// (its width and height as two 32-bit integers, then its rows) at the dots per
// inch of arguments[0] and writes the file's length and bytes to `output`.
inline constexpr const char* kHdPhotoWriteTask = "hdphoto-write";
bool HdPhotoWriteTask(std::span<const std::string> arguments, int input, int output);
}  // namespace quill::writers
