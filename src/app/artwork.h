#pragma once
// The program's pictures: button glyphs in their five states, tab, menu and
// caption icons, the program's icon, the splash photograph and the two
// wallpaper tiles.
//
// Glyphs and icons are drawn as SVG (resources under :/glyphs and :/icons)
// and rendered at the size they are shown; the photograph and the tiles are
// painted at build time (artwork/artgen.cpp) and kept as PNG under :/art.
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace quill {

// The five looks of a button's picture.
enum TGlyphState { gsNormal, gsHot, gsPressed, gsDisabled, gsChecked };

// Side of a button glyph, of a tab icon and of a menu or caption icon.
constexpr int kGlyphSize = 32;
constexpr int kTabIconSize = 28;
constexpr int kSmallIconSize = 16;

// Renders an SVG file (a resource path or a file path) into a transparent
// image of `size` × `size` device pixels. A null image when it cannot be read.
QImage RenderSvg(const QString& path, int size);

// The picture of `state` made from the normal picture: brighter when hot,
// darker and one pixel lower and to the right when pressed, grey and faded
// when disabled; checked buttons show the normal picture on a checked frame.
QImage GlyphInState(const QImage& normal, TGlyphState state);

// The glyph :/glyphs/<name>.svg as an icon holding all five states:
//   normal   Normal / Off        hot       Active / Off and Active / On
//   pressed  Selected / Off, On  disabled  Disabled / Off and On
//   checked  Normal / On
// rendered at 32 and, for dense screens, 64 pixels.
QIcon ButtonGlyph(const QString& name);
// The glyph for the state a button is in, as TSpeedButton picks it.
QIcon::Mode GlyphMode(TGlyphState state);
QIcon::State GlyphIconState(TGlyphState state);

// The same glyph drawn 16 × 16 for a menu item.
QIcon MenuIcon(const QString& glyphName);

// :/icons/<name>.svg at the given side.
QIcon IconPicture(const QString& name, int size);

// The program's icon at the usual sizes, and its picture at any size.
QIcon ProgramIcon();
QPixmap ProgramPicture(int size);

QImage SplashPhotograph();   // 400 × 400
QImage EaselWallpaper();     // 150 × 51, opaque dark grey woven canvas
QImage PaletteWallpaper();   // 150 × 51, light grey-blue woven canvas with alpha

}  // namespace quill
