// The content test's probes. Each reads what it needs with positional reads
// (or restores the position with a guard), so the stream is left as found.
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "imageformats/decoding.h"
#include "imageformats/cameraraw.h"
#include "imageformats/probes.h"

namespace quill {

namespace {

// The first bytes read as text up to the first zero byte equal `text`.
bool TextUpToZeroIs(TPxReadStream& s, std::string_view text) {
  // Head gives at most text.size()+1 bytes, so a shorter stream fails. For "JFIF", five bytes must
  // read 'J','F','I','F',0.
  std::vector<uint8_t> head = s.Head(text.size() + 1);
  if (head.size() < text.size() + 1) return false;
  return std::memcmp(head.data(), text.data(), text.size()) == 0 && head[text.size()] == 0;
}

// Positional read at `at`. A short read, such as a stream ending before the signature, gives
// false, and the position is untouched.
bool StartsWith(TPxReadStream& s, std::string_view bytes, int64_t at = 0) {
  std::vector<uint8_t> buf(bytes.size());
  return s.ReadAt(at, buf.data(), buf.size()) == buf.size() && std::memcmp(buf.data(), bytes.data(), bytes.size()) == 0;
}

// One entry of a TIFF directory.
struct TiffEntry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  // For type 3 only the first 16 bits of the 4-byte value field are taken; every other type takes
  // all 32 bits.
  uint32_t value;  // the first value of a SHORT or LONG entry held in place
};

// ok stays false unless the whole directory was read. Find returns the first entry with the tag,
// or nullptr when there is none.
struct TiffDirectory {
  bool ok = false;
  std::vector<TiffEntry> entries;
  const TiffEntry* Find(uint16_t tag) const {
    for (const TiffEntry& e : entries)
      if (e.tag == tag) return &e;
    return nullptr;
  }
};

// Reads the first directory of a TIFF-style stream: "II" or "MM", then a
// first-directory offset within the stream (for "MM" also a ninth byte other
// than 186), then a directory that lies wholly inside the stream.
TiffDirectory ReadFirstTiffDirectory(TPxReadStream& s, bool littleOnly) {
  TiffDirectory dir;
  uint8_t head[9];
  // Byte order is at bytes 0–1 and the directory offset at 4–7. Byte 8 is the extra test for "MM".
  if (s.Size() <= 8 || s.ReadAt(0, head, 9) < 8) return dir;
  bool little;
  if (head[0] == 'I' && head[1] == 'I')
    little = true;
  else if (!littleOnly && head[0] == 'M' && head[1] == 'M')
    little = false;
  else
    return dir;
  const uint32_t offset = little ? Le32(head + 4) : Be32(head + 4);
  if (offset >= static_cast<uint64_t>(s.Size())) return dir;
  if (!little && head[8] == 186) return dir;
  uint8_t countBytes[2];
  if (s.ReadAt(offset, countBytes, 2) != 2) return dir;
  const uint16_t count = little ? Le16(countBytes) : Be16(countBytes);
  // Up to 65535 entries of 12 bytes each. The whole table must be readable, or the directory is
  // rejected.
  std::vector<uint8_t> raw(static_cast<size_t>(count) * 12);
  if (s.ReadAt(offset + 2, raw.data(), raw.size()) != raw.size()) return dir;
  for (uint16_t i = 0; i < count; ++i) {
    const uint8_t* p = raw.data() + 12 * i;
    TiffEntry e{};
    e.tag = little ? Le16(p) : Be16(p);
    e.type = little ? Le16(p + 2) : Be16(p + 2);
    e.count = little ? Le32(p + 4) : Be32(p + 4);
    if (e.type == 3)
      e.value = little ? Le16(p + 8) : Be16(p + 8);
    else
      e.value = little ? Le32(p + 8) : Be32(p + 8);
    dir.entries.push_back(e);
  }
  dir.ok = true;
  return dir;
}

bool IsTiffCameraRaw(const TiffDirectory& dir) {
  // Three routes lead to raw. The first is a dng entry of type 1 with four values. The second is a
  // photometric SHORT holding one of two values. The third is tags 330 and 37398 together with
  // width and height both under 200; for example, 160 by 120 counts as raw.
  if (const TiffEntry* dng = dir.Find(50706); dng && dng->type == 1 && dng->count == 4) return true;
  if (const TiffEntry* photometric = dir.Find(262);
      photometric && photometric->type == 3 && photometric->count == 1 &&
      (photometric->value == 32803 || photometric->value == 34892))
    return true;
  const TiffEntry* width = dir.Find(256);
  const TiffEntry* height = dir.Find(257);
  return dir.Find(330) && dir.Find(37398) && width && height && width->value < 200 && height->value < 200;
}

}  // namespace

