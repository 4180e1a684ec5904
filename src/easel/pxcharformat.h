#pragma once
// TPxCharFormat: one character format of formatted text. Text objects keep a
// table of them (each character holds an index into it); the text editor
// uses the same record as its typing format and puts it on the clipboard, so
// the layout is fixed at 280 bytes. Every byte belongs to a named field (the
// padding too), so a value-initialised record is zero throughout and records
// compare and copy byte for byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "common/pxcolor.h"

namespace quill {

struct TPxCharFormat {
  int32_t UseCount = 0;        // characters referring to this table entry
  uint8_t FaceName[256] = {};  // a length byte, then up to 255 characters
  int32_t Height = 0;          // negative: character height in pixels
  uint8_t Style = 0;           // 1 bold, 2 italic, 4 underline, 8 strike-out
  uint8_t Padding1[3] = {};
  TColor Color = 0;
  TColor BackColor = 0;        // behind the character
  uint8_t BackBrushStyle = 0;  // a TBrushStyle; clear draws no background
  uint8_t Alignment = 0;       // of the paragraph: 0 left, 1 right, 2 centre, 3 justified
  uint8_t Padding2[2] = {};
};

// Byte for byte, the use count too.
inline bool operator==(const TPxCharFormat& a, const TPxCharFormat& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

static_assert(sizeof(TPxCharFormat) == 280);
static_assert(offsetof(TPxCharFormat, FaceName) == 4);
static_assert(offsetof(TPxCharFormat, Height) == 260);
static_assert(offsetof(TPxCharFormat, Style) == 264);
static_assert(offsetof(TPxCharFormat, Color) == 268);
static_assert(offsetof(TPxCharFormat, BackColor) == 272);
static_assert(offsetof(TPxCharFormat, BackBrushStyle) == 276);
static_assert(offsetof(TPxCharFormat, Alignment) == 277);
static_assert(std::has_unique_object_representations_v<TPxCharFormat>, "no hidden padding");
static_assert(std::is_trivially_copyable_v<TPxCharFormat>);

constexpr uint8_t fsBold = 1;
constexpr uint8_t fsItalic = 2;
constexpr uint8_t fsUnderline = 4;
constexpr uint8_t fsStrikeOut = 8;

constexpr uint8_t taLeftJustify = 0;
constexpr uint8_t taRightJustify = 1;
constexpr uint8_t taCenter = 2;
constexpr uint8_t taJustify = 3;

// Two records are the same format when everything but the use count is equal.
inline bool SameFormat(const TPxCharFormat& a, const TPxCharFormat& b) {
  constexpr size_t from = offsetof(TPxCharFormat, FaceName);
  return std::memcmp(reinterpret_cast<const char*>(&a) + from, reinterpret_cast<const char*>(&b) + from,
                     sizeof(TPxCharFormat) - from) == 0;
}

inline std::string FaceNameOf(const TPxCharFormat& format) {
  return std::string(reinterpret_cast<const char*>(format.FaceName + 1), format.FaceName[0]);
}

// Stores at most 255 bytes of `face` and clears the bytes after them, so that
// equal faces give equal records.
inline void SetFaceName(TPxCharFormat& format, std::string_view face) {
  const size_t n = std::min<size_t>(face.size(), 255);
  std::memset(format.FaceName, 0, sizeof format.FaceName);
  format.FaceName[0] = static_cast<uint8_t>(n);
  std::memcpy(format.FaceName + 1, face.data(), n);
}

}  // namespace quill
