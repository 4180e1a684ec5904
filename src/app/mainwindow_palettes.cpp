// The two palettes: the Images Palette MultiView1 on the left and the Pages
// Palette MultiView2 on the right, with the settings of the window's design,
// and what the window does with them at creation and when it closes.
#include <QBoxLayout>

#include "app/artwork.h"
#include "app/mainwindow.h"
#include "platform/gui/qimagebridge.h"

namespace quill {

namespace {

// The palettes' background under their wallpaper: RGB(255, 234, 213).
constexpr TColor kPaletteBackground = 14019327;

// The light woven canvas over the background, painted at `density`: 32-bit,
// its fourth channel the tile's transparency, so the background shows
// through the weave.
TPxBitmap PaletteTile(int density) {
  TPxBitmap tile;
  CopyFromQImage(tile, PaletteWallpaper(density));
  if (tile.PixelFormat() != pxpf32RGB) return tile;
  TPxBitmap& alpha = tile.AlphaChannel();
  for (int y = 0; y < tile.Height(); ++y) {
    const uint8_t* p = tile.Scanline(y);
    uint8_t* a = alpha.Scanline(y);
    for (int x = 0; x < tile.Width(); ++x) a[x] = p[4 * x + 3];
  }
  alpha.SyncFull();
  tile.ConvertTo(pxpf24RGB);
  return tile;
}

TPxFont ArialCaptionFont() {
  TPxFont font;
  font.LogFont.SetFace("Arial");
  font.LogFont.Height = 12;
  font.Color = clBlack;
  return font;
}

}  // namespace

// What both palettes share: one column of flat white cells with a grey
// outline and a black inner border, a 3-pixel navy selection, several
// entries selectable, the background and the tiled wallpaper, and
// thumbnails reduced with a low-pass filter, so that thin lines of a page or
// a photograph stay whole.
std::unique_ptr<TPxMultiView> TForm1::CreatePalette(int cellSize) {
  auto view = std::make_unique<TPxMultiView>();
  view->SetThumbWidth(cellSize);
  view->SetThumbHeight(cellSize);
  view->SetGridWidth(1);
  view->SetStyle(pxmsFlat);
  view->SetThumbnailsBackground(clWhite);
  view->SetThumbnailsBorderWidth(1);
  view->SetThumbnailsBorderColor(clGray);
  view->SetThumbnailsInternalBorder(true);
  view->SetSelectionWidth(3);
  view->SetSelectionColor(clNavy);
  view->SetEnableMultiSelect(true);
  view->SetThumbnailFilter(rfSmooth);
  view->SetFlatScrollBars(true);
  view->SetBackground(kPaletteBackground);
  view->SetBorderStyle(bsNone);
  view->SetParentCtl3D(false);
  view->SetWallPaper(PaletteTile(1));
  for (int density : kArtDensities)
    if (density > 1) view->SetDenseWallPaper(density, PaletteTile(density));
  view->SetWallPaperStyle(pxwoTile);
  return view;
}

QWidget* TForm1::CreateImagesPalette() {
  MultiView1 = CreatePalette(kImagesCellSize);
  MultiView1Host = std::make_unique<TPxViewHost>(*MultiView1);
  MultiView1Host->setObjectName(QStringLiteral("MultiView1"));
  return MultiView1Host.get();
}

QWidget* TForm1::CreatePagesPalette() {
  MultiView2 = CreatePalette(kPagesCellSize);
  MultiView2Host = std::make_unique<TPxViewHost>(*MultiView2);
  MultiView2Host->setObjectName(QStringLiteral("MultiView2"));
  return MultiView2Host.get();
}

void TForm1::ConfigurePalettes() {
  MultiView2->SetTopCaptionFont(ArialCaptionFont());
  MultiView2->SetFillThumbnailCells(false);
  MultiView2->ThumbnailShadow().SetEnabled(true);
  MultiView1->SetTopCaptionFont(ArialCaptionFont());
  MultiView1->SetBottomCaptionFont(ArialCaptionFont());
}

// Every thumbnail is dropped and every entry removed; the stores' temporary
// files go with them.
void TForm1::ReleasePalettes() {
  for (TPxMultiView* palette : {MultiView2.get(), MultiView1.get()}) {
    for (int i = 0; i < palette->EntryCount(); ++i) palette->DropThumbnail(i);
    palette->RemoveAllEntries();
  }
}

}  // namespace quill
