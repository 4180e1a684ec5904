#pragma once
// What assistive technologies (screen readers over AT-SPI) see of the
// window's own controls, which Qt cannot look into: the palettes as lists
// of their entries, named by their captions ("Frame 1, holiday.jpg,
// 4000 x 3000"), each selected or not; the easel as the page with its
// objects, each named by its kind (and a text box by its text), its place
// and size in millimetres, selected or not. A button that stays down (a
// drawing tool, a check box) is toggled by assistive technologies with a
// click, so its command runs as for the mouse.
//
// InstallAccessibility registers the interfaces with Qt once; the window
// tells of changes with the Announce functions, which assistive
// technologies hear as changed children, selections and focus.
#include <QString>

namespace quill {

class TPxViewHost;

void InstallAccessibility();

// The palette shown by `host` changed its entries, captions or selection.
void AnnouncePaletteChange(TPxViewHost& host);
// The easel shown by `host` changed its objects or their selection.
void AnnounceEaselChange(TPxViewHost& host);

// "52.5 mm": page pixels (tenths of a millimetre) as millimetres.
QString Millimetres(int pixels);

}  // namespace quill
