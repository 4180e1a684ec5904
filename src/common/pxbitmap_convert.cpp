/*
 * Converts rows between each pixel format and 24-bit colour stored blue, green, red, in both
 * directions, so TPxBitmap can change format by passing every row out through ToRGB24 and back in
 * through FromRGB24. Grey formats and wider colour map by byte scaling. CMYK and the palette
 * format use integer arithmetic. CIELab goes through linear light and XYZ under a D65 white.
 * CubePalette supplies the palette matching the 3-3-2 indices FromRGB24 writes.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "common/pxbitmap_rows.h"

namespace quill::rows {

namespace {

// Rounds half up and saturates: 127.5 becomes 128, -3 becomes 0, 300 becomes 255.
uint8_t ClampByte(double v) { return static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0)); }

// --- CIELab, D65 white point, sRGB primaries -----------------------------

constexpr double kWhiteX = 0.95047, kWhiteY = 1.0, kWhiteZ = 1.08883;

// Undoes the sRGB transfer curve, with a linear segment near black; 1.0 stays 1.0.
double ToLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double FromLinear(double c) {
  return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}
// Cube root above the small threshold and a straight line below it, which keeps the slope finite
// at zero.
double LabF(double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; }
double LabFInverse(double t) {
  const double cube = t * t * t;
  return cube > 216.0 / 24389.0 ? cube : (116.0 * t - 16.0) * 27.0 / 24389.0;
}

// L byte 255 with a and b 0 gives L 100 and fy 1, so XYZ equals the white point and each channel
// comes out near 1, white.
void LabToRGB(const uint8_t* lab, uint8_t* bgr) {
  const double L = lab[0] * 100.0 / 255.0;
  // a and b are stored as signed bytes, -128 to 127.
  const double a = static_cast<int8_t>(lab[1]);
  const double b = static_cast<int8_t>(lab[2]);
  const double fy = (L + 16.0) / 116.0;
  const double x = kWhiteX * LabFInverse(fy + a / 500.0);
  const double y = kWhiteY * LabFInverse(fy);
  const double z = kWhiteZ * LabFInverse(fy - b / 200.0);
  const double r = 3.2404542 * x - 1.5371385 * y - 0.4985314 * z;
  const double g = -0.9692660 * x + 1.8760108 * y + 0.0415560 * z;
  const double bl = 0.0556434 * x - 0.2040259 * y + 1.0572252 * z;
  // Out-of-gamut linear values are clamped before the curve, so such a colour lands on the sRGB
  // edge.
  bgr[0] = ClampByte(FromLinear(std::clamp(bl, 0.0, 1.0)) * 255.0);
  bgr[1] = ClampByte(FromLinear(std::clamp(g, 0.0, 1.0)) * 255.0);
  bgr[2] = ClampByte(FromLinear(std::clamp(r, 0.0, 1.0)) * 255.0);
}

void RGBToLab(const uint8_t* bgr, uint8_t* lab) {
  const double r = ToLinear(bgr[2] / 255.0), g = ToLinear(bgr[1] / 255.0), b = ToLinear(bgr[0] / 255.0);
  const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / kWhiteX;
  const double y = (0.2126729 * r + 0.7151522 * g + 0.0721750 * b) / kWhiteY;
  const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / kWhiteZ;
  const double fx = LabF(x), fy = LabF(y), fz = LabF(z);
  // L is scaled from 0..100 to a byte; white gives fy 1, L 100, byte 255.
  lab[0] = ClampByte((116.0 * fy - 16.0) * 255.0 / 100.0);
  // a and b are rounded and clamped to the signed byte range before their bit pattern is stored.
  lab[1] = static_cast<uint8_t>(static_cast<int8_t>(std::clamp(std::lround(500.0 * (fx - fy)), -128L, 127L)));
  lab[2] = static_cast<uint8_t>(static_cast<int8_t>(std::clamp(std::lround(200.0 * (fy - fz)), -128L, 127L)));
}

// a × b / 255 rounded to nearest: 128 and 255 give 128.
uint8_t MulDiv255(int a, int b) { return static_cast<uint8_t>((a * b + 127) / 255); }

}  // namespace

const TPxPalette& CubePalette() {
  static const TPxPalette palette = [] {
    TPxPalette p{};
    for (int i = 0; i < 256; ++i) {
      // Index bits 7-5 are red, 4-2 green, 1-0 blue, each level spread over 0..255: index 255 is
      // white, red level 4 is 145.
      p[i].r = static_cast<uint8_t>(((i >> 5) & 7) * 255 / 7);
      p[i].g = static_cast<uint8_t>(((i >> 2) & 7) * 255 / 7);
      p[i].b = static_cast<uint8_t>((i & 3) * 255 / 3);
    }
    return p;
  }();
  return palette;
}

void ToRGB24(const uint8_t* src, TPxPixelFormat format, int width, const TPxPalette& palette,
             uint8_t* dst) {
  auto put = [&dst](uint8_t b, uint8_t g, uint8_t r) {
    dst[0] = b;
    dst[1] = g;
    dst[2] = r;
    dst += 3;
  };
  switch (format) {
    case pxpf1Bit:
      for (int x = 0; x < width; ++x) {
        const uint8_t v = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        put(v, v, v);
      }
      break;
    case pxpf8Palette:
      for (int x = 0; x < width; ++x) {
        const TRGB& p = palette[src[x]];
        put(p.b, p.g, p.r);
      }
      break;
    case pxpf8Grey:
      for (int x = 0; x < width; ++x) put(src[x], src[x], src[x]);
      break;
    case pxpf16Grey: {
      const auto* s = reinterpret_cast<const uint16_t*>(src);
      for (int x = 0; x < width; ++x) {
        // Only the high byte is kept, so 65535 becomes 255.
        const auto v = static_cast<uint8_t>(s[x] >> 8);
        put(v, v, v);
      }
      break;
    }
    case pxpf24RGB:
      std::memcpy(dst, src, static_cast<size_t>(width) * 3);
      break;
    case pxpf32FloatGrey: {
      const auto* s = reinterpret_cast<const float*>(src);
      for (int x = 0; x < width; ++x) {
        const float f = s[x];
        // NaN, which clamping would not catch, reads as black.
        const uint8_t v = std::isnan(f) ? 0 : ClampByte(f * 255.0);
        put(v, v, v);
      }
      break;
    }
    case pxpfCMYK:
      for (int x = 0; x < width; ++x, src += 4) {
        // Ink removes light: blue is (255 − yellow)(255 − black) / 255, green likewise from
        // magenta and red from cyan.
        const int k = 255 - src[3];
        put(MulDiv255(255 - src[2], k), MulDiv255(255 - src[1], k), MulDiv255(255 - src[0], k));
      }
      break;
    case pxpf48RGB: {
      const auto* s = reinterpret_cast<const uint16_t*>(src);
      for (int x = 0; x < width; ++x, s += 3)
        put(static_cast<uint8_t>(s[0] >> 8), static_cast<uint8_t>(s[1] >> 8), static_cast<uint8_t>(s[2] >> 8));
      break;
    }
    case pxpfCIELab:
      // LabToRGB writes through dst itself instead of put, so the loop advances dst.
      for (int x = 0; x < width; ++x, src += 3, dst += 3) LabToRGB(src, dst);
      break;
    case pxpf32RGB:
      for (int x = 0; x < width; ++x, src += 4) put(src[0], src[1], src[2]);
      break;
    case pxpfNone:
      break;
  }
}

void FromRGB24(const uint8_t* src, int width, TPxPixelFormat format, uint8_t* dst) {
  switch (format) {
    case pxpf1Bit:
      // The packed bytes are cleared first because only white bits are set below; a pixel is white
      // at luminance 128 or more.
      std::memset(dst, 0, static_cast<size_t>((width + 7) / 8));
      for (int x = 0; x < width; ++x, src += 3)
        if (Luminance(src[2], src[1], src[0]) >= 128) dst[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      break;
    case pxpf8Palette:
      // Channels round to 8 red, 8 green and 4 blue levels: red 128 gives (896 + 127) / 255 = 4.
      for (int x = 0; x < width; ++x, src += 3)
        dst[x] = static_cast<uint8_t>(((src[2] * 7 + 127) / 255) << 5 | ((src[1] * 7 + 127) / 255) << 2 |
                                      ((src[0] * 3 + 127) / 255));
      break;
    case pxpf8Grey:
      for (int x = 0; x < width; ++x, src += 3) dst[x] = Luminance(src[2], src[1], src[0]);
      break;
    case pxpf16Grey: {
      auto* d = reinterpret_cast<uint16_t*>(dst);
      // Multiplying by 257 repeats the byte, so 255 maps to 65535.
      for (int x = 0; x < width; ++x, src += 3) d[x] = static_cast<uint16_t>(Luminance(src[2], src[1], src[0]) * 257);
      break;
    }
    case pxpf24RGB:
      std::memcpy(dst, src, static_cast<size_t>(width) * 3);
      break;
    case pxpf32FloatGrey: {
      auto* d = reinterpret_cast<float*>(dst);
      for (int x = 0; x < width; ++x, src += 3) d[x] = Luminance(src[2], src[1], src[0]) / 255.0f;
      break;
    }
    case pxpfCMYK:
      for (int x = 0; x < width; ++x, src += 3, dst += 4) {
        // Black ink is what the brightest channel leaves: red 200, green 0, blue 0 gives k 55 and
        // rest 200.
        const int k = 255 - std::max({src[0], src[1], src[2]});
        const int rest = 255 - k;
        dst[3] = static_cast<uint8_t>(k);
        // Pure black would divide by zero, so it becomes black ink alone.
        if (rest == 0) {
          dst[0] = dst[1] = dst[2] = 0;
        } else {
          // In the example, cyan is (200 − 200) × 255 / 200 = 0, while magenta and yellow are 255.
          dst[0] = static_cast<uint8_t>((rest - src[2]) * 255 / rest);
          dst[1] = static_cast<uint8_t>((rest - src[1]) * 255 / rest);
          dst[2] = static_cast<uint8_t>((rest - src[0]) * 255 / rest);
        }
      }
      break;
    case pxpf48RGB: {
      auto* d = reinterpret_cast<uint16_t*>(dst);
      // Each of the width × 3 channel bytes widens to 16 bits the same way.
      for (int x = 0; x < width * 3; ++x) d[x] = static_cast<uint16_t>(src[x] * 257);
      break;
    }
    case pxpfCIELab:
      for (int x = 0; x < width; ++x, src += 3, dst += 3) RGBToLab(src, dst);
      break;
    case pxpf32RGB:
      for (int x = 0; x < width; ++x, src += 3, dst += 4) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        // The fourth channel is set to 255.
        dst[3] = 255;
      }
      break;
    case pxpfNone:
      break;
  }
}

}  // namespace quill::rows
