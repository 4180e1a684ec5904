// Enhanced metafiles: 32-bit records of (type, size in bytes, fields), the
// first a header with the picture's bounds in device units, its frame in
// hundredths of a millimetre and the reference device's size in pixels and
// millimetres. The frame is what is fitted to the bitmap.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "imageformats/metafile.h"
#include "imageformats/metafileplayer.h"
#include "platform/gui/syscolors.h"

namespace quill {

namespace {

// One record's bytes; every field read is checked against them.
struct TRecord {
  // The record starts with its type and its size; fields are reached by byte offset from the
  // start.
  const uint8_t* data;
  size_t size;
  // Written as bytes <= size − offset, so that offset + bytes cannot overflow. Example: size 20
  // takes Has(8, 12) and refuses Has(8, 13).
  bool Has(size_t offset, size_t bytes) const { return offset <= size && bytes <= size - offset; }
  int32_t I(size_t offset) const { return static_cast<int32_t>(Le32(data + offset)); }
  uint32_t U(size_t offset) const { return Le32(data + offset); }
  float F(size_t offset) const {
    float f;
    std::memcpy(&f, data + offset, 4);
    return f;
  }
  // Only the low three bytes count as the colour. The top byte is dropped.
  TColor Color(size_t offset) const { return Le32(data + offset) & 0xFFFFFF; }
  TMfPoint Point(size_t offset) const { return {double(I(offset)), double(I(offset + 4))}; }
};

// `count` points at `offset`, 32-bit pairs or (small) 16-bit pairs; false
// when they do not fit in the record.
bool ReadPoints(const TRecord& r, size_t offset, uint64_t count, bool small, std::vector<TMfPoint>& points) {
  const size_t each = small ? 4 : 8;
  // Dividing avoids overflowing count × each. Example: size 44, offset 28 and 8-byte points allow
  // at most 2 points.
  if (offset > r.size || count > (r.size - offset) / each) return false;
  points.resize(static_cast<size_t>(count));
  for (size_t i = 0; i < points.size(); ++i) {
    const uint8_t* p = r.data + offset + i * each;
    // 16-bit pairs are sign-extended, so negative coordinates survive.
    points[i] = small ? TMfPoint{double(static_cast<int16_t>(Le16(p))), double(static_cast<int16_t>(Le16(p + 2)))}
                      : TMfPoint{double(static_cast<int32_t>(Le32(p))), double(static_cast<int32_t>(Le32(p + 4)))};
  }
  return true;
}

// A packed bitmap from the information header and the pixels a record
// holds at two places, behind a file header that says where the pixels
// start; empty when either lies outside the record.
bool RecordDib(const TRecord& r, uint32_t offBmi, uint32_t cbBmi, uint32_t offBits, uint32_t cbBits,
               TPxBitmap& image) {
  // At least 12 bytes of information header, and both blocks within the record. The header's
  // height field at offset 8 is read later.
  if (cbBmi < 12 || !r.Has(offBmi, cbBmi) || !r.Has(offBits, cbBits)) return false;
  // A 14-byte file header is put in front, so DecodeDib receives a complete file: "BM", then the
  // total size at bytes 2–5 and the pixel offset at bytes 10–13, both little-endian.
  std::vector<uint8_t> file(14 + static_cast<size_t>(cbBmi) + cbBits);
  file[0] = 'B', file[1] = 'M';
  const uint32_t total = static_cast<uint32_t>(file.size()), pixels = 14 + cbBmi;
  for (int i = 0; i < 4; ++i) {
    file[2 + i] = static_cast<uint8_t>(total >> (8 * i));
    file[10 + i] = static_cast<uint8_t>(pixels >> (8 * i));
  }
  std::memcpy(file.data() + 14, r.data + offBmi, cbBmi);
  if (cbBits) std::memcpy(file.data() + pixels, r.data + offBits, cbBits);
  return DecodeDib(file, image);
}

// Turns each record into calls on the shared TMfPlayer, which keeps the drawing state (objects,
// transforms, path, clip) from one record to the next.
class TEmfPlayer {
 public:
  explicit TEmfPlayer(TMfPlayer& player) : p_(player) {}
  void Play(uint32_t type, const TRecord& r);

