#pragma once
// TIOParamsVals: the input/output parameter record of one image. Reading a
// picture fills the first group; the writers and the PDF writer take their
// encoding options from the rest. A palette keeps one record per entry
// (TPxMultiIO::EntryParams). The program never changes the encoding options,
// so every file it writes uses the defaults given here.
#include <cstdint>
#include <string>
#include <vector>

#include "common/pxcolor.h"

namespace quill {

// How the PDF writer encodes a page image. The bilevel codings fall back to
// uncompressed data for colour pages.
enum class TPdfCompression : uint8_t {
  PdfRaw = 0,
  PdfRunLength = 1,
  PdfFaxG4 = 2,
  PdfFaxG3 = 3,
  PdfJpeg = 4,
  PdfLzw = 5,
};

// One extra JPEG marker written after the headers (type, then its bytes).
struct TJpegMarker {
  uint8_t Type = 0;
  std::vector<uint8_t> Data;
  friend bool operator==(const TJpegMarker&, const TJpegMarker&) = default;
};

struct TIOParamsVals {
  // --- What reading found --------------------------------------------------
  std::string FileName;        // the file read (UTF-8 path)
  int32_t FileType = 0;        // registry code of the format read (15 for AVI)
  int32_t ImageIndex = 0;      // frame / page / image of the file to read
  int32_t ImageCount = 0;      // frames the file holds, as the reader found
  int32_t Width = 0;           // size as decoded
  int32_t Height = 0;
  bool IsNativePixelFormat = false;  // always false: decoders convert
  int32_t JpegScale = 1;       // 1 full size (always used here)

  // --- Shared by reading and writing ----------------------------------------
  int32_t DpiX = 0;            // pixels per inch; 0 is unset for page records
  int32_t DpiY = 0;
  TColor BackgroundColor = clBlack;  // the file's background (GIF)

  // --- Encoding options (copied into a new record on insert) ----------------
  int32_t BitsPerSample = 8;
  int32_t SamplesPerPixel = 3;

  int32_t JpegQuality = 80;
  int32_t JpegColorSpace = 2;        // 0 RGB, 1 grey, 2 YCbCr, 3 CMYK, 4 YCCK
  int32_t JpegCromaSubsampling = 1;  // 0 2x1, 1 2x2, 2 1x1 (first component)
  int32_t JpegDCTMethod = 0;         // 0 accurate integer, 1 fast, 2 float
  bool JpegOptimalHuffman = false;
  int32_t JpegSmooth = 0;
  bool JpegProgressive = false;
  std::vector<TJpegMarker> JpegMarkers;

  int32_t TiffCompression = 0;       // 0 none ... 9/10 Deflate
  int32_t TiffPhotometInterpret = 2; // RGB
  std::string TiffImageDescription;

  int32_t PcxVersion = 5;
  bool PcxCompression = true;        // run-length planes

  bool PngInterlaced = false;
  int32_t PngFilter = 0;             // 0 none, 1 sub, 2 Paeth
  int32_t PngCompression = 5;

  int32_t BmpVersion = 1;            // 0/1 Windows 40-byte, 2 OS/2 12, 3 OS/2 64
  bool BmpCompression = false;

  bool GifInterlaced = false;

  TPdfCompression PdfImageCompression = TPdfCompression::PdfFaxG4;

  // --- Not copied on insert ---------------------------------------------------
  std::string GifVersion = "GIF89a";
  bool GifTransparent = false;
  TColor GifTranspColor = clBlack;
  int32_t GifAction = 2;             // disposal method
  int32_t GifDelayTime = 0;          // hundredths of a second
  int32_t GifXPos = 0;               // frame position
  int32_t GifYPos = 0;
  TColor PngBackground = clBlack;

  int32_t PdfMediaWidth = 595;       // points; A4 by default
  int32_t PdfMediaHeight = 842;
  std::string PdfInfoTitle;          // Windows-1252 bytes
  std::string PdfInfoAuthor;
  std::string PdfInfoSubject;
  std::string PdfInfoKeywords;
  std::string PdfInfoCreator;
  std::string PdfInfoProducer;

  // Copies the encoding options of `from` (the group above) into this record,
  // as a palette does when an entry is inserted beside `from`.
  void CopyEncodingOptionsFrom(const TIOParamsVals& from) {
    BitsPerSample = from.BitsPerSample;
    SamplesPerPixel = from.SamplesPerPixel;
    JpegQuality = from.JpegQuality;
    JpegColorSpace = from.JpegColorSpace;
    JpegCromaSubsampling = from.JpegCromaSubsampling;
    JpegDCTMethod = from.JpegDCTMethod;
    JpegOptimalHuffman = from.JpegOptimalHuffman;
    JpegSmooth = from.JpegSmooth;
    JpegProgressive = from.JpegProgressive;
    JpegMarkers = from.JpegMarkers;
    TiffCompression = from.TiffCompression;
    TiffPhotometInterpret = from.TiffPhotometInterpret;
    TiffImageDescription = from.TiffImageDescription;
    PcxVersion = from.PcxVersion;
    PcxCompression = from.PcxCompression;
    PngInterlaced = from.PngInterlaced;
    PngFilter = from.PngFilter;
    PngCompression = from.PngCompression;
    BmpVersion = from.BmpVersion;
    BmpCompression = from.BmpCompression;
    GifInterlaced = from.GifInterlaced;
    PdfImageCompression = from.PdfImageCompression;
  }

  friend bool operator==(const TIOParamsVals&, const TIOParamsVals&) = default;
};

}  // namespace quill
