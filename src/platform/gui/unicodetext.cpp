/*
 * Converts between UTF-8 and UTF-16 without failing, and reports byte offsets of grapheme, word
 * and ideographic line boundaries. Utf8SequenceLength is the only decoder of raw bytes, and the
 * validity checks, ValidUtf8, Utf8Prefix and IsSpaceAt step through bytes with it. The boundary
 * functions decode the text into a QString and let QTextBoundaryFinder walk its UTF-16 positions.
 * Each position becomes a byte offset by adding Utf8Length for every code unit passed, with a
 * cursor that only moves forward.
 */
#include "platform/gui/unicodetext.h"

#include <QString>
#include <QTextBoundaryFinder>
#include <algorithm>

#include "common/win1252.h"

namespace quill {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// The UTF-8 length of the code unit at `i` of `text`: a surrogate pair
// counts two bytes for each of its halves.
size_t Utf8Length(const QString& text, qsizetype i) {
  const char16_t unit = text.at(i).unicode();
  if (unit < 0x80) return 1;
  if (unit < 0x800) return 2;
  // Surrogates lie above 0x800, so this test must come before the 3-byte default; two halves give
  // the 4 bytes of one supplementary code point.
  if (QChar::isSurrogate(unit)) return 2;
  return 3;
}

// Whether code point `c` belongs to a script written without spaces
// between words.
bool IsIdeographic(char32_t c) {
  switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Bopomofo: return true;
    default: return false;
  }
}

// The code point that ends just before UTF-16 position `i` of `text`, and
// the one that starts there.
char32_t CodePointBefore(const QString& text, qsizetype i) {
  // Needs i of at least 1; a low surrogate without a high one before it comes back as a lone unit.
  if (i >= 2 && text.at(i - 1).isLowSurrogate() && text.at(i - 2).isHighSurrogate())
    return QChar::surrogateToUcs4(text.at(i - 2), text.at(i - 1));
  return text.at(i - 1).unicode();
}

char32_t CodePointAt(const QString& text, qsizetype i) {
  if (i + 1 < text.size() && text.at(i).isHighSurrogate() && text.at(i + 1).isLowSurrogate())
    return QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
  return text.at(i).unicode();
}

}  // namespace

size_t Utf8SequenceLength(std::string_view text, size_t at) {
  if (at >= text.size()) return 0;
  const auto b0 = static_cast<unsigned char>(text[at]);
  if (b0 < 0x80) return 1;
  size_t length = 0;
  char32_t code = 0, least = 0;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2, code = b0 & 0x1F, least = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3, code = b0 & 0x0F, least = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4, code = b0 & 0x07, least = 0x10000;
  } else {
    // Stray continuation bytes 0x80 to 0xBF, and lead bytes 0xF8 and above, start no sequence.
    return 0;
  }
  if (text.size() - at < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    const auto b = static_cast<unsigned char>(text[at + k]);
    if (!IsContinuation(b)) return 0;
    code = code << 6 | (b & 0x3F);
  }
  // Overlong forms fall below `least`: C0 80 decodes to 0, under 0x80. ED A0 80 decodes to the
  // surrogate 0xD800.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

std::string ValidUtf8(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  std::string valid;
  valid.reserve(bytes.size() + 8);
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = Utf8SequenceLength(bytes, i);
    // Only the offending byte is replaced, and the walk resumes after it: E2 82 41 becomes two
    // U+FFFD and then A.
    if (n == 0) {
      valid += kReplacement;
      ++i;
    } else {
      valid.append(bytes.substr(i, n));
      i += n;
    }
  }
  return valid;
}

bool IsValidUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    const size_t n = Utf8SequenceLength(bytes, i);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string FaceNameText(std::string_view bytes) {
  return IsValidUtf8(bytes) ? std::string(bytes) : Win1252ToUtf8(bytes);
}

std::string Utf8Prefix(std::string_view utf8, size_t maxBytes) {
  size_t end = 0;
  while (end < utf8.size()) {
    // A byte that starts no valid sequence counts as one, so the loop always advances; 61 C3 A9
    // with maxBytes 2 gives 61.
    const size_t n = std::max<size_t>(Utf8SequenceLength(utf8, end), 1);
    if (end + n > maxBytes) break;
    end += n;
  }
  return std::string(utf8.substr(0, end));
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  const QString text = QString::fromStdString(ValidUtf8(utf8));
  return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
}

std::string Utf16ToUtf8(std::u16string_view utf16) {
  return QString::fromUtf16(utf16.data(), static_cast<qsizetype>(utf16.size())).toStdString();
}

std::vector<size_t> GraphemeBoundaries(std::string_view utf8) {
  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  std::vector<size_t> boundaries{0};
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  size_t bytes = 0;
  qsizetype unit = 0;
  while (finder.toNextBoundary() != -1) {
    for (; unit < finder.position(); ++unit) bytes += Utf8Length(text, unit);
    // These checks drop repeated offsets and any past the end. For example, 65 CC 81 78 (e, a
    // combining acute, x) gives 0, 3, 4.
    if (bytes > boundaries.back() && bytes <= utf8.size()) boundaries.push_back(bytes);
  }
  if (boundaries.back() != utf8.size()) boundaries.push_back(utf8.size());
  return boundaries;
}

std::vector<size_t> WordBoundaries(std::string_view utf8) {
  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  std::vector<size_t> boundaries;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Word, text);
  size_t bytes = 0;
  qsizetype unit = 0;
  while (finder.toNextBoundary() != -1) {
    for (; unit < finder.position(); ++unit) bytes += Utf8Length(text, unit);
    // Only inner offsets are kept, so "hi there" gives 2 and 3.
    if (bytes > 0 && bytes < utf8.size()) boundaries.push_back(bytes);
  }
  return boundaries;
}

bool IsSpaceAt(std::string_view utf8, size_t at) {
  const size_t length = Utf8SequenceLength(utf8, at);
  if (length == 0) return false;
  // Decoding just this one sequence lets CodePointAt join a 4-byte character's surrogate pair into
  // one code point.
  const QString character = QString::fromUtf8(utf8.data() + at, static_cast<qsizetype>(length));
  return QChar::isSpace(CodePointAt(character, 0));
}

std::vector<size_t> IdeographicBreaks(std::string_view utf8) {
  const QString text = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  std::vector<size_t> breaks;
  QTextBoundaryFinder finder(QTextBoundaryFinder::Line, text);
  size_t bytes = 0;
  qsizetype unit = 0;
  while (finder.toNextBoundary() != -1) {
    const qsizetype at = finder.position();
    for (; unit < at; ++unit) bytes += Utf8Length(text, unit);
    // Skips positions at either end of the text, and any whose byte offset reaches the end.
    if (at <= 0 || at >= text.size() || bytes >= utf8.size()) continue;
    // For example, 漢字 (E6 BC A2 E5 AD 97) has a line boundary at UTF-16 position 1, kept as byte 3
    // because both characters are Han.
    if (IsIdeographic(CodePointBefore(text, at)) || IsIdeographic(CodePointAt(text, at))) breaks.push_back(bytes);
  }
  return breaks;
}

}  // namespace quill