 private:
  void Poly(uint32_t type, const TRecord& r);
  void PolyPoly(uint32_t type, const TRecord& r);
  void Text(uint32_t type, const TRecord& r);
  void Blit(uint32_t type, const TRecord& r);

  TMfPlayer& p_;
};

void TEmfPlayer::Poly(uint32_t type, const TRecord& r) {
  if (!r.Has(24, 4)) return;
  // Types 85–89 are the 16-bit forms. type − 83 maps them onto the 32-bit cases: for example 87
  // becomes 4, a polyline.
  const bool small = type >= 85;
  std::vector<TMfPoint> points;
  if (!ReadPoints(r, 28, r.U(24), small, points)) return;
  switch (small ? type - 83 : type) {
    case 2: p_.PolyBezier(points, false); break;
    case 3: p_.Polygon(points); break;
    case 4: p_.Polyline(points, false); break;
    case 5: p_.PolyBezier(points, true); break;
    case 6: p_.Polyline(points, true); break;
    default: break;
  }
}

void TEmfPlayer::PolyPoly(uint32_t type, const TRecord& r) {
  if (!r.Has(24, 8)) return;
  const uint64_t polys = r.U(24), total = r.U(28);
  // Has(24, 8) above guarantees that the record has at least 32 bytes, so this subtraction cannot
  // wrap.
  if (polys > (r.size - 32) / 4) return;
  std::vector<uint32_t> counts(static_cast<size_t>(polys));
  uint64_t sum = 0;
  for (size_t i = 0; i < counts.size(); ++i) sum += counts[i] = r.U(32 + 4 * i);
  // The per-polygon counts must add up to the stated total. Otherwise the record is dropped and
  // nothing is drawn.
  if (sum != total) return;
  std::vector<TMfPoint> points;
  // The points follow the count table. Types 90 and 91 use 16-bit pairs.
  if (!ReadPoints(r, 32 + 4 * counts.size(), total, type >= 90, points)) return;
  if (type == 8 || type == 91)
    p_.PolyPolygon(points, counts);
  else
    p_.PolyPolyline(points, counts);
}

void TEmfPlayer::Text(uint32_t type, const TRecord& r) {
  if (!r.Has(36, 40)) return;
  const TMfPoint reference = r.Point(36);
  const uint64_t chars = r.U(44);
  const uint32_t offString = r.U(48), options = r.U(52), offDx = r.U(72);
  const bool wide = type == 84;
  // A record with no characters, or with a string reaching past the record, draws nothing.
  if (chars == 0 || !r.Has(offString, static_cast<size_t>(chars * (wide ? 2 : 1)))) return;
  std::u16string text(static_cast<size_t>(chars), u'\0');
  for (size_t i = 0; i < text.size(); ++i)
    text[i] = wide ? static_cast<char16_t>(Le16(r.data + offString + 2 * i))
                   : static_cast<char16_t>(r.data[offString + i]);
  // Advances: one per character, or pairs of (x, y) with ETO_PDY.
  std::vector<int32_t> dx;
  const size_t step = (options & 0x2000) ? 8 : 4;
  // The advances are used only when they all fit. Otherwise dx stays empty. With ETO_PDY only the
  // x value of each pair is taken.
  if (offDx != 0 && r.Has(offDx, static_cast<size_t>(chars * step)))
    for (size_t i = 0; i < chars; ++i) dx.push_back(r.I(offDx + i * step));
  double rect[4];
  // When either of bits 1 and 2 of the options is set, the record's rectangle at offset 56 is
  // passed along. Otherwise null is passed.
  const bool hasRect = (options & 6) != 0;
  if (hasRect)
    for (int i = 0; i < 4; ++i) rect[i] = r.I(56 + 4 * i);
  p_.TextOut(reference, std::move(text), dx, options, hasRect ? rect : nullptr);
}

void TEmfPlayer::Blit(uint32_t type, const TRecord& r) {
  double dstX, dstY, dstW, dstH;
  int srcX, srcY, srcW, srcH;
  uint32_t offBmi, cbBmi, offBits, cbBits, rop;
  bool bottomUpSource = false;
  if (type == 76 || type == 77) {  // BITBLT, STRETCHBLT
    if (!r.Has(8, type == 77 ? 100 : 92)) return;
    dstX = r.I(24), dstY = r.I(28), dstW = r.I(32), dstH = r.I(36);
    rop = r.U(40);
    srcX = r.I(44), srcY = r.I(48);
    offBmi = r.U(84), cbBmi = r.U(88), offBits = r.U(92), cbBits = r.U(96);
    // BITBLT has no source size, so it copies a source the size of the destination.
    srcW = type == 77 ? r.I(100) : static_cast<int>(dstW);
    srcH = type == 77 ? r.I(104) : static_cast<int>(dstH);
    if (cbBmi == 0) {
      // No source: the brush, black or white fills the rectangle.
      if (rop == 0x00F00021) p_.FillRectangle(dstX, dstY, dstX + dstW, dstY + dstH);
      else if (rop == 0x00000042) p_.FillRectangle(dstX, dstY, dstX + dstW, dstY + dstH, clBlack);
      else if (rop == 0x00FF0062) p_.FillRectangle(dstX, dstY, dstX + dstW, dstY + dstH, clWhite);
      return;
    }
  } else {  // STRETCHDIBITS, SETDIBITSTODEVICE
    if (!r.Has(8, 72)) return;
    dstX = r.I(24), dstY = r.I(28);
    srcX = r.I(32), srcY = r.I(36), srcW = r.I(40), srcH = r.I(44);
    offBmi = r.U(48), cbBmi = r.U(52), offBits = r.U(56), cbBits = r.U(60);
    if (type == 81) {
      if (!r.Has(8, 72)) return;
      dstW = r.I(72), dstH = r.I(76);
    } else {
      dstW = srcW, dstH = srcH;
    }
    // The DIB records count srcY from the bottom of a bottom-up source, which is corrected below.
    bottomUpSource = true;
  }
  TPxBitmap image;
  if (!RecordDib(r, offBmi, cbBmi, offBits, cbBits, image)) return;
  // These two count the source's rows from the bottom of a bottom-up image.
  int64_t top = srcY;
  // Only for an information header of at least 40 bytes with a positive height. Example: height
  // 100, srcY 10, srcH 20 gives top row 70.
  if (bottomUpSource && static_cast<int32_t>(Le32(r.data + offBmi + 8)) > 0 && Le32(r.data + offBmi) >= 40)
    top = int64_t{image.Height()} - srcY - srcH;
  // The canvas keeps only the part on the image; far-off corners are cut
  // to what an int holds.
  auto side = [](int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, -(int64_t{1} << 30), int64_t{1} << 30)); };
  const TRect source{side(srcX), side(top), side(int64_t{srcX} + srcW), side(top + srcH)};
  p_.StretchBitmap(image, source, dstX, dstY, dstW, dstH);
}

