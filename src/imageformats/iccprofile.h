#pragma once
// Colour profiles embedded in pictures: the decoded colours are converted
// from the picture's own profile to sRGB through Little CMS, so a picture
// saved in a wide-gamut space (Adobe RGB, Display P3, ...) shows its real
// colours. A profile that cannot be read, or whose colour space does not
// match the pixels, leaves them as they are.
#include <cstdint>
#include <span>

#include "common/pxbitmap.h"

namespace quill {

// Converts a 24-bit bitmap in place from the RGB profile `icc` to sRGB
// (perceptual intent). The alpha channel is left alone. False, with the
// bitmap untouched, when the profile is empty, damaged, not an RGB profile
// or the bitmap is not 24-bit.
bool ConvertProfileToSrgb(std::span<const uint8_t> icc, TPxBitmap& bitmap);

// CMYK samples as the file stores them (255 = no ink) to 24-bit pixels,
// through the picture's embedded CMYK profile when it has a usable one, and
// otherwise through the built-in press profile (CmykToBgr). The profile's
// transform takes the same 16-bit ink amounts, 257 × (255 − v).
class TPxCmykConverter {
 public:
  explicit TPxCmykConverter(std::span<const uint8_t> embeddedIcc = {});
  ~TPxCmykConverter();
  TPxCmykConverter(const TPxCmykConverter&) = delete;
  TPxCmykConverter& operator=(const TPxCmykConverter&) = delete;

  // Whether the embedded profile is used.
  bool UsesEmbeddedProfile() const { return transform_ != nullptr; }
  void Convert(const uint8_t* cmyk, uint8_t* bgr, int count) const;

 private:
  void* transform_ = nullptr;
};

}  // namespace quill
