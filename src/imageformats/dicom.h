#pragma once
// DICOM through GDCM: frame `ImageIndex` of the file, uncompressed or in any
// compressed transfer syntax the library decodes (JPEG baseline and lossless,
// JPEG-LS, RLE, JPEG 2000). Only that frame is decoded.
//
// Grey frames of 1 to 16 stored bits, signed or not, become 24-bit grey:
// each stored value is rescaled (slope, then intercept) and mapped to 0..255
// through the file's first window centre and width, or, when the file has no
// usable window, linearly from the frame's smallest to its largest value.
// MONOCHROME1 frames are inverted after that. Colour frames (RGB, YBR_FULL,
// palette colour) of 8 or 16 bits become 24-bit RGB, 16-bit samples keeping
// their top eight stored bits. Every frame gets 300 dots per inch.
#include <span>
#include <string>

#include "imageformats/decoding.h"

namespace quill {

//
// The library stops the process on some damaged files (its checks are
// assertions), so ReadDicom decodes in a short-lived child process, the
// helper program running DicomFrameTask: a file that brings the library
// down only fails. DecodeDicomFrame is the same decoding in this process,
// for the fuzz target.
bool ReadDicom(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params);
bool DecodeDicomFrame(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params);
// Every frame of a DICOM file, each decoded on its own. Null when the first
// cannot be read.
std::unique_ptr<TPxFrameReader> OpenDicomFrames(TPxReadStream& stream);

// The helper program's task: decodes frame arguments[0] of the file on
// `input`, within the pixel limit arguments[1], and writes the frame count,
// the size and the rows to `output`.
inline constexpr const char* kDicomFrameTask = "dicom-frame";
bool DicomFrameTask(std::span<const std::string> arguments, int input, int output);

// The grey mapping, exposed for its tests: the 8-bit value of a rescaled
// sample through the linear window of `centre` and `width` (width >= 1).
uint8_t DicomWindow(double value, double centre, double width);

}  // namespace quill