void TEmfPlayer::Play(uint32_t type, const TRecord& r) {
  switch (type) {
    case 2: case 3: case 4: case 5: case 6: case 85: case 86: case 87: case 88: case 89: Poly(type, r); break;
    case 7: case 8: case 90: case 91: PolyPoly(type, r); break;
    case 56: case 92:  // POLYDRAW
      // The point types follow the points, one byte each, and must fit in the record as well.
      if (r.Has(24, 4)) {
        std::vector<TMfPoint> points;
        const uint64_t count = r.U(24);
        if (!ReadPoints(r, 28, count, type == 92, points)) break;
        const size_t typesAt = 28 + points.size() * (type == 92 ? 4 : 8);
        if (!r.Has(typesAt, points.size())) break;
        p_.PolyDraw(points, std::span<const uint8_t>(r.data + typesAt, points.size()));
      }
      break;
    case 9: if (r.Has(8, 8)) p_.SetWindowExt(r.I(8), r.I(12)); break;
    case 10: if (r.Has(8, 8)) p_.SetWindowOrg(r.I(8), r.I(12)); break;
    case 11: if (r.Has(8, 8)) p_.SetViewportExt(r.I(8), r.I(12)); break;
    case 12: if (r.Has(8, 8)) p_.SetViewportOrg(r.I(8), r.I(12)); break;
    case 31: if (r.Has(8, 16)) p_.ScaleViewportExt(r.I(8), r.I(12), r.I(16), r.I(20)); break;
    case 32: if (r.Has(8, 16)) p_.ScaleWindowExt(r.I(8), r.I(12), r.I(16), r.I(20)); break;
    case 17: if (r.Has(8, 4)) p_.SetMapMode(static_cast<int>(r.U(8))); break;
    case 18: if (r.Has(8, 4)) p_.SetBkMode(r.U(8)); break;
    case 19: if (r.Has(8, 4)) p_.SetPolyFillMode(r.U(8)); break;
    case 21: if (r.Has(8, 4)) p_.SetStretchBltMode(r.U(8)); break;
    case 22: if (r.Has(8, 4)) p_.SetTextAlign(r.U(8)); break;
    case 24: if (r.Has(8, 4)) p_.SetTextColor(r.Color(8)); break;
    case 25: if (r.Has(8, 4)) p_.SetBkColor(r.Color(8)); break;
    case 57: if (r.Has(8, 4)) p_.SetArcDirection(r.U(8)); break;
    case 27: if (r.Has(8, 8)) p_.MoveTo(r.Point(8)); break;
    case 54: if (r.Has(8, 8)) p_.LineTo(r.Point(8)); break;
    case 29: if (r.Has(8, 16)) p_.ExcludeClipRect(r.I(8), r.I(12), r.I(16), r.I(20)); break;
    case 30: if (r.Has(8, 16)) p_.IntersectClipRect(r.I(8), r.I(12), r.I(16), r.I(20)); break;
    case 33: p_.SaveDC(); break;
    case 34: if (r.Has(8, 4)) p_.RestoreDC(r.I(8)); break;
    case 35: case 36:
      if (r.Has(8, type == 36 ? 28 : 24)) {
        const TMfXform x{r.F(8), r.F(12), r.F(16), r.F(20), r.F(24), r.F(28)};
        // Type 35 passes mode 4. Type 36 carries its own mode at offset 32.
        p_.ModifyWorldTransform(x, type == 36 ? r.U(32) : 4);
      }
      break;
    case 37: if (r.Has(8, 4)) p_.SelectObject(r.U(8)); break;
    case 40: if (r.Has(8, 4)) p_.DeleteObject(r.U(8)); break;
    case 38:  // CREATEPEN
      if (r.Has(8, 20)) {
        TMfObject o;
        o.Kind = TMfObject::okPen;
        o.Pen.Style = r.U(12);
        o.Pen.Width = r.I(16);
        o.Pen.Color = r.Color(24);
        // A pen of width 1 or less is drawn one pixel wide.
        o.Pen.Cosmetic = o.Pen.Width <= 1;
        p_.SetObject(r.U(8), o);
      }
      break;
    case 95:  // EXTCREATEPEN
      if (r.Has(8, 40)) {
        TMfObject o;
        o.Kind = TMfObject::okPen;
        o.Pen.Style = r.U(28);
        o.Pen.Width = r.U(32);
        o.Pen.Color = r.Color(40);
        // Cosmetic pens are one pixel wide whatever the transform.
        o.Pen.Cosmetic = (o.Pen.Style & 0xF0000) == 0 || o.Pen.Width <= 1;
        if (r.U(36) == 1) o.Pen.Style = (o.Pen.Style & ~0xFu) | 5;  // a hollow brush draws nothing
        p_.SetObject(r.U(8), o);
      }
      break;
    case 39:  // CREATEBRUSHINDIRECT
      if (r.Has(8, 16)) {
        TMfObject o;
        o.Kind = TMfObject::okBrush;
        o.Brush.Style = r.U(12);
        o.Brush.Color = r.Color(16);
        o.Brush.Hatch = r.U(20);
        p_.SetObject(r.U(8), o);
      }
      break;
    case 93: case 94:  // pattern brushes paint the mean colour of their picture
      if (r.Has(8, 24)) {
        TMfObject o;
        o.Kind = TMfObject::okBrush;
        // Mid grey when the pattern cannot be decoded.
        o.Brush.Color = RGBColor(128, 128, 128);
        TPxBitmap pattern;
        if (RecordDib(r, r.U(16), r.U(20), r.U(24), r.U(28), pattern)) o.Brush.Color = MeanColor(pattern);
        p_.SetObject(r.U(8), o);
      }
      break;
    case 82:  // EXTCREATEFONTINDIRECTW
      if (r.Has(8, 96)) {
        TMfObject o;
        o.Kind = TMfObject::okFont;
        TPxLogFont& f = o.Font;
        f.Height = r.I(12);
        f.Width = r.I(16);
        f.Escapement = r.I(20);
        f.Orientation = r.I(24);
        f.Weight = r.I(28);
        TakeFontBytes(r.data + 32, f);
        std::string face;
        // At most 31 UTF-16 units of the face name. Characters above 255 become '?'.
        for (size_t i = 0; i < 31; ++i) {
          const uint16_t c = Le16(r.data + 40 + 2 * i);
          if (c == 0) break;
          face.push_back(c < 256 ? static_cast<char>(c) : '?');
        }
        f.SetFace(face);
        p_.SetObject(r.U(8), o);
      }
      break;
    case 49:  // CREATEPALETTE
      if (r.Has(8, 4)) p_.SetObject(r.U(8), TMfObject::Other());
      break;
    case 41:  // ANGLEARC
      if (r.Has(8, 20)) p_.AngleArc(r.Point(8), r.U(16), r.F(20), r.F(24));
      break;
    case 42: if (r.Has(8, 16)) p_.Ellipse(r.I(8), r.I(12), r.I(16), r.I(20)); break;
    case 43: if (r.Has(8, 16)) p_.Rectangle(r.I(8), r.I(12), r.I(16), r.I(20)); break;
    case 44: if (r.Has(8, 24)) p_.RoundRect(r.I(8), r.I(12), r.I(16), r.I(20), r.I(24), r.I(28)); break;
    case 45: case 46: case 47: case 55:
      if (r.Has(8, 32)) {
        const TMfArcKind kind = type == 45 ? akArc : type == 46 ? akChord : type == 47 ? akPie : akArcTo;
        p_.Arc(r.I(8), r.I(12), r.I(16), r.I(20), r.Point(24), r.Point(32), kind);
      }
      break;
    case 59: p_.BeginPath(); break;
    case 60: p_.EndPath(); break;
    case 61: p_.CloseFigure(); break;
    case 62: p_.FillPath(); break;
    case 63: p_.StrokeAndFillPath(); break;
    case 64: p_.StrokePath(); break;
    case 67: if (r.Has(8, 4)) p_.SelectClipPath(r.U(8)); break;
    case 68: p_.AbortPath(); break;
    case 75:  // EXTSELECTCLIPRGN: size, mode, region header, rectangles
      if (r.Has(8, 8)) {
        const uint32_t mode = r.U(12);
        std::vector<int32_t> rects;
        if (r.U(8) >= 32 && r.Has(16, 32)) {
          const uint64_t count = r.U(24);
          // The rectangles come as four int32 values each, after the 32-byte region header. They
          // are read only when they all fit. Otherwise an empty list is passed with the mode.
          if (count <= (r.size - 48) / 16)
            for (size_t i = 0; i < 4 * count; ++i) rects.push_back(r.I(48 + 4 * i));
        }
        p_.SelectClipRegion(rects, mode);
      }
      break;
    case 76: case 77: case 80: case 81: Blit(type, r); break;
    case 83: case 84: Text(type, r); break;
    default: break;  // comments (EMF+ among them) and unknown records: skipped
  }
}

}  // namespace

