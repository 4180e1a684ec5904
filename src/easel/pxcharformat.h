#pragma once
// TPxCharFormat: one character format of formatted text. Text objects keep a
// table of them (each character holds an index into it); the text editor
// uses the same record as its typing format and puts it on the clipboard, so
// the layout is fixed at 280 bytes.
#include <cstddef>
#include <cstdint>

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

static_assert(sizeof(TPxCharFormat) == 280);
static_assert(offsetof(TPxCharFormat, FaceName) == 4);
static_assert(offsetof(TPxCharFormat, Height) == 260);
static_assert(offsetof(TPxCharFormat, Style) == 264);
static_assert(offsetof(TPxCharFormat, Color) == 268);
static_assert(offsetof(TPxCharFormat, BackColor) == 272);
static_assert(offsetof(TPxCharFormat, BackBrushStyle) == 276);
static_assert(offsetof(TPxCharFormat, Alignment) == 277);

}  // namespace quill
