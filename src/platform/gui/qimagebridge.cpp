/*
 * Converts pixels between TPxBitmap and QImage. CopyFromQImage copies any QImage into a bitmap,
 * keeping mono, palette, grey and 64-bit RGB layouts and turning every other format into 32-bit or
 * 24-bit pixels. The WrapAsQImage overloads build a QImage over existing rows without copying, so
 * those rows must stay valid and keep their size and format while it lives. ToQImage instead makes
 * a separate ARGB copy that carries the bitmap's alpha channel. PlatformBitmapOf and the
 * TPlatformBitmap wrap move between QImage and TPlatformBitmap only for layouts whose row length
 * equals RowStride.
 */
#include "platform/gui/qimagebridge.h"

#include <cstring>

namespace quill {

namespace {

QVector<QRgb> MonoColorTable() { return {qRgb(0, 0, 0), qRgb(255, 255, 255)}; }

QVector<QRgb> PaletteColorTable(const TPxPalette& palette) {
  QVector<QRgb> table(256);
  // The palette is read at all 256 indices, so the table always has 256 entries.
  for (int i = 0; i < 256; ++i) table[i] = qRgb(palette[i].r, palette[i].g, palette[i].b);
  return table;
}

void CopyRows(TPxBitmap& dest, const QImage& source, size_t bytesPerRow) {
  // Only bytesPerRow bytes are copied from each row, because the two images may pad their rows
  // differently.
  for (int y = 0; y < source.height(); ++y) std::memcpy(dest.Scanline(y), source.constScanLine(y), bytesPerRow);
}

}  // namespace

void CopyFromQImage(TPxBitmap& dest, const QImage& source) {
  const int w = source.width(), h = source.height();
  dest.RemoveAlphaChannel();
  switch (source.format()) {
    case QImage::Format_Invalid:
      // An invalid image gives a 0 × 0 24-bit bitmap.
      dest.Allocate(0, 0, pxpf24RGB);
      return;
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: {
      // Converting MonoLSB to Mono puts the first pixel in the high bit of each byte, the order
      // the bitmap uses.
      const QImage mono = source.convertToFormat(QImage::Format_Mono);
      dest.Allocate(w, h, pxpf1Bit);
      // Bit 1 means white here; the image says per index which colour it is.
      const bool oneIsWhite = mono.colorCount() < 2 || qGray(mono.color(1)) >= qGray(mono.color(0));
      for (int y = 0; y < h; ++y) {
        const uchar* s = mono.constScanLine(y);
        uint8_t* d = dest.Scanline(y);
        // A row takes (w + 7) / 8 bytes: a width of 10 gives 2, padding bits included.
        for (int i = 0; i < (w + 7) / 8; ++i) d[i] = oneIsWhite ? s[i] : static_cast<uint8_t>(~s[i]);
      }
      return;
    }
    case QImage::Format_Indexed8: {
      dest.Allocate(w, h, pxpf8Palette);
      const QVector<QRgb> table = source.colorTable();
      for (int i = 0; i < 256; ++i) {
        // Indices past the image's own colour table become black.
        const QRgb c = i < table.size() ? table[i] : qRgb(0, 0, 0);
        dest.Palette()[i] = TRGB{uint8_t(qBlue(c)), uint8_t(qGreen(c)), uint8_t(qRed(c))};
      }
      CopyRows(dest, source, static_cast<size_t>(w));
      return;
    }
    case QImage::Format_Grayscale8:
      dest.Allocate(w, h, pxpf8Grey);
      CopyRows(dest, source, static_cast<size_t>(w));
      return;
    case QImage::Format_Grayscale16:
      dest.Allocate(w, h, pxpf16Grey);
      CopyRows(dest, source, static_cast<size_t>(w) * 2);
      return;
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied: {
      // After the conversion each pixel is four 16-bit values, R, G, B and an unused fourth, so
      // alpha is dropped.
      const QImage wide = source.convertToFormat(QImage::Format_RGBX64);
      dest.Allocate(w, h, pxpf48RGB);
      for (int y = 0; y < h; ++y) {
        const auto* s = reinterpret_cast<const uint16_t*>(wide.constScanLine(y));
        auto* d = reinterpret_cast<uint16_t*>(dest.Scanline(y));
        for (int x = 0; x < w; ++x, s += 4, d += 3) {
          // The 48-bit pixel is written blue, green, red, the reverse of the source order.
          d[0] = s[2];
          d[1] = s[1];
          d[2] = s[0];
        }
      }
      return;
    }
    default:
      break;
  }
  // Example: a 16-bit RGB image has no alpha and a depth of 16, so it falls through to 24-bit.
  if (source.hasAlphaChannel() || source.depth() == 32) {
    const QImage argb = source.convertToFormat(QImage::Format_ARGB32);
    dest.Allocate(w, h, pxpf32RGB);
    CopyRows(dest, argb, static_cast<size_t>(w) * 4);
    return;
  }
  const QImage bgr = source.convertToFormat(QImage::Format_BGR888);
  dest.Allocate(w, h, pxpf24RGB);
  CopyRows(dest, bgr, static_cast<size_t>(w) * 3);
}

namespace {

// Bits is uchar* for a writable wrap, const uchar* for a read-only one.
template <typename Bits>
QImage Wrap(Bits bits, const TPxBitmap& bitmap) {
  const int w = bitmap.Width(), h = bitmap.Height();
  const auto stride = static_cast<qsizetype>(bitmap.RowLength());
  QImage image;
  switch (bitmap.PixelFormat()) {
    case pxpf1Bit:
      image = QImage(bits, w, h, stride, QImage::Format_Mono);
      // The table gives black to bit 0 and white to bit 1, matching the bitmap's meaning.
      image.setColorTable(MonoColorTable());
      break;
    case pxpf8Palette:
      image = QImage(bits, w, h, stride, QImage::Format_Indexed8);
      image.setColorTable(PaletteColorTable(bitmap.Palette()));
      break;
    case pxpf8Grey: image = QImage(bits, w, h, stride, QImage::Format_Grayscale8); break;
    case pxpf24RGB: image = QImage(bits, w, h, stride, QImage::Format_BGR888); break;
    case pxpf32RGB: image = QImage(bits, w, h, stride, QImage::Format_RGB32); break;
    // Any other pixel format, 16-bit grey or 48-bit for instance, gives a null QImage.
    default: break;
  }
  return image;
}

}  // namespace

QImage WrapAsQImage(TPxBitmap& bitmap) {
  if (bitmap.IsEmpty()) return {};
  return Wrap(bitmap.Bits(), bitmap);
}

QImage WrapAsQImage(const TPxBitmap& bitmap) {
  if (bitmap.IsEmpty()) return {};
  return Wrap(bitmap.Bits(), bitmap);
}

QImage ToQImage(const TPxBitmap& bitmap) {
  if (bitmap.IsEmpty()) return {};
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_ARGB32);
  const TPxBitmap* alpha = bitmap.AlphaChannelOrNull();
  for (int y = 0; y < bitmap.Height(); ++y) {
    auto* d = reinterpret_cast<QRgb*>(image.scanLine(y));
    const uint8_t* a = alpha != nullptr ? alpha->Scanline(y) : nullptr;
    for (int x = 0; x < bitmap.Width(); ++x) {
      const TRGB p = bitmap.PixelRGB(x, y);
      // Without an alpha channel every pixel is opaque (255).
      d[x] = qRgba(p.r, p.g, p.b, a != nullptr ? a[x] : 255);
    }
  }
  return image;
}

