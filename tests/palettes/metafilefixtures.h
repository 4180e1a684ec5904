/*
 * Builds Windows metafiles and enhanced metafiles in memory, byte by byte, for the tests of the
 * metafile player. Put16, Put32 and PutF append little-endian values to a byte vector, and Dib24
 * makes a packed bitmap for the stretch records. Each writer method appends one record to the
 * writer's private buffer and returns the writer, so calls chain. File() then wraps that buffer in
 * a header computed from its size (and, for EMF, the record count) and adds an end record, so it
 * belongs after the last record. Being const, File can be called more than once.
 */
#pragma once
// Windows and enhanced metafiles written record by record, for the tests of
// the metafile player: each writer appends records and returns the file.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace quill::fixtures {

using MetaBytes = std::vector<uint8_t>;

// Low byte first; Put32 splits into two such halves, so 0x11223344 becomes 44 33 22 11.
inline void Put16(MetaBytes& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
inline void Put32(MetaBytes& b, uint32_t v) {
  Put16(b, static_cast<uint16_t>(v));
  Put16(b, static_cast<uint16_t>(v >> 16));
}
// Copies the float's bit pattern into an integer so Put32 can write it unchanged.
inline void PutF(MetaBytes& b, float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  Put32(b, v);
}

// Red lands in the low byte: ColorRef(1, 2, 3) is 0x030201.
inline uint32_t ColorRef(uint8_t r, uint8_t g, uint8_t b) { return r | (g << 8) | (b << 16); }

// A packed 24-bit bitmap (information header and bottom-up rows) of
// width × height pixels given top row first as 0xRRGGBB.
inline MetaBytes Dib24(int width, int height, const std::vector<uint32_t>& rgbTopDown) {
  MetaBytes b;
  // A 40-byte information header: its own size, width, positive height (rows bottom-up), one
  // plane, 24 bits, then six zero fields, with no colour table after it.
  Put32(b, 40);
  Put32(b, static_cast<uint32_t>(width));
  Put32(b, static_cast<uint32_t>(height));
  Put16(b, 1);
  Put16(b, 24);
  for (int i = 0; i < 6; ++i) Put32(b, 0);
  // Rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, rounded to 16.
  const int stride = (width * 3 + 3) & ~3;
  // The last upright row is stored first, as a positive height requires.
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const uint32_t c = rgbTopDown[static_cast<size_t>(y * width + x)];
      // The low byte of 0xRRGGBB is blue, so each pixel goes out blue, green, red.
      b.push_back(static_cast<uint8_t>(c));
      b.push_back(static_cast<uint8_t>(c >> 8));
      b.push_back(static_cast<uint8_t>(c >> 16));
    }
    for (int k = width * 3; k < stride; ++k) b.push_back(0);
  }
  return b;
}

// --- Windows metafiles ----------------------------------------------------------

class WmfWriter {
 public:
  // Parameters in file order (the format stores most of them in reverse).
  WmfWriter& Record(uint16_t function, std::initializer_list<int> words, const MetaBytes& tail = {}) {
    // The size counts 16-bit words: 3 for the 32-bit size and the function, plus the parameters,
    // plus the tail rounded up, so a 5-byte tail counts 3 words and gets one zero pad byte.
    const size_t tailWords = (tail.size() + 1) / 2;
    Put32(records_, static_cast<uint32_t>(3 + words.size() + tailWords));
    Put16(records_, function);
    // Each parameter is cut to 16 bits; negative values keep their two's-complement low word.
    for (int w : words) Put16(records_, static_cast<uint16_t>(w));
    records_.insert(records_.end(), tail.begin(), tail.end());
    if (tail.size() & 1) records_.push_back(0);
    ++count_;
    return *this;
  }
  // The y comes before the x here and in the other point records, the order the record stores them
  // in.
  WmfWriter& WindowOrg(int x, int y) { return Record(0x020B, {y, x}); }
  WmfWriter& WindowExt(int x, int y) { return Record(0x020C, {y, x}); }
  WmfWriter& MoveTo(int x, int y) { return Record(0x0214, {y, x}); }
  WmfWriter& LineTo(int x, int y) { return Record(0x0213, {y, x}); }
  // Edges go bottom, right, top, left, the reverse of the argument list.
  WmfWriter& Rectangle(int l, int t, int r, int b) { return Record(0x041B, {b, r, t, l}); }
  WmfWriter& Ellipse(int l, int t, int r, int b) { return Record(0x0418, {b, r, t, l}); }
  // Style, then the width as a point whose y is 0, then the colour as its low and high 16-bit
  // words: 0x030201 becomes 0x0201 and 0x0003.
  WmfWriter& Pen(int style, int width, uint32_t color) {
    return Record(0x02FA, {style, width, 0, int(color & 0xFFFF), int(color >> 16)});
  }
  WmfWriter& Brush(int style, uint32_t color, int hatch = 0) {
    return Record(0x02FC, {style, int(color & 0xFFFF), int(color >> 16), hatch});
  }
  // After height, three zero words and the weight, 8 zero bytes fill the byte fields before the
  // face name, which ends with a NUL.
  WmfWriter& Font(int height, int weight, const std::string& face) {
    MetaBytes tail(8, 0);
    tail.insert(tail.end(), face.begin(), face.end());
    tail.push_back(0);
    return Record(0x02FB, {height, 0, 0, 0, weight}, tail);
  }
  WmfWriter& Select(int index) { return Record(0x012D, {index}); }
  WmfWriter& Delete(int index) { return Record(0x01F0, {index}); }
  WmfWriter& TextColor(uint32_t color) { return Record(0x0209, {int(color & 0xFFFF), int(color >> 16)}); }
  WmfWriter& BkMode(int mode) { return Record(0x0102, {mode}); }
  WmfWriter& TextAlign(int align) { return Record(0x012E, {align}); }
  WmfWriter& TextOut(int x, int y, const std::string& text) {
    MetaBytes tail(text.begin(), text.end());
    // Padding the text to an even length puts the y and x that follow on a word boundary.
    if (tail.size() & 1) tail.push_back(0);
    Put16(tail, static_cast<uint16_t>(y));
    Put16(tail, static_cast<uint16_t>(x));
    return Record(0x0521, {int(text.size())}, tail);
  }
  WmfWriter& StretchDib(int x, int y, int w, int h, int srcW, int srcH, const MetaBytes& dib) {
    // The first two words are the raster operation 0x00CC0020 of EmfWriter::StretchDibits, low
    // word first; then usage 0, source height and width, source origin 0,0, destination height,
    // width, y and x.
    return Record(0x0F43, {0x0020, 0x00CC, 0, srcH, srcW, 0, 0, h, w, y, x}, dib);
  }
  WmfWriter& SaveDC() { return Record(0x001E, {}); }
  WmfWriter& RestoreDC(int n) { return Record(0x0127, {n}); }
  WmfWriter& IntersectClip(int l, int t, int r, int b) { return Record(0x0416, {b, r, t, l}); }