bool ReadEmf(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params) {
  std::vector<uint8_t> storage;
  const std::span<const uint8_t> file = stream.AllBytes(storage);
  // 88 bytes is the smallest header whose fields are read below.
  if (file.size() < 88) return false;
  const TRecord header{file.data(), file.size()};
  const uint32_t headerSize = header.U(4);
  // Record type 1, the signature at offset 40, and a header size from 88 bytes up to the file's
  // length.
  if (header.U(0) != 1 || header.U(40) != 0x464D4520u || headerSize < 88 || headerSize > file.size()) return false;
  const double boundsL = header.I(8), boundsT = header.I(12), boundsR = header.I(16), boundsB = header.I(20);
  const double frameL = header.I(24), frameT = header.I(28), frameR = header.I(32), frameB = header.I(36);
  const double devW = header.I(72), devH = header.I(76), mmW = header.I(80), mmH = header.I(84);
  // Device units per millimetre of the reference device (96 dpi when the
  // header does not say).
  const double perMmX = devW > 0 && mmW > 0 ? devW / mmW : 96 / 25.4;
  const double perMmY = devH > 0 && mmH > 0 ? devH / mmH : 96 / 25.4;

  // The picture's place in device units: its frame, or its bounds when the
  // frame is empty.
  double left = frameL / 100 * perMmX, top = frameT / 100 * perMmY;
  double right = frameR / 100 * perMmX, bottom = frameB / 100 * perMmY;
  // The frame is in hundredths of a millimetre. With 3.78 units per mm, frameR 5080 gives about
  // 192 units. Bounds are inclusive, hence the +1.
  if (right <= left || bottom <= top) left = boundsL, top = boundsT, right = boundsR + 1, bottom = boundsB + 1;
  if (!(right > left) || !(bottom > top)) return false;
  // The natural size is the frame's physical size at kMetafileDpi: 192 / 3.78 / 25.4 is 2 inches.
  const double naturalW = (right - left) / perMmX / 25.4 * kMetafileDpi;
  const double naturalH = (bottom - top) / perMmY / 25.4 * kMetafileDpi;
  int width = 0, height = 0;
  FitMetafileSize(naturalW, naturalH, width, height);
  if (!AllocateImage(bitmap, width, height, pxpf24RGB)) return false;
  bitmap.Fill(ColorToRGB(params.BackgroundColor));

  TMetafileCanvas canvas(bitmap);
  TMfXform frame;
  // Maps left to 0 and right to width, and likewise top to 0 and bottom to height.
  frame.M11 = width / (right - left);
  frame.M22 = height / (bottom - top);
  frame.Dx = -left * frame.M11;
  frame.Dy = -top * frame.M22;
  TMfPlayer player(canvas, frame, perMmX);
  TEmfPlayer emf(player);
  // A record cut short by the end of the file ends the playing, and so does
  // the end of the budget.
  TMfPlayBudget budget(file.size());
  // Records start after the header's stated size. Each record takes one step of a budget sized by
  // the file's length, and playing stops when Next refuses.
  for (size_t at = headerSize; at + 8 <= file.size() && budget.Next();) {
    const uint32_t type = Le32(file.data() + at), size = Le32(file.data() + at + 4);
    // A record shorter than its own type and size fields, a record running past the file, or a
    // record of type 14 ends the playing. Whatever was drawn so far still counts as success.
    if (size < 8 || size > file.size() - at || type == 14) break;
    emf.Play(type, TRecord{file.data() + at, size});
    at += size;
  }

  params.ImageCount = 1;
  params.DpiX = params.DpiY = kMetafileDpi;
  return true;
}

}  // namespace quill
