#pragma once
// Pictures of today's formats for the reading tests, made in memory by each
// library's own encoder, and JPEG, PNG and TIFF files carrying an
// orientation tag or a colour profile.
#include <cstdint>
#include <functional>
#include <vector>

#include "common/pxbitmap.h"
#include "imagefixtures.h"

namespace quill::fixtures {

// One image of a HEIF file: a solid colour with, when `marked`, a white
// square of a quarter of the height at the top-left corner; optionally half
// transparent.
struct HeifPicture {
  int width = 64, height = 48;
  TRGB color{};
  bool marked = false;
  bool alpha = false;
};
// A HEIF file (HEVC, or AV1 for AVIF) of the pictures in order, with
// picture `primary` as its primary image, samples of `bitDepth` bits and the
// HEIF orientation (1 to 8, stored as the file's own transformation).
Bytes Heif(const std::vector<HeifPicture>& pictures, bool avif, int primary = 0, int bitDepth = 8,
           int orientation = 1);
// The sample depth of the luma of a HEIF file's primary image.
int HeifLumaBits(const Bytes& file);

// A WebP animation (lossless) of full canvases given as BGRA per pixel, each
// shown for `durationMs`; one canvas gives a still picture. An EXIF block
// with `orientation` is added when it is not 0.
using BgraFn = std::function<void(int frame, int x, int y, uint8_t* bgra)>;
Bytes Webp(int width, int height, int frames, const BgraFn& pixel, int durationMs = 100, int orientation = 0);

// A JPEG XL file (lossless) of `frames` frames of 8-bit RGBA.
Bytes Jxl(int width, int height, int frames, const BgraFn& pixel);

// An EXIF block ("Exif\0\0", little-endian TIFF header, IFD0 with the
// Orientation tag).
Bytes ExifOrientationBlock(int orientation);

// A JPEG (quality 100, no chroma subsampling) with an optional EXIF
// orientation (0 for none), ICC profile and JFIF density in dots per inch.
Bytes JpegTagged(int width, int height, const PixelFn& pixel, int orientation, const Bytes& icc = {}, int dpiX = 72,
                 int dpiY = 72);
// An RGB TIFF (uncompressed) with an Orientation tag (0 for none), an ICC
// profile and resolutions.
Bytes TiffTagged(int width, int height, const PixelFn& pixel, int orientation, const Bytes& icc = {}, int dpiX = 72,
                 int dpiY = 72);
// An RGB PNG with an iCCP chunk.
Bytes PngWithProfile(int width, int height, const PixelFn& pixel, const Bytes& icc);
// A CMYK JPEG (Adobe inverted samples as CmykJpeg) with an ICC profile.
Bytes CmykJpegWithProfile(int width, int height, const uint8_t stored[4], const Bytes& icc);

// ICC profiles made with Little CMS: an RGB space with the ITU-R BT.2020
// primaries, D65 and gamma 2.2 (much wider than sRGB); and a CMYK profile
// whose inks print as the plain formula R = 1 − C, ... times 1 − K.
Bytes WideGamutProfile();
Bytes PlainCmykProfile();
// Converts 8-bit sRGB colour into the wide-gamut space.
TRGB SrgbToWideGamut(TRGB color);

}  // namespace quill::fixtures
