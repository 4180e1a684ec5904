#pragma once
// An album's small picture for file managers: its first page made no larger
// than they ask.
#include "album/document.h"

namespace quill {

// `page` reduced (smoothed) to fit a square of `size` pixels, keeping its
// proportions; a page that fits already is returned as it is, never
// enlarged.
TPxBitmap FitThumbnail(const TPxBitmap& page, int size);

// The first page of the album `reader` holds, at most `size` pixels a side.
// Up to the size of the thumbnail the document keeps, that thumbnail is
// used (the page is drawn when it is missing or damaged); larger ones draw
// the page. An album without pages gives a blank
// page of its paper, in its page colour, as the easel would show it.
// Raises EWorkDamaged.
TPxBitmap AlbumThumbnail(TAlbumReader& reader, int size);

}  // namespace quill
