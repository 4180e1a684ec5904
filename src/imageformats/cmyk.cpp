/*
 * Converts CMYK pixels, stored with ink counted backwards, to 24-bit BGR, either through a Little
 * CMS transform from a built-in press profile to sRGB or by a plain multiplication. The transform
 * is built once, on first use, and shared. If it cannot be built, or the global flag turns colour
 * management off, CmykToBgr uses the formula instead.
 */
#include "imageformats/cmyk.h"

#include <lcms2.h>
#include <zlib.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "imageformats/cmykprofile.h"

namespace quill {

namespace {

// Read on each CmykToBgr call, so a change applies from the next conversion.
std::atomic<bool> gColorManagement{true};

struct Transform {
  cmsHTRANSFORM handle = nullptr;
  ~Transform() {
    if (handle) cmsDeleteTransform(handle);
  }
};

// The press profile is kept zlib-compressed in the program and inflated
// once, when the first CMYK pixel is converted.
cmsHTRANSFORM BuildTransform() {
  if (kCmykProfileDataSize < 4) return nullptr;
  // The first four bytes hold the inflated profile's size, little-endian; the zlib data follows.
  const uint32_t expected = static_cast<uint32_t>(kCmykProfileData[0]) | (kCmykProfileData[1] << 8) |
                            (kCmykProfileData[2] << 16) | (static_cast<uint32_t>(kCmykProfileData[3]) << 24);
  std::vector<uint8_t> icc(expected);
  uLongf size = static_cast<uLongf>(icc.size());
  if (uncompress(icc.data(), &size, kCmykProfileData + 4, static_cast<uLong>(kCmykProfileDataSize - 4)) != Z_OK ||
      size != icc.size())
    return nullptr;
  cmsHPROFILE cmyk = cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHTRANSFORM transform = nullptr;
  if (cmyk && srgb)
    transform = cmsCreateTransform(cmyk, TYPE_CMYK_16, srgb, TYPE_BGR_16, INTENT_PERCEPTUAL,
                                   cmsFLAGS_HIGHRESPRECALC);
  if (cmyk) cmsCloseProfile(cmyk);
  if (srgb) cmsCloseProfile(srgb);
  return transform;
}

cmsHTRANSFORM SharedTransform() {
  static Transform transform;
  static std::once_flag once;
  // call_once builds the transform once even with concurrent callers; a null result is kept too,
  // so a failed build is not retried. The static Transform deletes the handle at exit.
  std::call_once(once, [] { transform.handle = BuildTransform(); });
  return transform.handle;
}

}  // namespace

bool CmykColorManagement() { return gColorManagement.load(); }
void SetCmykColorManagement(bool on) { gColorManagement.store(on); }
bool CmykTransformAvailable() { return SharedTransform() != nullptr; }

void CmykToBgrFormula(const uint8_t* cmyk, uint8_t* bgr, int count) {
  for (int i = 0; i < count; ++i, cmyk += 4, bgr += 3) {
    const int k = cmyk[3];
    // Each channel is its stored value scaled by black's: c = 255 with k = 255 (no ink) gives 255;
    // k = 0 gives 0 whatever c is.
    bgr[2] = static_cast<uint8_t>(cmyk[0] * k / 255);
    bgr[1] = static_cast<uint8_t>(cmyk[1] * k / 255);
    bgr[0] = static_cast<uint8_t>(cmyk[2] * k / 255);
  }
}

void CmykToBgr(const uint8_t* cmyk, uint8_t* bgr, int count) {
  cmsHTRANSFORM transform = CmykColorManagement() ? SharedTransform() : nullptr;
  if (!transform) {
    CmykToBgrFormula(cmyk, bgr, count);
    return;
  }
  CmykToBgrThrough(transform, cmyk, bgr, count);
}

void CmykToBgrThrough(void* transform, const uint8_t* cmyk, uint8_t* bgr, int count) {
  // Stored values count ink backwards (255 = none); the transform takes ink
  // amounts in 16 bits, 257 × (255 − v), and each result keeps its high byte.
  constexpr int kChunk = 1024;
  // Fixed buffers of 1024 pixels bound memory for any count; e.g. 2500 pixels go as 1024, 1024 and
  // 452.
  uint16_t in[4 * kChunk];
  uint16_t out[3 * kChunk];
  for (int done = 0; done < count; done += kChunk) {
    const int n = count - done < kChunk ? count - done : kChunk;
    // E.g. 255 (no ink) becomes 0 and 0 (full ink) becomes 65535.
    for (int i = 0; i < 4 * n; ++i) in[i] = static_cast<uint16_t>(257 * (255 - cmyk[4 * done + i]));
    cmsDoTransform(static_cast<cmsHTRANSFORM>(transform), in, out, static_cast<cmsUInt32Number>(n));
    for (int i = 0; i < 3 * n; ++i) bgr[3 * done + i] = static_cast<uint8_t>(out[i] >> 8);
  }
}

}  // namespace quill