bool ProbeJfifText(TPxReadStream& s) { return s.Size() > 12 && TextUpToZeroIs(s, "JFIF"); }

bool ProbeGif(TPxReadStream& s) { return s.Size() > 13 && StartsWith(s, "GIF"); }

bool ProbePcxText(TPxReadStream& s) {
  // Both tests are needed: "PCX" alone would not match a "PCX2\0" head, because byte 3 there is
  // '2', not 0.
  return (s.Size() > 12 && TextUpToZeroIs(s, "PCX2")) || (s.Size() > 4 && TextUpToZeroIs(s, "PCX"));
}

bool ProbeBmp(TPxReadStream& s) { return s.Size() > 14 && StartsWith(s, "BM"); }

bool ProbePcxHeader(TPxReadStream& s) {
  uint8_t head[2];
  // Only a plausibility test: the stream is longer than 128 bytes, the first byte is 10 and the
  // second at most 5.
  return s.Size() > 128 && s.ReadAt(0, head, 2) == 2 && head[0] == 10 && head[1] <= 5;
}

bool ProbeTiffText(TPxReadStream& s) { return s.Size() > 12 && TextUpToZeroIs(s, "TIFF"); }

bool ProbeHdPhoto(TPxReadStream& s) {
  // Only little-endian files are accepted, and all five tags must be present.
  const TiffDirectory dir = ReadFirstTiffDirectory(s, true);
  if (!dir.ok) return false;
  for (uint16_t tag : {48256, 48257, 48129, 48320, 48321})
    if (!dir.Find(tag)) return false;
  return true;
}

bool ProbeTiffAny(TPxReadStream& s) {
  const TiffDirectory dir = ReadFirstTiffDirectory(s, false);
  return dir.ok && dir.Find(256) && dir.Find(257);
}

bool ProbeTiff(TPxReadStream& s) {
  const TiffDirectory dir = ReadFirstTiffDirectory(s, false);
  // This is the same test as ProbeTiffAny, except that directories recognised as camera raw are
  // refused.
  return dir.ok && dir.Find(256) && dir.Find(257) && !IsTiffCameraRaw(dir);
}

bool ProbePng(TPxReadStream& s) { return s.Size() > 8 && StartsWith(s, "\x89PNG\r\n\x1a\n"); }

// No size test is needed: a stream too short for offset 128 makes the read come up short and
// StartsWith fails.
bool ProbeDicom(TPxReadStream& s) { return StartsWith(s, "DICM", 128); }

namespace {
// The header is three 16-bit words: zero, then kind, then a nonzero count. Each 16-byte entry
// needs byte 3 zero, a nonzero word at 8, and a word at 12 no smaller than the end of that entry.
// For the first entry, at 6, that word must be at least 22.
bool ProbeIconDirectory(TPxReadStream& s, uint16_t kind) {
  uint8_t head[6];
  if (s.Size() < 23 || s.ReadAt(0, head, 6) != 6) return false;
  if (Le16(head) != 0 || Le16(head + 2) != kind || Le16(head + 4) == 0) return false;
  const int count = Le16(head + 4);
  for (int i = 0; i < count; ++i) {
    uint8_t entry[16];
    const int64_t at = 6 + 16 * static_cast<int64_t>(i);
    if (s.ReadAt(at, entry, 16) != 16) return false;
    if (entry[3] != 0 || Le32(entry + 8) == 0 || Le32(entry + 12) < at + 16) return false;
  }
  return true;
}
}  // namespace

bool ProbeIcon(TPxReadStream& s) { return ProbeIconDirectory(s, 1); }
bool ProbeCursor(TPxReadStream& s) { return ProbeIconDirectory(s, 2); }

