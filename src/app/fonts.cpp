/*
 * Makes the window's fonts: every request goes through Face, which registers the substitute faces
 * for "MS Sans Serif" before building a font with the given pixel height and weight.
 */
#include "app/fonts.h"

#include <QStringList>

namespace quill {

namespace {

void RegisterSubstitutes() {
  // The static's initializer runs only on the first call, so the substitutions are inserted once
  // however many fonts are made.
  static const bool registered = [] {
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("Arial"),
                                QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")});
    return true;
  }();
  (void)registered;
}

QFont Face(const QString& family, int pixelHeight, bool bold) {
  RegisterSubstitutes();
  QFont font(family);
  font.setPixelSize(pixelHeight);
  font.setBold(bold);
  // The hint lets font matching fall back to some sans face when none of the named families is
  // installed.
  font.setStyleHint(QFont::SansSerif);
  return font;
}

}  // namespace

QFont WindowFont() { return Face(QStringLiteral("MS Sans Serif"), 11, false); }

QFont ArialFont(int pixelHeight, bool bold) { return Face(QStringLiteral("Arial"), pixelHeight, bold); }

}  // namespace quill