TPlatformBitmap PlatformBitmapOf(QImage& image) {
  int bits = 0;
  switch (image.format()) {
    case QImage::Format_Mono: bits = 1; break;
    case QImage::Format_BGR888: bits = 24; break;
    case QImage::Format_RGB32: bits = 32; break;
    default: return {};
  }
  // TPlatformBitmap has no stride field, and the wrap at 662 recomputes it with RowStride, so
  // images with any other row length are refused.
  if (image.isNull() || image.bytesPerLine() != static_cast<qsizetype>(RowStride(image.width(), bits))) return {};
  return TPlatformBitmap{image.bits(), image.width(), image.height(), bits};
}

QImage WrapAsQImage(const TPlatformBitmap& bitmap) {
  if (bitmap.IsEmpty()) return {};
  QImage::Format format;
  switch (bitmap.BitCount) {
    case 1: format = QImage::Format_Mono; break;
    case 24: format = QImage::Format_BGR888; break;
    case 32: format = QImage::Format_RGB32; break;
    default: return {};
  }
  QImage image(bitmap.Bits, bitmap.Width, bitmap.Height,
               static_cast<qsizetype>(RowStride(bitmap.Width, bitmap.BitCount)), format);
  if (bitmap.BitCount == 1) image.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
  return image;
}

}  // namespace quill
