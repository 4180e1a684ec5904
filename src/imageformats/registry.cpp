/*
 * Holds the table of formats and the ordered list of content probes, and answers lookups against
 * them: by code, by extension read, by extension written and by stream content. The extension
 * lookups drop one leading dot, upper-case the rest and scan rows top-down, matching whole items
 * of a row's ";"-separated list. FindStreamFormat runs the probes in list order and restores the
 * stream position. Plug-in rows' own probes run just before the camera-raw test. FindFileFormat
 * joins the content result with the file's extension: a camera-raw extension turns a TIFF result
 * into camera raw, a plug-in row listing the extension wins outright, and otherwise the content
 * decides.
 */
#include "imageformats/registry.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>

#include "imageformats/bmp.h"
#include "imageformats/dicom.h"
#include "imageformats/gif.h"
#include "imageformats/hdphoto.h"
#include "imageformats/icon.h"
#include "imageformats/jpeg2000.h"
#include "imageformats/jpeg.h"
#include "imageformats/metafile.h"
#include "imageformats/pcx.h"
#include "imageformats/png.h"
#include "imageformats/pnm.h"
#include "imageformats/psd.h"
#include "imageformats/cameraraw.h"
#include "imageformats/targa.h"
#include "imageformats/tiff.h"
#include "imageformats/wbmp.h"
#include "imageformats/heif.h"
#include "imageformats/jxl.h"
#include "imageformats/webp.h"
#include "imageformats/probes.h"