  // The whole file; with `inch` > 0, behind a placeable header of those
  // bounds and units per inch.
  MetaBytes File(int objects, int inch = 0, int left = 0, int top = 0, int right = 0, int bottom = 0) const {
    MetaBytes b;
    if (inch > 0) {
      // The placeable key; the handle word after it is 0.
      Put32(b, 0x9AC6CDD7u);
      Put16(b, 0);
      for (int v : {left, top, right, bottom}) Put16(b, static_cast<uint16_t>(v));
      Put16(b, static_cast<uint16_t>(inch));
      Put32(b, 0);
      uint16_t sum = 0;
      // The checksum is the XOR of the first ten 16-bit words (20 bytes), those written above.
      for (size_t i = 0; i < 20; i += 2) sum ^= static_cast<uint16_t>(b[i] | (b[i + 1] << 8));
      Put16(b, sum);
    }
    // Total length in words: the 9-word header, the records (always an even number of bytes, since
    // Record pads), and the 3-word end record.
    const size_t words = 9 + records_.size() / 2 + 3;
    Put16(b, 1);
    Put16(b, 9);
    Put16(b, 0x0300);
    Put32(b, static_cast<uint32_t>(words));
    Put16(b, static_cast<uint16_t>(objects));
    Put32(b, 0);
    Put16(b, 0);
    b.insert(b.end(), records_.begin(), records_.end());
    // The end record: 3 words, function 0.
    Put32(b, 3);
    Put16(b, 0);  // end of file
    return b;
  }

 private:
  MetaBytes records_;
  int count_ = 0;
};

// --- enhanced metafiles -----------------------------------------------------------

