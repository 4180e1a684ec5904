#pragma once
// TPageSource: what a page of the Pages Palette was made from, kept with
// the page (as the palette entry's data) so that the page can be edited
// again: the easel's page (paper, colour, and its own pixels under the
// objects when it had any) and the objects, bottom to top, their pictures
// shared by reference with the easel and the history. The palette keeps
// the flattened page beside it, which every output uses.
#include <memory>
#include <vector>

#include "app/undo/pagesteps.h"
#include "easel/pxvectview.h"
#include "palettes/pxmultiview.h"

namespace quill {

struct TPageSource {
  TPageState Page;
  std::vector<TPxVectView::TObjectState> Objects;
};

// The source kept with page `index`; null for a page made before pages kept
// their objects (it has only its flattened bitmap).
inline std::shared_ptr<const TPageSource> PageSourceOf(const TPxMultiView& pages, int index) {
  return std::static_pointer_cast<const TPageSource>(pages.EntryData(index));
}

}  // namespace quill
