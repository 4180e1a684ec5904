#pragma once
// The program's pictures: button glyphs in their five states, tab, menu and
// caption icons, the program's icon, the splash photograph and the two
// wallpaper tiles.
//
// Glyphs and icons are drawn as SVG (resources under :/glyphs and :/icons)
// and rendered at the device size they are shown at, on every screen
// density; the photograph and the tiles are painted at build time
// (artwork/artgen.cpp) at 1, 2 and 3 device pixels per logical pixel and
// kept as PNG under :/art.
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
// darker and `shift` pixels (one logical pixel) lower and to the right when
// pressed, grey and faded when disabled; checked buttons show the normal
// picture on a checked frame.
QImage GlyphInState(const QImage& normal, TGlyphState state, int shift = 1);

// The glyph :/glyphs/<name>.svg as an icon holding all five states:
//   normal   Normal / Off        hot       Active / Off and Active / On
//   pressed  Selected / Off, On  disabled  Disabled / Off and On
//   checked  Normal / On
// rendered from the SVG at whatever device size is asked for (32 logical
// pixels are 48 device pixels at 150 %). Null when the glyph cannot be read.
QIcon ButtonGlyph(const QString& name);
// The glyph for the state a button is in, as TSpeedButton picks it.
QIcon::Mode GlyphMode(TGlyphState state);
QIcon::State GlyphIconState(TGlyphState state);

// The same glyph for a menu item (16 × 16), normal and disabled.
QIcon MenuIcon(const QString& glyphName);

// :/icons/<name>.svg, normal and disabled, at any size.
QIcon IconPicture(const QString& name);

// The program's icon at the usual sizes, and its picture at any size.
QIcon ProgramIcon();
QPixmap ProgramPicture(int size);

// The densities the raster pictures are painted at, and the one to take on
// a screen of `ratio`: the least that is at least the ratio, else the
// densest. A picture of density d is d times the logical size and carries d
// as its device pixel ratio.
constexpr int kArtDensities[] = {1, 2, 3};
int ArtDensityFor(double ratio);

QImage SplashPhotograph(int density = 1);  // 400 × 400 logical
QImage EaselWallpaper(int density = 1);    // 150 × 51, opaque dark grey woven canvas
QImage PaletteWallpaper(int density = 1);  // 150 × 51, light grey-blue woven canvas with alpha

}  // namespace quill
