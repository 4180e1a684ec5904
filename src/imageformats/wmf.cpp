// Windows metafiles: 16-bit records of (size in words, function, parameters
// in reverse order), optionally behind a 22-byte placeable header that gives
// the picture's bounds and units per inch.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/win1252.h"
#include "imageformats/metafile.h"
#include "imageformats/metafileplayer.h"
#include "platform/gui/syscolors.h"

namespace quill {

namespace {

// The first four bytes of a file that has a placeable header, read little-endian.
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;

// The parameters of one record: 16-bit words, read only within the record.
struct TWords {
  // This points to the record's parameters, just after its 32-bit size and 16-bit function.
  const uint8_t* data;
  size_t count;  // words
  bool Has(size_t n) const { return count >= n; }
  // Reads word i as a signed coordinate; no bound is checked here, so callers test Has first.
  int16_t S(size_t i) const { return static_cast<int16_t>(Le16(data + 2 * i)); }
  uint16_t U(size_t i) const { return Le16(data + 2 * i); }
  // Reads two words from word i, low word first, which is how raster operations are stored.
  uint32_t U32(size_t i) const { return Le32(data + 2 * i); }
  // Reads a colour over two words, dropping the top byte.
  TColor Color(size_t i) const { return Le32(data + 2 * i) & 0xFFFFFF; }
  // Gives the rest of the record from word fromWord as bytes, or an empty span past its end.
  std::span<const uint8_t> Bytes(size_t fromWord) const {
    return fromWord >= count ? std::span<const uint8_t>{} : std::span<const uint8_t>(data + 2 * fromWord, 2 * (count - fromWord));
  }
};

// Maps each byte through Windows-1252, giving one character per byte.
std::u16string AnsiText(std::span<const uint8_t> bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  for (uint8_t b : bytes) text.push_back(static_cast<char16_t>(Win1252ToUnicode(b)));
  return text;
}

// `count` points (x, y words) from word `at`.
std::vector<TMfPoint> Points(const TWords& w, size_t at, size_t count) {
  // Each point takes two words, x first; callers check that the record holds 2 * count words from
  // at.
  std::vector<TMfPoint> points(count);
  for (size_t i = 0; i < count; ++i) points[i] = {double(w.S(at + 2 * i)), double(w.S(at + 2 * i + 1))};
  return points;
}

// The logical window a metafile without a placeable header draws in: its
// first window origin and extent records.
struct TWindow {
  // The window origin and extent in logical units; w and h may be negative, which is why the later
  // sizing takes their absolute values.
  double x = 0, y = 0, w = 0, h = 0;
};

class TWmfPlayer {
 public:
  // objectLimit is the object count from the file's header, and it bounds the slots that created
  // objects may take.
  TWmfPlayer(TMfPlayer& player, uint32_t objectLimit) : p_(player), objectLimit_(objectLimit) {}

  void Play(const TWords& w, uint16_t function, size_t recordWords);

 private:
  // A created object goes into the slot FreeSlot gives; when FreeSlot gives a negative value, the
  // object is dropped.
  void Create(const TMfObject& object) {
    const int64_t slot = p_.FreeSlot(objectLimit_);
    if (slot >= 0) p_.SetObject(static_cast<uint32_t>(slot), object);
  }
  void Bitmap(const TWords& w, uint16_t function, size_t recordWords);