class EmfWriter {
 public:
  EmfWriter& Record(uint32_t type, const MetaBytes& body = {}) {
    Put32(records_, type);
    // The size field counts the 8 header bytes plus the body rounded up to 4: a 5-byte body gives
    // 16.
    Put32(records_, static_cast<uint32_t>(8 + ((body.size() + 3) & ~size_t{3})));
    records_.insert(records_.end(), body.begin(), body.end());
    while (records_.size() % 4) records_.push_back(0);
    ++count_;
    return *this;
  }
  static MetaBytes Ints(std::initializer_list<int32_t> values) {
    MetaBytes b;
    for (int32_t v : values) Put32(b, static_cast<uint32_t>(v));
    return b;
  }
  EmfWriter& MapMode(int mode) { return Record(17, Ints({mode})); }
  EmfWriter& WindowExt(int x, int y) { return Record(9, Ints({x, y})); }
  EmfWriter& WindowOrg(int x, int y) { return Record(10, Ints({x, y})); }
  EmfWriter& ViewportExt(int x, int y) { return Record(11, Ints({x, y})); }
  EmfWriter& ViewportOrg(int x, int y) { return Record(12, Ints({x, y})); }
  EmfWriter& MoveTo(int x, int y) { return Record(27, Ints({x, y})); }
  EmfWriter& LineTo(int x, int y) { return Record(54, Ints({x, y})); }
  EmfWriter& Rectangle(int l, int t, int r, int b) { return Record(43, Ints({l, t, r, b})); }
  EmfWriter& Ellipse(int l, int t, int r, int b) { return Record(42, Ints({l, t, r, b})); }
  // The first value is the handle slot the pen is created in; the width is a point whose y is 0.
  EmfWriter& Pen(int index, int style, int width, uint32_t color) {
    return Record(38, Ints({index, style, width, 0, int(color)}));
  }
  EmfWriter& Brush(int index, int style, uint32_t color, int hatch = 0) {
    return Record(39, Ints({index, style, int(color), hatch}));
  }
  // Index, height, then zero width, escapement and orientation before the weight; the 8 zero bytes
  // fill the byte fields before the face name.
  EmfWriter& Font(int index, int height, int weight, const std::string& face) {
    MetaBytes b = Ints({index, height, 0, 0, 0, weight});
    for (int i = 0; i < 8; ++i) b.push_back(0);
    // The face takes exactly 32 UTF-16 units, zero-filled when shorter and cut when longer.
    for (size_t i = 0; i < 32; ++i) Put16(b, i < face.size() ? static_cast<uint16_t>(face[i]) : 0);
    return Record(82, b);
  }
  EmfWriter& Select(uint32_t index) { return Record(37, Ints({int32_t(index)})); }
  EmfWriter& TextColor(uint32_t color) { return Record(24, Ints({int(color)})); }
  EmfWriter& BkMode(int mode) { return Record(18, Ints({mode})); }
  EmfWriter& TextOut(int x, int y, const std::u16string& text) {
    // bounds, graphics mode, scales, then the text record: reference,
    // count, string offset, options, rectangle, advances offset.
    MetaBytes b = Ints({0, 0, -1, -1, 1});
    PutF(b, 0);
    PutF(b, 0);
    // The string starts 76 bytes into the record: 8 header bytes plus 68 body bytes (five ints,
    // two floats, ten ints).
    const uint32_t offString = 8 + 68;
    // Reference point, character count, string offset, zero options, an empty rectangle and a zero
    // advances offset, so no advance array follows.
    for (int32_t v : {x, y, int(text.size()), int(offString), 0, 0, 0, 0, 0, 0}) Put32(b, static_cast<uint32_t>(v));
    for (char16_t c : text) Put16(b, static_cast<uint16_t>(c));
    return Record(84, b);
  }
  EmfWriter& StretchDibits(int x, int y, int w, int h, int srcW, int srcH, const MetaBytes& dib) {
    // The bitmap header follows the 8-byte record header and 18 ints (80 bytes); the pixels follow
    // the 40-byte header directly, since Dib24 writes no colour table.
    const uint32_t offBmi = 80, cbBmi = 40, offBits = offBmi + cbBmi;
    MetaBytes b = Ints({0, 0, -1, -1, x, y, 0, 0, srcW, srcH, int(offBmi), int(cbBmi), int(offBits),
                        int(dib.size() - 40), 0, 0x00CC0020, w, h});
    b.insert(b.end(), dib.begin(), dib.end());
    return Record(81, b);
  }
  EmfWriter& Comment(const MetaBytes& data) {
    MetaBytes b = Ints({int(data.size())});
    b.insert(b.end(), data.begin(), data.end());
    return Record(70, b);
  }

  // The file: a header with the frame in hundredths of a millimetre and a
  // reference device of 10 pixels per millimetre, the records, the end.
  MetaBytes File(int frameRight, int frameBottom, int handles = 8) const {
    // Record type 1 of 88 bytes; bounds in device pixels are the frame divided by 10 (a 5000
    // frame, 50 mm, gives 500 pixels at 10 per mm); the bytes field stays 0 until patched below;
    // the record count adds the header and the end record.
    MetaBytes b = Ints({1, 88, 0, 0, frameRight / 10, frameBottom / 10, 0, 0, frameRight, frameBottom, 0x464D4520,
                        0x10000, 0, count_ + 2});
    Put16(b, static_cast<uint16_t>(handles));
    Put16(b, 0);
    // No description and no palette; a device of 2540 × 2540 pixels over 254 × 254 mm, which gives
    // the 10 pixels per millimetre.
    for (int32_t v : {0, 0, 0, 2540, 2540, 254, 254}) Put32(b, static_cast<uint32_t>(v));
    b.insert(b.end(), records_.begin(), records_.end());
    // The end record: type 14, 20 bytes, no palette entries, its own size last.
    for (int32_t v : {14, 20, 0, 0, 20}) Put32(b, static_cast<uint32_t>(v));
    const uint32_t total = static_cast<uint32_t>(b.size());
    // The total file size goes into the header's bytes field at offset 48 (the thirteenth int).
    std::memcpy(b.data() + 48, &total, 4);
    return b;
  }

 private:
  MetaBytes records_;
  int count_ = 0;
};

}  // namespace quill::fixtures
