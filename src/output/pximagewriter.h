#pragma once
// Writing one page as one image file, in the format the file name's
// extension selects.
//
// The contract, for the palettes that save their pages:
//  - The extension is the part of the file name from the last dot after the
//    last "/", dot included, lower-cased; a name without such a dot has none.
//  - ".jpg" ".jpeg" ".jpe" ".jif" JPEG; ".gif" GIF; ".tif" ".tiff" ".fax"
//    ".g3f" ".g3n" TIFF; ".pcx" PCX; ".png" PNG; ".bmp" ".dib" ".rle" BMP;
//    ".jp2" JPEG 2000 file, ".j2k" ".jpc" ".j2c" JPEG 2000 code stream;
//    ".tga" ".targa" ".vda" ".icb" ".vst" ".win" Targa; ".ppm" ".pxm" colour,
//    ".pgm" grey and ".pbm" bilevel portable any-map; ".hdp" ".wdp" HD
//    Photo; ".webp" WebP and ".avif" AVIF (lossy, at JpegQuality); then any
//    extension registered with RegisterImageWriter.
//  - A name whose extension selects no writer, and an empty name, write
//    nothing and raise nothing: WriteImageFile returns false, and the caller
//    sets its abort flag.
//  - Otherwise the file is written whole with the encoding options of
//    `params` and true is returned. The file appears only when it is
//    complete: it is written beside its final name and renamed into place, so
//    a failure never leaves a partial file nor harms an earlier file of that
//    name. The new file gets 0666 less the umask.
//  - Failures raise EInOutError with the text
//      Cannot create file "<fileName>". <reason>
//  - `page` and `params` are never changed. Pages are 24-bit; a bitmap of
//    another pixel format is written from a 24-bit copy.
#include <functional>
#include <string>

#include "common/pxbitmap.h"
#include "common/pxioparams.h"
#include "system/atomicfile.h"

namespace quill {

// A PNG that keeps every pixel of `image`, for the program's own use: a
// bilevel image as 1-bit grey, any other as 8-bit RGB (formats of more
// colours go through 24-bit colour), the alpha channel as RGBA. zlib level
// `compression` (1 is fast). The file appears whole or not at all; errors
// raise EInOutError as WriteImageFile's do.
void WriteLosslessPngFile(const TPxBitmap& image, const std::string& fileName, int compression = 1);

// Returns true when a file was written, false when nothing was.
bool WriteImageFile(const TPxBitmap& page, const TIOParamsVals& params, const std::string& fileName);

// The extension of `fileName` by the rule above ("" when there is none).
std::string ImageFileExtension(const std::string& fileName);

// The file page `number` (from 1) of several goes to: `fileName` without its
// extension, "_", the number, then the extension as it was written (its
// case kept): "/out/card.JPG" gives "/out/card_1.JPG", "/out/card_2.JPG"...
std::string NumberedFileName(const std::string& fileName, int number);

// True when the extension (as ImageFileExtension gives it) selects a writer.
bool HasImageWriter(const std::string& extension);

// A writer puts the whole encoded page into `file`; the caller commits it.
// A writer reports failure with platform::CannotCreateFileError(
// file.Target(), reason), as the file's own errors do.
using TImageWriter =
    std::function<void(const TPxBitmap& page, const TIOParamsVals& params, platform::TAtomicFile& file)>;

// Adds a writer for an extension no built-in writer claims; an empty
// writer removes the registration.
// `extension` is given with its dot, in lower case.
void RegisterImageWriter(const std::string& extension, TImageWriter writer);

}  // namespace quill
