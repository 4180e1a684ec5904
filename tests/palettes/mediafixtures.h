#pragma once
// DICOM files written with GDCM's writer and short films encoded with
// libavcodec, for the reading tests.
#include <cstdint>
#include <string>
#include <vector>

namespace quill::fixtures {

using Bytes = std::vector<uint8_t>;

struct DicomFile {
  int width = 3, height = 3, frames = 1;
  int samples = 1;            // 1 grey or palette, 3 colour
  int bitsAllocated = 16;
  bool isSigned = false;
  std::string photometric = "MONOCHROME2";
  bool planar = false;        // colour samples by plane
  double slope = 1, intercept = 0;
  std::string window;         // "centre\\width" values, empty for none
  // One value per sample, frames one after the other (pixels in row order,
  // colour samples interleaved unless planar).
  std::vector<int32_t> samplesData;
  // "" uncompressed (explicit little endian), else "rle", "jpeg-lossless",
  // "jpeg2000-lossless" or "jpeg-baseline".
  std::string compression;
};
Bytes Dicom(const DicomFile& dicom);

// A film of `frames` frames of width × height, frame j a flat grey of luma
// 20 + 20 × j right of its first quarter (which holds a changing pattern): "avi" (MPEG-4 part 2 in AVI) or "mpeg" (MPEG-1 in a program
// stream), written to `path`. False when the library could not write it.
bool WriteFilm(const std::string& path, const std::string& container, int width, int height, int frames);

// A short 8-bit mono PCM WAV file.
Bytes Wav(int samples);

}  // namespace quill::fixtures
