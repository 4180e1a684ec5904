#pragma once
// The faces the window's design names, mapped to the nearest installed face.
// "MS Sans Serif" does not exist here; the metric-compatible Liberation Sans
// (the face "Arial" also resolves to) is closest to it, with the usual sans
// faces as fallbacks.
#include <QFont>

namespace quill {

// "MS Sans Serif" at height -11, that is 8 point at 96 pixels per inch.
QFont WindowFont();

// "Arial" at a pixel height, bold or regular.
QFont ArialFont(int pixelHeight, bool bold);

}  // namespace quill
