#include "platform/gui/unicodetext.h"

#include <QString>
#include <QTextBoundaryFinder>

namespace quill {

namespace {

QString FromUtf8(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

// The UTF-8 length of the code unit at `i` of `text`: a surrogate pair
// counts two bytes for each of its halves.
size_t Utf8Length(const QString& text, qsizetype i) {
  const char16_t unit = text.at(i).unicode();
  if (unit < 0x80) return 1;
  if (unit < 0x800) return 2;
  if (QChar::isSurrogate(unit)) return 2;
  return 3;
}

}  // namespace

std::string ValidUtf8(std::string_view bytes) { return FromUtf8(bytes).toStdString(); }

std::vector<size_t> GraphemeBoundaries(std::string_view utf8) {
  const QString text = FromUtf8(utf8);
  std::vector<size_t> boundaries{0};
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  size_t bytes = 0;
  qsizetype unit = 0;
  while (finder.toNextBoundary() != -1) {
    for (; unit < finder.position(); ++unit) bytes += Utf8Length(text, unit);
    boundaries.push_back(bytes);
  }
  if (boundaries.back() != utf8.size()) boundaries.push_back(utf8.size());
  return boundaries;
}

}  // namespace quill
