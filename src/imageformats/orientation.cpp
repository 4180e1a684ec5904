/*
 * Turns decoded pixels upright. ExifOrientation reads the Orientation tag from an EXIF block
 * through libexif. ApplyOrientation rebuilds the bitmap by asking Source, for each upright pixel,
 * which stored pixel to copy. Rearrange copies 1-bit rows bit by bit and other formats a whole
 * pixel at a time, then turns the alpha channel by calling itself on it.
 */
#include "imageformats/orientation.h"

#include <libexif/exif-data.h>

#include <cstring>
#include <utility>
#include <vector>

namespace quill {

namespace {

// Where pixel (x, y) of the upright picture comes from in the stored one
// (w × h, the stored size).
struct Source {
  int orientation, w, h;
  std::pair<int, int> operator()(int x, int y) const {
    switch (orientation) {
      case 2: return {w - 1 - x, y};
      case 3: return {w - 1 - x, h - 1 - y};
      case 4: return {x, h - 1 - y};
      case 5: return {y, x};
      // Example: stored 4 × 3 (w = 4, h = 3) gives upright 3 × 4. Upright (0, 0) reads stored (0,
      // 2), the bottom-left corner, as a quarter clockwise turn needs.
      case 6: return {y, h - 1 - x};
      case 7: return {w - 1 - y, h - 1 - x};
      case 8: return {w - 1 - y, x};
      default: return {x, y};
    }
  }
};

void Rearrange(TPxBitmap& bitmap, int orientation) {
  const int w = bitmap.Width(), h = bitmap.Height();
  // Orientations 5 to 8 exchange the axes, so the output is h wide and w high.
  const bool swap = orientation >= 5;
  const int outW = swap ? h : w, outH = swap ? w : h;
  TPxBitmap out;
  out.SetMemoryBudget(bitmap.MemoryBudget());
  out.Allocate(outW, outH, bitmap.PixelFormat());
  out.Palette() = bitmap.Palette();
  const Source from{orientation, w, h};
  const int bits = bitmap.BitCount();
  if (bits == 1) {
    for (int y = 0; y < outH; ++y) {
      uint8_t* row = out.Scanline(y);
      // The row is cleared first because set bits are OR-ed in; padding bits past outW stay 0.
      std::memset(row, 0, out.RowLength());
      for (int x = 0; x < outW; ++x) {
        const auto [sx, sy] = from(x, y);
        // Bit 7 of each byte is the leftmost pixel, hence 0x80 >> (x & 7) on both sides.
        if (bitmap.Scanline(sy)[sx >> 3] & (0x80 >> (sx & 7))) row[x >> 3] |= static_cast<uint8_t>(0x80 >> (x & 7));
      }
    }
  } else {
    const size_t bytes = static_cast<size_t>(bits / 8);
    for (int y = 0; y < outH; ++y) {
      uint8_t* row = out.Scanline(y);
      for (int x = 0; x < outW; ++x) {
        const auto [sx, sy] = from(x, y);
        std::memcpy(row + bytes * static_cast<size_t>(x), bitmap.Scanline(sy) + bytes * static_cast<size_t>(sx), bytes);
      }
    }
  }
  // The alpha channel turns the same way; its fully-opaque flag moves with
  // it.
  TPxBitmap turnedAlpha;
  const bool hasAlpha = bitmap.HasAlphaChannel();
  if (hasAlpha) {
    // The alpha is taken out before `bitmap` is overwritten by `out`, then turned the same way.
    turnedAlpha = std::move(bitmap.AlphaChannel());
    Rearrange(turnedAlpha, orientation);
  }
  bitmap = std::move(out);
  if (hasAlpha) bitmap.AlphaChannel() = std::move(turnedAlpha);
}

}  // namespace

int ExifOrientation(std::span<const uint8_t> exif) {
  // Outside 8 bytes to 64 MiB, the block is ignored, which also keeps the size within the unsigned
  // int the loader takes.
  if (exif.size() < 8 || exif.size() > (64u << 20)) return 1;
  // The library reads blocks that start with the "Exif\0\0" header; a bare
  // TIFF header gets one.
  std::vector<uint8_t> withHeader;
  if (std::memcmp(exif.data(), "Exif\0\0", 6) != 0) {
    withHeader.assign({'E', 'x', 'i', 'f', 0, 0});
    withHeader.insert(withHeader.end(), exif.begin(), exif.end());
    exif = withHeader;
  }
  ExifData* data = exif_data_new();
  if (!data) return 1;
  exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
  exif_data_load_data(data, exif.data(), static_cast<unsigned int>(exif.size()));
  int orientation = 1;
  if (ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
      entry && entry->format == EXIF_FORMAT_SHORT && entry->components >= 1 && entry->data && entry->size >= 2) {
    // The value is read in the byte order the block declares.
    const int value = exif_get_short(entry->data, exif_data_get_byte_order(data));
    if (value >= 1 && value <= 8) orientation = value;
  }
  exif_data_unref(data);
  return orientation;
}

void ApplyOrientation(int orientation, TPxBitmap& bitmap, TIOParamsVals& params) {
  // Orientation 1, out-of-range values and empty bitmaps leave both bitmap and params unchanged.
  if (orientation < 2 || orientation > 8 || bitmap.IsEmpty()) return;
  Rearrange(bitmap, orientation);
  params.Width = bitmap.Width();
  params.Height = bitmap.Height();
  // The resolutions swap with the axes, while the new width and height are read back from the
  // turned bitmap.
  if (orientation >= 5) std::swap(params.DpiX, params.DpiY);
}

}  // namespace quill
