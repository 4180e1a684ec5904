#pragma once
// A page drawn from what it was made of: the easel's page (blank in its
// colour, or pixels of its own) with its objects flattened onto it at page
// resolution, smoothed, as "Add" under the Pages Palette flattens them.
// Album documents keep such pages as their objects only, and the album mode
// draws them for the command line.
#include <memory>
#include <vector>

#include "album/work.h"

namespace quill {

// Whether the page of `source` can be drawn again to the pixel.
inline bool CanRenderPageSource(const TWorkPageSource& source) { return source.Antialias.has_value(); }
// The page of `source`; its Shown and its objects' Picture fields index
// `pictures`. Raises EWorkDamaged when an index names no picture or the
// source cannot be drawn.
TPxBitmap RenderPageSource(const TWorkPageSource& source, const std::vector<std::shared_ptr<const TPxBitmap>>& pictures);

// The easel's page of a paper: one page pixel a tenth of the paper's unit
// (2100 × 2970 for A4 portrait).
int PagePixels(int paperHundredths);

}  // namespace quill
