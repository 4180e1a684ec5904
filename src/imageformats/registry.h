#pragma once
// The picture formats the program knows: one table, read top-down, that
// gives each format its code, description, extensions, whether it is read
// and written, how its content is recognised, which decoder reads it and
// which encoder writes a page in it. Also the content test (which format a
// stream holds), the file test (which format a file is read as) and the
// writer test (which format a file name is written in).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "imageformats/decoding.h"
#include "system/atomicfile.h"
#include "imageformats/readstream.h"

namespace quill {

// Format codes. 15 (AVI video) is recognised but has no row.
enum : int32_t {
  ioTIFF = 1,
  ioGIF = 2,
  ioJPEG = 3,
  ioPCX = 4,
  ioBMP = 5,
  ioICO = 6,
  ioCUR = 7,
  ioPNG = 8,
  ioWMF = 9,
  ioEMF = 10,
  ioTGA = 11,
  ioPXM = 12,
  ioJP2 = 13,
  ioJ2K = 14,
  ioAVI = 15,
  ioWBMP = 16,
  ioPS = 17,
  ioPDF = 18,
  ioDCX = 19,
  ioRAW = 20,
  ioBMPRAW = 21,
  ioPSD = 24,
  ioIEV = 25,
  ioLYR = 26,
  ioALL = 27,
  ioDICOM = 28,
  ioHDP = 29,
};

// Photographs as phones, cameras and the web make them today.
enum : int32_t {
  ioHEIF = 30,   // HEIC and other HEIF files
  ioAVIF = 31,
  ioWEBP = 32,
  ioJXL = 33,
};

using TPxFormatProbe = bool (*)(TPxReadStream& stream);
// Encodes the whole page into `file`, leaving committing it to the caller;
// raises writers::ECodecError with the reason when the encoding fails.
using TPxWriter = void (*)(const TPxBitmap& page, const TIOParamsVals& params, platform::TAtomicFile& file);
// Opens the frames of a file of several frames, to be read in one pass;
// null when the file cannot be opened or holds no readable frame.
using TPxFramesOpener = std::unique_ptr<TPxFrameReader> (*)(TPxReadStream& stream);

struct TPxFileFormatInfo {
  int32_t FileType;
  const char* Description;
  const char* Extensions;  // upper case, separated by ";", no dots
  bool ReadAble;
  bool WriteAble;
  bool InternalFormat;     // built in; false for a plug-in row
  TPxFormatProbe Probe;    // recognises the content; null when nothing does
  TPxReader Reader;        // decodes it; null when the program recognises the
                           // format but has no decoder (the file then gets
                           // the placeholder picture)
  TPxFramesOpener Frames;  // reads every frame of a file that may hold
                           // several; null for a format of one picture
  const char* WrittenAs;   // the extensions a page is written in this format
                           // under, as Extensions; "" when none is
  TPxWriter Writer;        // encodes a page; null when pages are not written
                           // as image files of this format
};

// Every row, in search order.
std::span<const TPxFileFormatInfo> FileFormats();
// The row of a code, or null.
const TPxFileFormatInfo* FileFormatInfo(int32_t fileType);
// The first row listing `extension` (with or without its dot, any case), or
// null.
const TPxFileFormatInfo* FileFormatByExtension(std::string_view extension);
// The row whose writer writes a file of `extension` (with or without its
// dot, any case), or null.
const TPxFileFormatInfo* FileFormatForWriting(std::string_view extension);
// The extension of a file name without its dot ("" when there is none).
std::string ExtractFileExt(std::string_view fileName);

// The content test: the code of the format the stream holds, or 0. The
// stream position is left where it was.
int32_t FindStreamFormat(TPxReadStream& stream);
// The file test: the content test on the file, corrected by the camera-raw
// and plug-in rules of its extension; 0 when the file is missing, cannot be
// opened or is not recognised.
int32_t FindFileFormat(const std::string& fileName);

}  // namespace quill