bool ProbeTarga(TPxReadStream& s) {
  uint8_t h[18];
  // The header has no signature, so the test is a set of plausible field values. The type is one
  // of six, the map type is 0 or 1, the depth is a known size, and the 16-bit words at 12 and 14
  // are nonzero.
  if (s.ReadAt(0, h, 18) != 18) return false;
  const uint8_t type = h[2], mapType = h[1], depth = h[16];
  const bool typeOk = type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
  const bool depthOk = depth == 1 || depth == 4 || depth == 8 || depth == 16 || depth == 24 || depth == 32;
  return typeOk && mapType <= 1 && depthOk && Le16(h + 12) != 0 && Le16(h + 14) != 0;
}

bool ProbePnm(TPxReadStream& s) {
  // Tokens are runs of letters and digits; any other byte separates them and
  // "#" starts a comment running to the end of the line. Only the first three
  // tokens matter, so a short head of the stream is enough.
  const std::vector<uint8_t> head = s.Head(4096);
  std::vector<std::string> tokens;
  std::string token;
  bool comment = false;
  // The loop runs one step past the data with c = -1, so a token that ends the head is still
  // pushed. For "P6\n# note\n640 480" the tokens are P6, 640 and 480. Because '#' is not
  // alphanumeric, "P6#x" ends the token P6 and then opens a comment.
  for (size_t i = 0; i <= head.size() && tokens.size() < 3; ++i) {
    const int c = i < head.size() ? head[i] : -1;
    if (comment) {
      if (c == '\n' || c == '\r') comment = false;
      continue;
    }
    if (c >= 0 && c < 128 && std::isalnum(c)) {
      token.push_back(static_cast<char>(c));
      continue;
    }
    if (!token.empty()) tokens.push_back(std::move(token)), token.clear();
    if (c == '#') comment = true;
  }
  if (tokens.size() < 3) return false;
  if (tokens[0].size() != 2 || tokens[0][0] != 'P' || tokens[0][1] < '1' || tokens[0][1] > '6') return false;
  for (int i = 1; i <= 2; ++i) {
    const std::string& t = tokens[i];
    // At most nine digits keeps stoi inside int, since 999999999 is below 2^31. Zero is refused;
    // leading zeros as in "007" pass.
    if (t.empty() || t.size() > 9) return false;
    for (char c : t)
      if (c < '0' || c > '9') return false;
    if (std::stoi(t) <= 0) return false;
  }
  return true;
}

bool ProbeJp2(TPxReadStream& s) {
  uint8_t h[12];
  // A fixed 12-byte opening, compared as three big-endian words.
  return s.ReadAt(0, h, 12) == 12 && Be32(h) == 12 && Be32(h + 4) == 0x6A502020 && Be32(h + 8) == 0x0D0A870A;
}

bool ProbeJ2k(TPxReadStream& s) {
  uint8_t h[4];
  return s.ReadAt(0, h, 4) == 4 && Be16(h) == 0xFF4F && Be16(h + 2) == 0xFF51;
}

bool ProbeAvi(TPxReadStream& s) { return StartsWith(s, "RIFF") && StartsWith(s, "AVI ", 8); }

bool ProbeDcx(TPxReadStream& s) {
  uint8_t word[4];
  // After the magic word comes a table of up to 1024 offsets, ended by a zero. Each nonzero offset
  // must point inside the stream, and a table that runs off the end fails. 1024 valid offsets with
  // no zero also pass.
  if (s.ReadAt(0, word, 4) != 4 || Le32(word) != 987654321u) return false;
  for (int i = 0; i < 1024; ++i) {
    if (s.ReadAt(4 + 4 * i, word, 4) != 4) return false;
    const uint32_t offset = Le32(word);
    if (offset == 0) break;
    if (offset >= static_cast<uint64_t>(s.Size())) return false;
  }
  return true;
}

bool ProbeWmf(TPxReadStream& s) {
  uint8_t word[4];
  if (s.ReadAt(0, word, 4) != 4) return false;
  // The header is read at offset 22 when the first word matches the constant, and at offset 0
  // otherwise.
  const int64_t at = Le32(word) == 0x9AC6CDD7u ? 22 : 0;
  uint8_t h[18];
  return s.ReadAt(at, h, 18) == 18 && Le16(h) == 1 && Le16(h + 2) == 9 && Le16(h + 16) == 0;
}

bool ProbeEmf(TPxReadStream& s) {
  uint8_t h[44];
  return s.ReadAt(0, h, 44) == 44 && Le32(h) == 1 && Le32(h + 40) == 0x464D4520u;
}

