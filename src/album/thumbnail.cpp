#include "album/thumbnail.h"

#include <algorithm>

#include "album/pagerender.h"
#include "common/pxresample.h"

namespace quill {

namespace {

struct TSize {
  int Width;
  int Height;
};

// `width` × `height` made to fit `size` × `size`, at least a pixel a side.
TSize Fitted(int width, int height, int size) {
  const double scale = std::min(1.0, static_cast<double>(size) / std::max(width, height));
  return {std::max(1, static_cast<int>(width * scale + 0.5)), std::max(1, static_cast<int>(height * scale + 0.5))};
}

}  // namespace

TPxBitmap FitThumbnail(const TPxBitmap& page, int size) {
  const TSize fitted = Fitted(page.Width(), page.Height(), size);
  if (fitted.Width == page.Width() && fitted.Height == page.Height()) return page;
  TPxBitmap small(fitted.Width, fitted.Height, pxpf24RGB);
  SmoothResample(page, small);
  return small;
}

TPxBitmap AlbumThumbnail(TAlbumReader& reader, int size) {
  const TWork& work = reader.Work();
  if (work.Pages.Entries.empty()) {
    // Nothing to scale: a page of one colour is that colour at any size.
    const TSize fitted = Fitted(PagePixels(work.Paper.PageWidth), PagePixels(work.Paper.PageHeight), size);
    TPxBitmap blank(fitted.Width, fitted.Height, pxpf24RGB);
    blank.Fill(work.PageColor);
    return blank;
  }
  if (size <= kAlbumThumbnailSize) {
    try {
      return FitThumbnail(reader.Thumbnail(), size);
    } catch (const EWorkDamaged&) {
      // Without its thumbnail the album still has its first page.
    }
  }
  return FitThumbnail(AlbumPage(reader, ReadPagePictures(reader, 0), 0), size);
}

}  // namespace quill
