#pragma once
// What the desktop is told about the program: the MIME types its menu entry
// offers to open. The build writes the desktop entry from it (desktop/).
#include <QStringList>

namespace quill {

// The album document's type (installed by the program's own
// shared-mime-info file), then the MIME types of the pictures the program
// decodes, sorted: the types the
// shared MIME database gives the extensions of every format table row that
// has a decoder. Rows the program only recognises (metafiles, DICOM, layer
// files) and formats it only writes (PDF, PostScript) are left out, so the
// file manager never offers Quillmere for a file it shows as a placeholder.
QStringList DesktopMimeTypes();

}  // namespace quill