  TMfPlayer& p_;
  uint32_t objectLimit_;
};

// Parameters are stored last first, so coordinates are read from the end (for a window origin, y
// is word 0 and x is word 1). Each case checks Has before reading and skips a record too short for
// its function. Pen, brush and font records that are too short still take a slot, as Other, so the
// indices of later objects stay the same.
void TWmfPlayer::Play(const TWords& w, uint16_t function, size_t recordWords) {
  switch (function) {
    case 0x0201: if (w.Has(2)) p_.SetBkColor(w.Color(0)); break;
    case 0x0102: if (w.Has(1)) p_.SetBkMode(w.U(0)); break;
    case 0x0103:
      // The picture is always fitted to the bitmap, so the device-unit modes
      // count as free scaling.
      if (w.Has(1)) p_.SetMapMode(w.U(0) == MM_TEXT ? int{MM_ANISOTROPIC} : int{w.U(0)});
      break;
    case 0x0106: if (w.Has(1)) p_.SetPolyFillMode(w.U(0)); break;
    case 0x0107: if (w.Has(1)) p_.SetStretchBltMode(w.U(0)); break;
    case 0x0209: if (w.Has(2)) p_.SetTextColor(w.Color(0)); break;
    case 0x020B: if (w.Has(2)) p_.SetWindowOrg(w.S(1), w.S(0)); break;
    case 0x020C: if (w.Has(2)) p_.SetWindowExt(w.S(1), w.S(0)); break;
    case 0x020F: if (w.Has(2)) p_.OffsetWindowOrg(w.S(1), w.S(0)); break;
    case 0x0410: if (w.Has(4)) p_.ScaleWindowExt(w.S(3), w.S(2), w.S(1), w.S(0)); break;
    // The viewport is the bitmap; the file's own viewport records are left out.
    case 0x020D: case 0x020E: case 0x0211: case 0x0412: break;
    case 0x0213: if (w.Has(2)) p_.LineTo({double(w.S(1)), double(w.S(0))}); break;
    case 0x0214: if (w.Has(2)) p_.MoveTo({double(w.S(1)), double(w.S(0))}); break;
    case 0x0415: if (w.Has(4)) p_.ExcludeClipRect(w.S(3), w.S(2), w.S(1), w.S(0)); break;
    case 0x0416: if (w.Has(4)) p_.IntersectClipRect(w.S(3), w.S(2), w.S(1), w.S(0)); break;
    case 0x0817: case 0x081A: case 0x0830:
      if (w.Has(8)) {
        const TMfArcKind kind = function == 0x0817 ? akArc : function == 0x081A ? akPie : akChord;
        p_.Arc(w.S(7), w.S(6), w.S(5), w.S(4), {double(w.S(3)), double(w.S(2))}, {double(w.S(1)), double(w.S(0))},
               kind);
      }
      break;
    case 0x0418: if (w.Has(4)) p_.Ellipse(w.S(3), w.S(2), w.S(1), w.S(0)); break;
    case 0x041B: if (w.Has(4)) p_.Rectangle(w.S(3), w.S(2), w.S(1), w.S(0)); break;
    case 0x061C: if (w.Has(6)) p_.RoundRect(w.S(5), w.S(4), w.S(3), w.S(2), w.S(1), w.S(0)); break;
    // Only three raster operations draw: 0x00F00021 fills with the current brush, and 0x00000042
    // and 0x00FF0062 fill with black and white. Any other operation is skipped. Width and height
    // are added to the origin to give the far corner.
    case 0x061D:  // PATBLT
      if (w.Has(6)) {
        const uint32_t rop = w.U32(0);
        const double x = w.S(5), y = w.S(4), width = w.S(3), height = w.S(2);
        if (rop == 0x00F00021) p_.FillRectangle(x, y, x + width, y + height);
        else if (rop == 0x00000042) p_.FillRectangle(x, y, x + width, y + height, clBlack);
        else if (rop == 0x00FF0062) p_.FillRectangle(x, y, x + width, y + height, clWhite);
      }
      break;
    case 0x001E: p_.SaveDC(); break;
    case 0x0127: if (w.Has(1)) p_.RestoreDC(w.S(0)); break;
    case 0x0521:  // TEXTOUT: length, string, y, x
      if (w.Has(1)) {
        // Text of odd length is padded to a whole word: 5 bytes take 3 words, so y and x follow at
        // words 4 and 5.
        const size_t length = w.U(0), words = (length + 1) / 2;
        if (!w.Has(1 + words + 2)) break;
        const std::span<const uint8_t> bytes(w.data + 2, length);
        p_.TextOut({double(w.S(1 + words + 1)), double(w.S(1 + words))}, AnsiText(bytes), {}, 0, nullptr);
      }
      break;
    case 0x0A32:  // EXTTEXTOUT: y, x, length, options, [rectangle], string, [dx]
      if (w.Has(4)) {
        const size_t length = w.U(2);
        const uint16_t options = w.U(3);
        size_t at = 4;
        double rect[4];
        // Option bits 2 and 4 mean a rectangle of four words follows the options, so the string
        // starts at word 8 instead of 4.
        const bool hasRect = (options & 6) != 0;
        if (hasRect) {
          if (!w.Has(8)) break;
          for (int i = 0; i < 4; ++i) rect[i] = w.S(4 + i);
          at = 8;
        }
        const size_t words = (length + 1) / 2;
        if (!w.Has(at + words)) break;
        const std::span<const uint8_t> bytes(w.data + 2 * at, length);
        std::vector<int32_t> dx;
        // Character spacing is read only when the record holds one word per character after the
        // string; otherwise dx stays empty.
        if (w.Has(at + words + length))
          for (size_t i = 0; i < length; ++i) dx.push_back(w.S(at + words + i));
        p_.TextOut({double(w.S(1)), double(w.S(0))}, AnsiText(bytes), dx, options, hasRect ? rect : nullptr);
      }
      break;
    case 0x0324: case 0x0325:
      if (w.Has(1)) {
        // The point count is checked against the record before any point is read; 0x0324 draws a
        // filled polygon and 0x0325 a polyline.
        const size_t count = w.U(0);
        if (!w.Has(1 + 2 * count)) break;
        const std::vector<TMfPoint> points = Points(w, 1, count);
        if (function == 0x0324)
          p_.Polygon(points);
        else
          p_.Polyline(points, false);
      }
      break;
    case 0x0538:  // POLYPOLYGON: count, counts, points
      if (w.Has(1)) {
        const size_t polygons = w.U(0);
        if (!w.Has(1 + polygons)) break;
        std::vector<uint32_t> counts(polygons);
        size_t total = 0;
        // Each polygon's count is stored as it is added to total; the points of every polygon are
        // then checked against the record as one run.
        for (size_t i = 0; i < polygons; ++i) total += counts[i] = w.U(1 + i);
        if (!w.Has(1 + polygons + 2 * total)) break;
        p_.PolyPolygon(Points(w, 1 + polygons, total), counts);
      }
      break;
    case 0x012D: if (w.Has(1)) p_.SelectObject(w.U(0)); break;
    case 0x01F0: if (w.Has(1)) p_.DeleteObject(w.U(0)); break;
    case 0x012E: if (w.Has(1)) p_.SetTextAlign(w.U(0)); break;
    case 0x02FA:  // CREATEPENINDIRECT: style, width (x, y), colour
      if (w.Has(5)) {
        TMfObject o;
        o.Kind = TMfObject::okPen;
        o.Pen.Style = w.U(0);
        o.Pen.Width = w.S(1);
        o.Pen.Color = w.Color(3);
        // A pen width of 1 or less is made cosmetic.
        o.Pen.Cosmetic = o.Pen.Width <= 1;
        Create(o);
      } else {
        Create(TMfObject::Other());
      }
      break;
    case 0x02FC:  // CREATEBRUSHINDIRECT: style, colour, hatch
      if (w.Has(4)) {
        TMfObject o;
        o.Kind = TMfObject::okBrush;
        o.Brush.Style = w.U(0);
        o.Brush.Color = w.Color(1);
        o.Brush.Hatch = w.U(3);
        Create(o);
      } else {
        Create(TMfObject::Other());
      }
      break;
    case 0x02FB:  // CREATEFONTINDIRECT
      if (w.Has(9)) {
        TMfObject o;
        o.Kind = TMfObject::okFont;
        TPxLogFont& f = o.Font;
        f.Height = w.S(0);
        f.Width = w.S(1);
        f.Escapement = w.S(2);
        f.Orientation = w.S(3);
        f.Weight = w.S(4);
        // The bytes from word 5 go to TakeFontBytes, and the face name starts at word 9.
        TakeFontBytes(w.data + 10, f);
        const std::span<const uint8_t> face = w.Bytes(9);
        // The face name is cut to kFaceSize - 1 bytes and passed as a C string, so it also ends at
        // its first zero byte.
        const size_t n = std::min<size_t>(face.size(), TPxLogFont::kFaceSize - 1);
        f.SetFace(std::string(reinterpret_cast<const char*>(face.data()), n).c_str());
        Create(o);
      } else {
        Create(TMfObject::Other());
      }
      break;
    // Palettes, pattern brushes and regions take a slot each. A pattern
    // brush paints the mean colour of its picture (grey when it has none
    // that can be read); the rest does not draw.
    case 0x01F9: case 0x0142: {
      TMfObject o;
      o.Kind = TMfObject::okBrush;
      o.Brush.Color = RGBColor(128, 128, 128);
      TPxBitmap pattern;
      // Only 0x0142 has its picture decoded, from word 2 on; 0x01F9, or a picture DecodeDib cannot
      // read, keeps the grey.
      if (function == 0x0142 && DecodeDib(w.Bytes(2), pattern)) o.Brush.Color = MeanColor(pattern);
      Create(o);
      break;
    }
    case 0x00F7: case 0x06FF: Create(TMfObject::Other()); break;
    case 0x0940: case 0x0B41: case 0x0F43: Bitmap(w, function, recordWords); break;
    default: break;  // unknown or not drawn: skipped
  }
}

// DIBBITBLT, DIBSTRETCHBLT and STRETCHDIB.
void TWmfPlayer::Bitmap(const TWords& w, uint16_t function, size_t recordWords) {
  // The block transfers without a bitmap paint with the brush.
  const bool withoutBitmap = function != 0x0F43 && recordWords == static_cast<size_t>((function >> 8) + 3);
  // A record of these functions without a bitmap is exactly its function's high byte plus 3 words
  // long; for DIBBITBLT that is 9 + 3 = 12 words. STRETCHDIB (0x0F43) is always taken as carrying
  // a bitmap.
  if (withoutBitmap) {
    const size_t at = function == 0x0940 ? 3 : 5;  // rop, reserved, [source size,] source origin
    if (!w.Has(at + 4)) return;
    const double h = w.S(at), wd = w.S(at + 1), y = w.S(at + 2), x = w.S(at + 3);
    // Only 0x00F00021 fills, with the brush; other operations without a bitmap draw nothing.
    if (w.U32(0) == 0x00F00021) p_.FillRectangle(x, y, x + wd, y + h);
    return;
  }
  size_t at = 2;  // after the raster operation
  if (function == 0x0F43) ++at;  // colour usage
  double srcW, srcH, srcX, srcY, dstW, dstH, dstX, dstY;
  if (function == 0x0940) {
    if (!w.Has(at + 6)) return;
    // DIBBITBLT stores no destination size, so the source size serves for both.
    srcY = w.S(at), srcX = w.S(at + 1), dstH = srcH = w.S(at + 2), dstW = srcW = w.S(at + 3);
    dstY = w.S(at + 4), dstX = w.S(at + 5);
    at += 6;
  } else {
    if (!w.Has(at + 8)) return;
    srcH = w.S(at), srcW = w.S(at + 1), srcY = w.S(at + 2), srcX = w.S(at + 3);
    dstH = w.S(at + 4), dstW = w.S(at + 5), dstY = w.S(at + 6), dstX = w.S(at + 7);
    at += 8;
  }
  // The DIB takes up the rest of the record after the coordinates.
  const std::span<const uint8_t> dib = w.Bytes(at);
  TPxBitmap image;
  if (!DecodeDib(dib, image)) return;
  // StretchDIB counts the source's rows from the bottom of a bottom-up image.
  if (function == 0x0F43 && dib.size() >= 12 && Le32(dib.data()) >= 40 && static_cast<int32_t>(Le32(dib.data() + 8)) > 0)
    srcY = image.Height() - srcY - srcH;
  // srcY has already been flipped where needed: a height of 100, srcY 10 and srcH 20 give 100 - 10
  // - 20 = 70. The rectangle's edges are truncated to whole pixels.
  const TRect source{static_cast<int>(srcX), static_cast<int>(srcY), static_cast<int>(srcX + srcW),
                     static_cast<int>(srcY + srcH)};
  p_.StretchBitmap(image, source, dstX, dstY, dstW, dstH);
}

}  // namespace

// Reads the whole file and takes the bounds and units per inch from the placeable header when
// there is one. It then checks the standard header, finds the window, and sizes and fills the
// bitmap. Finally it plays each record through TWmfPlayer into a TMfPlayer whose window maps onto
// the whole bitmap.
bool ReadWmf(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params) {
  std::vector<uint8_t> storage;
  const std::span<const uint8_t> file = stream.AllBytes(storage);
  // 18 bytes is the standard header's nine words.
  if (file.size() < 18) return false;
  size_t at = 0;
  bool placeable = false;
  TWindow window;
  double inch = 0;
  if (Le32(file.data()) == kPlaceableKey) {
    // The 22-byte placeable header must be followed by a complete standard header.
    if (file.size() < 22 + 18) return false;
    placeable = true;
    const int16_t left = static_cast<int16_t>(Le16(file.data() + 6)), top = static_cast<int16_t>(Le16(file.data() + 8));
    const int16_t right = static_cast<int16_t>(Le16(file.data() + 10));
    const int16_t bottom = static_cast<int16_t>(Le16(file.data() + 12));
    inch = Le16(file.data() + 14);
    // A units-per-inch value of zero is taken as 1440.
    if (inch == 0) inch = 1440;
    window = {double(left), double(top), double(right - left), double(bottom - top)};
    at = 22;
  }
  const uint8_t* header = file.data() + at;
  const uint16_t headerWords = Le16(header + 2);
  // The type word must be 1 or 2 and the header at least nine words long; the header's size in
  // words is how far the first record lies past it.
  if ((Le16(header) != 1 && Le16(header) != 2) || headerWords < 9) return false;
  // The 16-bit value at byte 10 of the header is used as the number of object slots.
  const uint32_t objectLimit = Le16(header + 10);
  at += 2 * static_cast<size_t>(headerWords);
  if (at > file.size()) return false;

  // Without bounds, the first window origin and extent records give them.
  if (!placeable) {
    bool haveExt = false;
    // This scan reads records without drawing. Each record starts with its size in words (32 bits)
    // and its function. The scan stops at a record under 3 words, one running past the file's end,
    // or one with function 0.
    for (size_t r = at; r + 6 <= file.size();) {
      const uint64_t words = Le32(file.data() + r);
      const uint16_t function = Le16(file.data() + r + 4);
      if (words < 3 || words * 2 > file.size() - r || function == 0) break;
      if (words >= 5 && function == 0x020B) {
        window.y = static_cast<int16_t>(Le16(file.data() + r + 6));
        window.x = static_cast<int16_t>(Le16(file.data() + r + 8));
      } else if (words >= 5 && function == 0x020C) {
        window.h = static_cast<int16_t>(Le16(file.data() + r + 6));
        window.w = static_cast<int16_t>(Le16(file.data() + r + 8));
        haveExt = true;
        // The first extent ends the scan, so an origin record after it is never taken.
        break;
      }
      r += static_cast<size_t>(words) * 2;
    }
    if (!haveExt) return false;
  }
  if (window.w == 0 || window.h == 0) return false;
  // The picture's size at 300 dots per inch; a metafile without bounds
  // counts its window in pixels.
  const double naturalW = placeable ? std::abs(window.w) * kMetafileDpi / inch : std::abs(window.w);
  const double naturalH = placeable ? std::abs(window.h) * kMetafileDpi / inch : std::abs(window.h);
  int width = 0, height = 0;
  FitMetafileSize(naturalW, naturalH, width, height);
  if (!AllocateImage(bitmap, width, height, pxpf24RGB)) return false;
  bitmap.Fill(ColorToRGB(params.BackgroundColor));

  TMetafileCanvas canvas(bitmap);
  // This is millimetres to pixels at the fitted size: if the width stays at its natural size, it
  // is 300 / 25.4, about 11.8. The max keeps a natural width under 1 from making the divisor
  // smaller.
  const double unitsPerMm = kMetafileDpi / 25.4 * width / std::max(naturalW, 1.0);
  TMfPlayer player(canvas, TMfXform{}, unitsPerMm);
  // The window is set to the file's bounds and the viewport to the whole bitmap; TWmfPlayer skips
  // the file's viewport records, so only window records change this mapping afterwards.
  player.SetMapMode(MM_ANISOTROPIC);
  player.SetWindowOrg(window.x, window.y);
  player.SetWindowExt(window.w, window.h);
  player.SetViewportOrg(0, 0);
  player.SetViewportExt(width, height);
  TWmfPlayer wmf(player, objectLimit);
  // A record cut short by the end of the file ends the playing, and so does
  // the end of the budget.
  TMfPlayBudget budget(file.size());
  while (at + 6 <= file.size() && budget.Next()) {
    const uint64_t words = Le32(file.data() + at);
    const uint16_t function = Le16(file.data() + at + 4);
    // Records are checked as in the bounds scan; the words passed on leave out the 3 words of size
    // and function.
    if (function == 0 || words < 3 || words * 2 > file.size() - at) break;
    wmf.Play(TWords{file.data() + at + 6, static_cast<size_t>(words - 3)}, function, static_cast<size_t>(words));
    at += static_cast<size_t>(words) * 2;
  }

  params.ImageCount = 1;
  params.DpiX = params.DpiY = kMetafileDpi;
  return true;
}

}  // namespace quill