namespace quill {

namespace {

// The registry, in search order (the first row listing an extension wins).
// Rows without a reader are recognised but not decoded here: the
// vector-object and layer files, which this program never writes. Their
// files get the placeholder picture. PostScript and PDF are
// written only, by the output layer's own writers, not as image files. The
// page writer writes the rows with a writer, under the extensions of their
// last but one column: a few differ from those read (an ".xif" TIFF and a
// ".pix" Targa are read only, a ".win" Targa written only). The palettes
// read the files of rows with a frames column frame by frame, in one pass.
constexpr bool R = true, W = true, no = false;
// The element type and count are deduced from the initialisers, so adding a row needs no size
// change. A row with "" in Extensions, such as the raw bitmap row, is never found by extension,
// because empty extensions are refused before the scan.
const std::array kFormats = {
    //                code     description                          extensions                                              read write built-in probe            reader         frames           written as                      writer
    TPxFileFormatInfo{ioTIFF,  "TIFF Bitmap",                       "TIF;TIFF;FAX;G3N;G3F;XIF",                             R,   W,    true, ProbeTiff,          ReadTiff,      OpenTiffPages,   "TIF;TIFF;FAX;G3N;G3F",         writers::WriteTiff},
    TPxFileFormatInfo{ioGIF,   "CompuServe Bitmap",                 "GIF",                                                  R,   W,    true, ProbeGif,           ReadGif,       OpenGifFrames,   "GIF",                          writers::WriteGif},
    TPxFileFormatInfo{ioJPEG,  "JPEG Bitmap",                       "JPG;JPEG;JPE;JIF",                                     R,   W,    true, ProbeJpeg,          ReadJpeg,      nullptr,         "JPG;JPEG;JPE;JIF",             writers::WriteJpeg},
    TPxFileFormatInfo{ioPCX,   "PaintBrush",                        "PCX",                                                  R,   W,    true, ProbePcxHeader,     ReadPcx,       nullptr,         "PCX",                          writers::WritePcx},
    TPxFileFormatInfo{ioBMP,   "Windows Bitmap",                    "BMP;DIB;RLE",                                          R,   W,    true, ProbeBmp,           ReadBmp,       nullptr,         "BMP;DIB;RLE",                  writers::WriteBmp},
    TPxFileFormatInfo{ioBMPRAW,"Raw Bitmap",                        "",                                                     R,   W,    true, nullptr,            nullptr,       nullptr,         "",                             nullptr},
    TPxFileFormatInfo{ioICO,   "Windows Icon",                      "ICO",                                                  R,   W,    true, ProbeIcon,          ReadIcon,      OpenIconFrames,  "",                             nullptr},
    TPxFileFormatInfo{ioCUR,   "Windows Cursor",                    "CUR",                                                  R,   no,   true, ProbeCursor,        ReadCursor,    nullptr,         "",                             nullptr},
    TPxFileFormatInfo{ioPNG,   "Portable Network Graphics",         "PNG",                                                  R,   W,    true, ProbePng,           ReadPng,       nullptr,         "PNG",                          writers::WritePng},
    TPxFileFormatInfo{ioDICOM, "DICOM Bitmap",                      "DCM;DIC;DICOM;V2",                                     R,   no,   true, ProbeDicom,         ReadDicom,     OpenDicomFrames, "",                             nullptr},
    TPxFileFormatInfo{ioWMF,   "Windows Metafile",                  "WMF",                                                  R,   no,   true, ProbeWmf,           ReadWmf,       nullptr,         "",                             nullptr},
    TPxFileFormatInfo{ioEMF,   "Enhanced Windows Metafile",         "EMF",                                                  R,   no,   true, ProbeEmf,           ReadEmf,       nullptr,         "",                             nullptr},
    TPxFileFormatInfo{ioTGA,   "Targa Bitmap",                      "TGA;TARGA;VDA;ICB;VST;PIX",                            R,   W,    true, ProbeTarga,         ReadTarga,     nullptr,         "TGA;TARGA;VDA;ICB;VST;WIN",    writers::WriteTarga},
    TPxFileFormatInfo{ioPXM,   "Portable Pixmap, GrayMap, BitMap",  "PXM;PPM;PGM;PBM",                                      R,   W,    true, ProbePnm,           ReadPnm,       nullptr,         "PPM;PXM;PGM;PBM",              writers::WritePnm},
    TPxFileFormatInfo{ioWBMP,  "Wireless Bitmap",                   "WBMP",                                                 R,   W,    true, nullptr,            ReadWbmp,      nullptr,         "",                             nullptr},
    TPxFileFormatInfo{ioJP2,   "JPEG2000",                          "JP2",                                                  R,   W,    true, ProbeJp2,           ReadJpeg2000,  nullptr,         "JP2",                          writers::WriteJp2},
    TPxFileFormatInfo{ioJ2K,   "JPEG2000 Code Stream",              "J2K;JPC;J2C",                                          R,   W,    true, ProbeJ2k,           ReadJpeg2000,  nullptr,         "J2K;JPC;J2C",                  writers::WriteJ2k},
    TPxFileFormatInfo{ioPS,    "PostScript Level 2",                "PS;EPS",                                               no,  W,    true, nullptr,            nullptr,       nullptr,         "",                             nullptr},
    TPxFileFormatInfo{ioPDF,   "Adobe PDF",                         "PDF",                                                  no,  W,    true, nullptr,            nullptr,       nullptr,         "",                             nullptr},
    TPxFileFormatInfo{ioDCX,   "Multipage PCX",                     "DCX",                                                  R,   W,    true, ProbeDcx,           ReadDcx,       OpenDcxFrames,   "",                             nullptr},
    TPxFileFormatInfo{ioRAW,   "Camera RAW",                        "CRW;CR2;NEF;RAW;PEF;RAF;X3F;BAY;ORF;SRF;MRW;DCR;SR2",  R,   no,   true, ProbeCameraRaw,     ReadCameraRaw, nullptr,         "",                             nullptr},
    TPxFileFormatInfo{ioPSD,   "Photoshop PSD",                     "PSD",                                                  R,   W,    true, ProbePsd,           ReadPsd,       nullptr,         "",                             nullptr},
    TPxFileFormatInfo{ioIEV,   "Vectorial objects",                 "PXV",                                                  R,   W,    true, ProbeVectorObjects, nullptr,       nullptr,         "",                             nullptr},
    TPxFileFormatInfo{ioLYR,   "Layers",                            "LYR",                                                  R,   W,    true, nullptr,            nullptr,       nullptr,         "",                             nullptr},
    TPxFileFormatInfo{ioALL,   "Layers and objects",                "ALL",                                                  R,   W,    true, nullptr,            nullptr,       nullptr,         "",                             nullptr},
    // HD Photo, read and written through jxrlib in a child process.
    TPxFileFormatInfo{ioHDP,   "Microsoft HD Photo",                "WDP;HDP",                                              R,   W,    true, ProbeHdPhoto,       ReadHdPhoto,   nullptr,         "HDP;WDP",                      writers::WriteHdPhoto},
    // Photographs as phones, cameras and the web make them today.
    TPxFileFormatInfo{ioHEIF,  "HEIF Image",                        "HEIC;HEIF",                                            R,   no,   true, ProbeHeic,          ReadHeif,      OpenHeifImages,  "",                             nullptr},
    TPxFileFormatInfo{ioAVIF,  "AV1 Image",                         "AVIF",                                                 R,   W,    true, ProbeAvif,          ReadHeif,      OpenHeifImages,  "AVIF",                         writers::WriteAvif},
    TPxFileFormatInfo{ioWEBP,  "WebP Image",                        "WEBP",                                                 R,   W,    true, ProbeWebp,          ReadWebp,      OpenWebpFrames,  "WEBP",                         writers::WriteWebp},
    TPxFileFormatInfo{ioJXL,   "JPEG XL Image",                     "JXL",                                                  R,   no,   true, ProbeJxl,           ReadJxl,       OpenJxlFrames,   "",                             nullptr},
};

// The content test, in order: the first probe that matches names the format.
struct ContentProbe {
  // Run against the stream at whatever position it has; a probe may move the position, which
  // FindStreamFormat restores afterwards.
  TPxFormatProbe probe;
  // The code returned when the probe matches. It need not have a row: ioAVI (15) is returned here,
  // but FileFormatInfo(ioAVI) gives null.
  int32_t fileType;
};
// Order decides between formats whose probes both match, so moving an entry changes results. The
// ProbeCameraRaw entry also marks where FindStreamFormat runs the plug-in rows' probes, so moving
// or removing it moves or drops that step.
const std::array kContentTest = {
    ContentProbe{ProbeJfifText, ioJPEG},       //  1
    ContentProbe{ProbeGif, ioGIF},             //  2
    ContentProbe{ProbePcxText, ioPCX},         //  3
    ContentProbe{ProbeBmp, ioBMP},             //  4
    ContentProbe{ProbePcxHeader, ioPCX},       //  5
    ContentProbe{ProbeTiffText, ioTIFF},       //  6
    ContentProbe{ProbeHdPhoto, ioHDP},         //  7
    ContentProbe{ProbeTiff, ioTIFF},           //  8  (not camera raw)
    ContentProbe{ProbePng, ioPNG},             //  9
    ContentProbe{ProbeDicom, ioDICOM},         // 10
    ContentProbe{ProbeIcon, ioICO},            // 11
    ContentProbe{ProbeCursor, ioCUR},
    ContentProbe{ProbeTarga, ioTGA},           // 12
    ContentProbe{ProbePnm, ioPXM},             // 13
    ContentProbe{ProbeJp2, ioJP2},             // 14
    ContentProbe{ProbeJ2k, ioJ2K},
    ContentProbe{ProbeAvi, ioAVI},             // 15
    ContentProbe{ProbeDcx, ioDCX},             // 16
    ContentProbe{ProbeWmf, ioWMF},             // 17
    ContentProbe{ProbeEmf, ioEMF},
    ContentProbe{ProbePsd, ioPSD},             // 18
    ContentProbe{ProbeVectorObjects, ioIEV},   // 19 (layer files have no signature)
    // Exact signatures of today's photographs, ahead of the loose JPEG scan
    // and the camera-raw test.
    ContentProbe{ProbeHeic, ioHEIF},
    ContentProbe{ProbeAvif, ioAVIF},
    ContentProbe{ProbeWebp, ioWEBP},
    ContentProbe{ProbeJxl, ioJXL},
    ContentProbe{ProbeJpeg, ioJPEG},           // 20
    // 21: plug-in rows' own tests (see FindStreamFormat)
    ContentProbe{ProbeCameraRaw, ioRAW},       // 22
};

// Each byte goes through unsigned char first, since passing a negative char to std::toupper is
// undefined; "tif" becomes "TIF".
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Matches whole items only: in "TIF;TIFF", "TIF" and "TIFF" match but "IF" does not. An empty list
// gives false.
bool ListsExtension(std::string_view list, std::string_view ext) {
  while (!list.empty()) {
    const size_t semicolon = list.find(';');
    if (list.substr(0, semicolon) == ext) return true;
    // On the last item find returned npos, and npos + 1 wraps to 0, so without this break the same
    // item would be tested forever.
    if (semicolon == std::string_view::npos) break;
    list.remove_prefix(semicolon + 1);
  }
  return false;
}

// The first row whose list `column` names `extension` (with or without its
// dot, any case), or null.
const TPxFileFormatInfo* FirstRowListing(std::string_view extension, const char* TPxFileFormatInfo::*column) {
  // Only one dot is dropped: "..tif" becomes ".TIF" and matches no row.
  if (!extension.empty() && extension.front() == '.') extension.remove_prefix(1);
  // Refusing "" keeps it from matching the empty lists of rows such as the raw bitmap row, or the
  // "" WrittenAs of read-only rows.
  if (extension.empty()) return nullptr;
  const std::string ext = Upper(extension);
  for (const TPxFileFormatInfo& row : kFormats)
    if (ListsExtension(row.*column, ext)) return &row;
  return nullptr;
}

}  // namespace

// A view of the static table, valid for the whole run of the program.
std::span<const TPxFileFormatInfo> FileFormats() { return kFormats; }

// Linear scan returning the first row with the code; null for codes without a row, such as ioAVI
// or 0 from a failed content test.
const TPxFileFormatInfo* FileFormatInfo(int32_t fileType) {
  for (const TPxFileFormatInfo& row : kFormats)
    if (row.FileType == fileType) return &row;
  return nullptr;
}

// Searches the read column: "pix" finds the Targa row and "xif" the TIFF row, though neither is
// written under those names.
const TPxFileFormatInfo* FileFormatByExtension(std::string_view extension) {
  return FirstRowListing(extension, &TPxFileFormatInfo::Extensions);
}

// Searches the written column, then also requires a writer. "win" finds the Targa row, "xif" gives
// null (it is not in TIFF's written list), and "psd" gives null because that row's WrittenAs is
// "".
const TPxFileFormatInfo* FileFormatForWriting(std::string_view extension) {
  const TPxFileFormatInfo* row = FirstRowListing(extension, &TPxFileFormatInfo::WrittenAs);
  return row && row->Writer ? row : nullptr;
}

// Only '/' counts as a separator: "dir.d/file" gives "" because the last dot lies before the
// slash, "a/b.tar.gz" gives "gz", "name." gives "" and ".bashrc" gives "bashrc".
std::string ExtractFileExt(std::string_view fileName) {
  const size_t slash = fileName.find_last_of('/');
  const size_t dot = fileName.find_last_of('.');
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  return std::string(fileName.substr(dot + 1));
}

// The guard restores the position on every exit, including the catch path, so callers may read the
// stream from where they left it.
int32_t FindStreamFormat(TPxReadStream& stream) {
  TPxStreamPositionGuard guard(stream);
  try {
    for (const ContentProbe& step : kContentTest) {
      // Reaching the camera-raw entry first offers the stream to every row marked as not built in
      // and having a probe. The first such match is returned before ProbeCameraRaw runs.
      if (step.probe == ProbeCameraRaw) {
        for (const TPxFileFormatInfo& row : kFormats)
          if (!row.InternalFormat && row.Probe && row.Probe(stream)) return row.FileType;
      }
      // If no probe matches, the loop ends and 0 is returned below.
      if (step.probe(stream)) return step.fileType;
    }
  } catch (...) {
    return 0;
  }
  return 0;
}

int32_t FindFileFormat(const std::string& fileName) {
  // An empty name is refused before touching the file system.
  if (fileName.empty()) return 0;
  std::error_code error;
  // The error_code overload does not throw, and exists reports false on error, so an unreadable
  // path also gives 0, whatever its extension.
  if (!std::filesystem::exists(fileName, error)) return 0;
  int32_t content = 0;
  // When OpenFile refuses the file (cannot open, or not a regular file), content stays 0 and only
  // a plug-in extension rule can still name a format.
  if (auto stream = TPxReadStream::OpenFile(fileName)) content = FindStreamFormat(*stream);
  // The extension is looked up in the read column, so "NEF" finds the camera-raw row.
  const TPxFileFormatInfo* row = FileFormatByExtension(ExtractFileExt(fileName));
  // Camera raws with TIFF structure pass the TIFF probe first; their extension turns that result
  // into camera raw. For example "shot.nef" with TIFF content gives 20, while "shot.nef" with JPEG
  // content gives ioJPEG.
  if (row && row->FileType == ioRAW && content == ioTIFF) return ioRAW;
  // A plug-in row that lists the extension claims the file whatever its content, even when the
  // content test found nothing.
  if (row && !row->InternalFormat) return row->FileType;
  // Otherwise the content decides: "photo.bmp" holding PNG data gives ioPNG, and unrecognised
  // content gives 0 even when the extension names a built-in format.
  return content;
}

}  // namespace quill
