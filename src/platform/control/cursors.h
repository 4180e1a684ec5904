#pragma once
// The program's numbered cursors. Controls register cursor pictures under
// numbers and ask their host to show a number; the host turns the picture
// into a platform cursor.
#include <cstdint>
#include <vector>

namespace quill {

// A monochrome cursor in the classic two-mask form, one bit per pixel, rows
// of (width + 31) / 32 × 4 bytes, most significant bit first:
//   and 1, xor 0: transparent     and 0, xor 0: black
//   and 0, xor 1: white           and 1, xor 1: inverts the screen
struct TCursorImage {
  int Width = 32;
  int Height = 32;
  int HotX = 0;
  int HotY = 0;
  std::vector<uint8_t> AndMask;
  std::vector<uint8_t> XorMask;
};

// The platform's text I-beam, shown without a registered picture.
constexpr int crIBeam = -4;

void RegisterCursor(int number, TCursorImage image);
// The picture registered under `number`, or null.
const TCursorImage* FindCursor(int number);

}  // namespace quill
