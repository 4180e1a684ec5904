#pragma once
// TPxSmoothPictures: the easel's pictures scaled smoothly (rfSmooth) to the
// frames they are drawn in, kept from one drawing pass to the next. The easel
// is redrawn at every change of selection, property or text, and reducing a
// large photograph costs far more than the rest of a redraw; a copy is made
// again only when the picture, its frame or (for a frame too large to keep
// whole) the part of it that is drawn changes.
#include <cstdint>
#include <memory>
#include <vector>

#include "common/geometry.h"
#include "common/pxbitmap.h"

namespace quill {

// Pixels of a picture scaled to its frame: `Pixels` holds the frame's pixels
// from `Origin` (in frame pixels) on.
struct TPxScaledPart {
  const TPxBitmap* Pixels = nullptr;
  TPoint Origin;
};

class TPxSmoothPictures {
 public:
  // Frames of up to this many pixels are scaled and kept whole; larger ones
  // (a picture zoomed far in) only in the part that is drawn.
  static constexpr int64_t kWholeFramePixels = int64_t{1} << 22;

  // `picture`, whose store stamp is `stamp`, scaled smoothly to width ×
  // height; the result holds at least the part `drawn` (frame pixels) of it.
  TPxScaledPart Scaled(const TPxBitmap& picture, uint64_t stamp, int width, int height, const TRect& drawn);
  // The same for the part `crop` (picture pixels, inside the picture) of
  // `picture`, scaled as a picture of its own.
  TPxScaledPart Scaled(const TPxBitmap& picture, uint64_t stamp, const TRect& crop, int width, int height,
                       const TRect& drawn);

  // Lets go of every copy that was not asked for since the last sweep.
  void Sweep();
  int CopyCount() const { return static_cast<int>(copies_.size()); }

 private:
  struct TCopy {
    uint64_t Stamp = 0;
    TRect Crop;  // picture pixels scaled
    int Width = 0;
    int Height = 0;
    TRect Part;  // frame pixels the copy holds
    TPxBitmap Pixels;
    bool Used = true;
  };
  std::vector<std::unique_ptr<TCopy>> copies_;
};

}  // namespace quill
