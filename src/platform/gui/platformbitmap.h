#pragma once
// TPlatformBitmap: a bitmap of the platform's own (an image the windowing
// system draws, puts on the clipboard or hands over), seen from the layers
// below the application without its headers. It does not own the pixels:
// Height rows, top row first, each padded to a multiple of 4 bytes, of 1
// (most significant bit first, 1 = white), 24 (blue, green, red) or 32
// (blue, green, red, unused) bits per pixel.
#include <cstdint>

namespace quill {

struct TPlatformBitmap {
  uint8_t* Bits = nullptr;
  int Width = 0;
  int Height = 0;
  int BitCount = 0;

  bool IsEmpty() const { return Bits == nullptr || Width <= 0 || Height <= 0; }
};

}  // namespace quill
