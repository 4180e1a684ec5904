#include "platform/gui/colouremoji.h"

#include <unicode/uchar.h>

#include <QFontInfo>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>

namespace quill {

namespace {

constexpr char32_t kTextPresentation = 0xFE0E, kEmojiPresentation = 0xFE0F, kKeycap = 0x20E3;

bool IsAscii(const QString& text) {
  return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// The families of the fonts the glyphs of `text` in `font` come from.
QStringList GlyphFamilies(const QFont& font, const QString& text) {
  QTextLayout layout(text, font);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  QStringList families;
  for (const QGlyphRun& run : layout.glyphRuns()) families << run.rawFont().familyName();
  return families;
}

// Whether U+1F600 (a grinning face) in `family` draws in colour: black text
// on white that has pixels of a colour that is not grey. Grey smoothing
// only, so that no coloured fringes of subpixel smoothing count.
bool DrawsEmojiInColour(const QString& family) {
  QFont font(family);
  font.setPixelSize(32);
  font.setStyleStrategy(QFont::NoSubpixelAntialias);
  QImage image(48, 48, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QPoint(4, 40), QString::fromUtf8("\U0001F600"));
  painter.end();
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      const int low = std::min({qRed(p), qGreen(p), qBlue(p)}), high = std::max({qRed(p), qGreen(p), qBlue(p)});
      if (high - low > 64) return true;
    }
  return false;
}

// The colour emoji font: its family as a QFont names it and as the fonts
// of glyph runs name it; both empty when there is none.
struct TColourEmoji {
  QString Family;
  QString GlyphFamily;
};

const TColourEmoji& InstalledColourEmoji() {
  static const TColourEmoji found = [] {
    const QString family = QFontInfo(QFont(QStringLiteral("emoji"))).family();
    if (!DrawsEmojiInColour(family)) return TColourEmoji{};
    return TColourEmoji{family, GlyphFamilies(QFont(family), QString::fromUtf8("\U0001F600")).value(0)};
  }();
  return found;
}

// Whether a grapheme cluster is shown as an emoji picture.
bool IsEmojiPicture(QStringView cluster) {
  bool emoji = false;
  bool first = true;
  for (const char32_t c : cluster.toUcs4()) {
    if (c == kTextPresentation) return false;
    if (c == kEmojiPresentation || c == kKeycap) emoji = true;
    if (first && u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI_PRESENTATION)) emoji = true;
    first = false;
  }
  return emoji;
}

}  // namespace

const QString& ColourEmojiFamily() { return InstalledColourEmoji().Family; }

QFont ColourEmojiFont(QFont font) {
  font.setFamilies({ColourEmojiFamily()});
  return font;
}

std::vector<TEmojiRun> EmojiRuns(const QString& text) {
  if (ColourEmojiFamily().isEmpty() || IsAscii(text)) return {TEmojiRun{text, false}};
  std::vector<TEmojiRun> runs;
  QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, text);
  qsizetype start = 0;
  while (clusters.toNextBoundary() != -1) {
    const qsizetype end = clusters.position();
    if (end <= start) continue;
    const QString cluster = text.mid(start, end - start);
    const bool emoji = IsEmojiPicture(cluster);
    if (runs.empty() || runs.back().Emoji != emoji)
      runs.push_back(TEmojiRun{cluster, emoji});
    else
      runs.back().Text += cluster;
    start = end;
  }
  return runs;
}

bool HasColourGlyphs(const QFont& font, const QString& text) {
  const TColourEmoji& emoji = InstalledColourEmoji();
  if (emoji.GlyphFamily.isEmpty() || IsAscii(text)) return false;
  return GlyphFamilies(font, text).contains(emoji.GlyphFamily);
}

}  // namespace quill
