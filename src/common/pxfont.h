#pragma once
// A font as the program describes it: the logical-font record of the
// platform the design comes from, kept byte for byte so it can be stored in
// objects and copied as it is, plus the colour text is drawn in.
//
// Height follows that platform's convention: a negative value is the
// character height in pixels (the em size, without internal leading), a
// positive value the cell height (ascent plus descent), 0 a default size.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "common/pxcolor.h"

namespace quill {

constexpr int32_t fwNormal = 400;
constexpr int32_t fwBold = 700;

constexpr uint8_t DEFAULT_CHARSET = 1;
constexpr uint8_t NONANTIALIASED_QUALITY = 3;
constexpr uint8_t FIXED_PITCH = 1;
constexpr uint8_t FF_ROMAN = 0x10;
constexpr uint8_t FF_SWISS = 0x20;
constexpr uint8_t FF_MODERN = 0x30;
constexpr uint8_t FF_SCRIPT = 0x40;
constexpr uint8_t FF_DECORATIVE = 0x50;

struct TPxLogFont {
  static constexpr size_t kFaceSize = 32;  // face name bytes, NUL included

  int32_t Height = 0;
  int32_t Width = 0;        // average character width; 0 keeps the face's proportions
  int32_t Escapement = 0;   // angle of the text line, tenths of a degree counter-clockwise
  int32_t Orientation = 0;
  int32_t Weight = fwNormal;  // 100 .. 900; 0 means normal
  uint8_t Italic = 0;
  uint8_t Underline = 0;
  uint8_t StrikeOut = 0;
  uint8_t CharSet = DEFAULT_CHARSET;
  uint8_t OutPrecision = 0;
  uint8_t ClipPrecision = 0;
  uint8_t Quality = 0;
  uint8_t PitchAndFamily = 0;  // pitch in the low two bits, family in the high four
  char FaceName[kFaceSize] = {};

  // The face name up to its NUL (or all 32 bytes when there is none).
  std::string Face() const { return std::string(FaceName, ::strnlen(FaceName, kFaceSize)); }
  // Stores at most 31 bytes of `face` and the NUL after them.
  void SetFace(std::string_view face) {
    std::memset(FaceName, 0, kFaceSize);
    std::memcpy(FaceName, face.data(), std::min(face.size(), kFaceSize - 1));
  }

  friend bool operator==(const TPxLogFont& a, const TPxLogFont& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
};
static_assert(sizeof(TPxLogFont) == 60, "the record keeps the platform layout");

// A font to draw text with: the record and a colour.
struct TPxFont {
  TPxLogFont LogFont;
  TColor Color = clWindowText;
  friend bool operator==(const TPxFont&, const TPxFont&) = default;
};

}  // namespace quill
