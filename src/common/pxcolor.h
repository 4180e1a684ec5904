/*
 * Builds, splits and names 32-bit colour values. The builder, the byte readers and every constant
 * below use one byte layout. Whether a value is a system colour depends on its top byte alone.
 */
#pragma once
// Colours are 32-bit values laid out 0x00BBGGRR: red in the low byte, then
// green, then blue. A value with the top byte 0xFF names a system colour by
// its index in the low byte; platform/gui/syscolors.h resolves those.
#include <cstdint>

namespace quill {

using TColor = uint32_t;

// Each byte is widened before it is shifted, so green and blue land above bit 7. For example,
// RGBColor(0x80, 0, 0) gives 0x000080, which is clMaroon.
constexpr TColor RGBColor(uint8_t r, uint8_t g, uint8_t b) {
  return static_cast<TColor>(r) | (static_cast<TColor>(g) << 8) | (static_cast<TColor>(b) << 16);
}
// The casts keep only the wanted byte: RedOf(clOlive) and GreenOf(clOlive) are 0x80, and
// BlueOf(clOlive) is 0.
constexpr uint8_t RedOf(TColor c) { return static_cast<uint8_t>(c); }
constexpr uint8_t GreenOf(TColor c) { return static_cast<uint8_t>(c >> 8); }
constexpr uint8_t BlueOf(TColor c) { return static_cast<uint8_t>(c >> 16); }

constexpr TColor clSystemColor = 0xFF000000;
// SystemColorIndex reads only the low byte, so it can return up to 255, while the named system
// colours use 0 to 24.
constexpr bool IsSystemColor(TColor c) { return (c & 0xFF000000) == clSystemColor; }
constexpr int SystemColorIndex(TColor c) { return static_cast<int>(c & 0xFF); }

// Plain colours.
constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
// The colour bytes of clNone are all 0xFF, as in clWhite; only its top byte, 0x1F, tells the two
// apart. That byte is not 0xFF, so IsSystemColor rejects clNone.
constexpr TColor clNone = 0x1FFFFFFF;

// System colours, by the index the platform gives them.
constexpr TColor clScrollBar = clSystemColor | 0;
constexpr TColor clBackground = clSystemColor | 1;
constexpr TColor clActiveCaption = clSystemColor | 2;
constexpr TColor clInactiveCaption = clSystemColor | 3;
constexpr TColor clMenu = clSystemColor | 4;
constexpr TColor clWindow = clSystemColor | 5;
constexpr TColor clWindowFrame = clSystemColor | 6;
constexpr TColor clMenuText = clSystemColor | 7;
constexpr TColor clWindowText = clSystemColor | 8;
constexpr TColor clCaptionText = clSystemColor | 9;
constexpr TColor clActiveBorder = clSystemColor | 10;
constexpr TColor clInactiveBorder = clSystemColor | 11;
constexpr TColor clAppWorkSpace = clSystemColor | 12;
constexpr TColor clHighlight = clSystemColor | 13;
constexpr TColor clHighlightText = clSystemColor | 14;
constexpr TColor clBtnFace = clSystemColor | 15;
constexpr TColor clBtnShadow = clSystemColor | 16;
constexpr TColor clGrayText = clSystemColor | 17;
constexpr TColor clBtnText = clSystemColor | 18;
constexpr TColor clInactiveCaptionText = clSystemColor | 19;
constexpr TColor clBtnHighlight = clSystemColor | 20;
constexpr TColor cl3DDkShadow = clSystemColor | 21;
constexpr TColor cl3DLight = clSystemColor | 22;
constexpr TColor clInfoText = clSystemColor | 23;
constexpr TColor clInfoBk = clSystemColor | 24;
// One more than the highest index above, the 24 of clInfoBk.
constexpr int kSystemColorCount = 25;

}  // namespace quill
