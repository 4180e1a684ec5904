/*
 * Draws a stored page again from its source: the easel's own page or a blank one is laid down,
 * then the objects are restored onto a TPxVectView and flattened into its bitmap. Every picture
 * index in the source is checked against `pictures` first, so a damaged manifest raises
 * EWorkDamaged instead of reading past the list.
 */
#include "album/pagerender.h"

#include <stdexcept>

#include "common/numbers.h"
#include "easel/pxvectview.h"

namespace quill {

// Paper sizes are in hundredths of a millimetre and a page pixel is a tenth of one, so 29700
// becomes 2970.
int PagePixels(int paperHundredths) { return Div(paperHundredths, 10); }

TPxBitmap RenderPageSource(const TWorkPageSource& source, const std::vector<std::shared_ptr<const TPxBitmap>>& pictures) {
  // -1 means no picture. Any other index outside the list, or one naming an empty slot, is damage.
  const auto picture = [&](int index) -> std::shared_ptr<const TPxBitmap> {
    if (index == -1) return nullptr;
    if (index < 0 || static_cast<size_t>(index) >= pictures.size() || !pictures[static_cast<size_t>(index)])
      throw EWorkDamaged("a page names a picture that is not there");
    return pictures[static_cast<size_t>(index)];
  };
  // Without a recorded Antialias the smoothing is unknown, and the dereference below would read an
  // empty optional.
  if (!CanRenderPageSource(source)) throw EWorkDamaged("a page cannot be drawn from its objects");
  TPxVectView easel;
  easel.SetObjAntialias(*source.Antialias);
  // As the window's easel: pictures reduced through a low-pass filter.
  easel.SetBitmapResampleFilter(rfSmooth);
  TPxBitmap& page = easel.ViewBitmap();
  // The page starts as a copy of its own pixels, or else as the paper's size filled with the page
  // colour.
  if (const std::shared_ptr<const TPxBitmap> shown = picture(source.Shown)) {
    page.Assign(*shown);
  } else {
    page.Allocate(PagePixels(source.Paper.PageWidth), PagePixels(source.Paper.PageHeight), pxpf24RGB);
    page.Fill(source.PageColor);
  }
  // The objects in their order, each showing its picture; the easel
  // shares the pictures rather than copying them.
  std::vector<TPxVectView::TRestoredObject> objects;
  std::vector<std::shared_ptr<const TPxBitmap>> used;
  for (const TPxVObject& record : source.Objects) {
    TPxVectView::TRestoredObject object{static_cast<int>(objects.size()), record};
    // Each object's Picture is renumbered into `used`, which holds only the pictures these objects
    // show. Objects naming pictures 5 and 2 get 0 and 1.
    object.Record.Picture = -1;
    if (const std::shared_ptr<const TPxBitmap> p = picture(record.Picture)) {
      object.Record.Picture = static_cast<int>(used.size());
      used.push_back(p);
    }
    objects.push_back(std::move(object));
  }
  // The easel reports bad records as invalid_argument; callers here handle only EWorkDamaged.
  try {
    easel.RestoreObjects(TPxVObject{}, std::move(objects), used, {});
  } catch (const std::invalid_argument& error) {
    throw EWorkDamaged(std::string("a page's objects are damaged: ") + error.what());
  }
  // The objects are flattened onto the page bitmap before that bitmap is moved out as the result.
  easel.CopyObjectsToBack(true);
  return std::move(easel.ViewBitmap());
}

}  // namespace quill