bool ProbePsd(TPxReadStream& s) {
  uint8_t h[26];
  if (s.ReadAt(0, h, 26) != 26 || std::memcmp(h, "8BPS", 4) != 0) return false;
  const uint16_t version = Be16(h + 4), channels = Be16(h + 12), depth = Be16(h + 22), mode = Be16(h + 24);
  return version == 1 && channels >= 1 && channels <= 24 && depth >= 1 && depth <= 16 && mode < 10;
}

bool ProbeVectorObjects(TPxReadStream& s) {
  uint8_t h[4];
  return s.ReadAt(0, h, 4) == 4 && std::memcmp(h, "PXV", 3) == 0 && h[3] >= '0' && h[3] <= '9';
}

namespace {

// The brand family of an ISO base media file: its first box must be "ftyp"
// of a sane size, and its major brand, or failing that its compatible
// brands, name the kind. The general image brands ("mif1", "msf1") alone
// count as HEIF.
enum class IsoBrand { None, Heif, Avif };

IsoBrand ReadIsoBrand(TPxReadStream& s) {
  uint8_t box[256];
  if (s.ReadAt(0, box, 16) != 16 || std::memcmp(box + 4, "ftyp", 4) != 0) return IsoBrand::None;
  const uint32_t size = Be32(box);
  // The box size must be 16 to 256 and a multiple of 4, and the whole box must be readable. It is
  // then read again from 0 at that size.
  if (size < 16 || size > sizeof box || size % 4 != 0 || s.ReadAt(0, box, size) != size) return IsoBrand::None;
  const auto kind = [](const uint8_t* brand) {
    for (const char* b : {"avif", "avis"})
      if (std::memcmp(brand, b, 4) == 0) return IsoBrand::Avif;
    for (const char* b : {"heic", "heix", "heim", "heis", "hevc", "hevx", "hevm", "hevs"})
      if (std::memcmp(brand, b, 4) == 0) return IsoBrand::Heif;
    return IsoBrand::None;
  };
  // The major brand decides first. Otherwise the compatible brands, from byte 16 after the minor
  // version, are scanned in order, and the first AVIF or HEIF brand wins. A "mif1" or "msf1" brand
  // anywhere gives HEIF only as a fallback. For example, major "mif1" with compatible "avif" gives
  // Avif.
  if (const IsoBrand major = kind(box + 8); major != IsoBrand::None) return major;
  bool general = std::memcmp(box + 8, "mif1", 4) == 0 || std::memcmp(box + 8, "msf1", 4) == 0;
  for (uint32_t at = 16; at + 4 <= size; at += 4) {
    if (const IsoBrand compatible = kind(box + at); compatible != IsoBrand::None) return compatible;
    if (std::memcmp(box + at, "mif1", 4) == 0 || std::memcmp(box + at, "msf1", 4) == 0) general = true;
  }
  return general ? IsoBrand::Heif : IsoBrand::None;
}

}  // namespace

bool ProbeHeic(TPxReadStream& s) { return ReadIsoBrand(s) == IsoBrand::Heif; }

bool ProbeAvif(TPxReadStream& s) { return ReadIsoBrand(s) == IsoBrand::Avif; }

bool ProbeWebp(TPxReadStream& s) { return s.Size() >= 20 && StartsWith(s, "RIFF") && StartsWith(s, "WEBP", 8); }

bool ProbeJxl(TPxReadStream& s) {
  // The string_view has an explicit length of 12 because the signature contains zero bytes; built
  // from a plain literal it would stop at the first zero.
  return StartsWith(s, "\xFF\x0A") || StartsWith(s, std::string_view("\0\0\0\x0CJXL \r\n\x87\n", 12));
}

bool ProbeJpeg(TPxReadStream& s) {
  const std::vector<uint8_t> head = s.Head(152);
  // Looks for FF D8 FF starting at any offset from 0 to 149. A shorter head scans only as far as
  // three bytes still fit.
  for (size_t i = 0; i + 2 < head.size() && i <= 149; ++i)
    if (head[i] == 0xFF && head[i + 1] == 0xD8 && head[i + 2] == 0xFF) return true;
  return false;
}

bool ProbeCameraRaw(TPxReadStream& s) {
  // The guard puts the position back, because IdentifyCameraRaw reads the stream in its own way.
  TPxStreamPositionGuard guard(s);
  return IdentifyCameraRaw(s);
}

}  // namespace quill
