#pragma once
// Colour emoji in text drawn with Qt. For a character its font lacks, Qt
// takes the glyph from the first font of fontconfig's list of fallbacks
// that has one, whatever it looks like; a plain font with outlines of some
// emoji (DejaVu Sans draws the faces from U+1F600 on) stands ahead of the
// colour emoji font there, so emoji came out as outlines in the text
// colour, and only those the plain fonts lack (skin tones, flags) in
// colour. So a character that Unicode shows as an emoji picture is drawn
// from the colour emoji font itself, and the rest of the text as before.
#include <QFont>
#include <QString>
#include <vector>

namespace quill {

// The family of the colour emoji font that fontconfig names for "emoji",
// or empty when no installed font draws emoji in colour.
const QString& ColourEmojiFamily();

// `font` drawing from the colour emoji font: same size and style.
QFont ColourEmojiFont(QFont font);

// A stretch of whole characters (grapheme clusters) of a text.
struct TEmojiRun {
  QString Text;
  bool Emoji = false;  // shown as emoji pictures
};

// `text` cut into stretches of emoji pictures and of other characters, in
// order. A character is an emoji picture when Unicode shows it so by
// default (Emoji_Presentation) or it asks for it (U+FE0F, a keycap) and
// does not ask for text (U+FE0E). One stretch of other characters when
// there is no colour emoji font.
std::vector<TEmojiRun> EmojiRuns(const QString& text);

// Whether a glyph of `text` drawn in `font` comes from the colour emoji
// font (as a character the font lacks may, through fontconfig's fallbacks).
bool HasColourGlyphs(const QFont& font, const QString& text);

}  // namespace quill
