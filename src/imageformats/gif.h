#pragma once
// GIF through giflib: frame `ImageIndex` as the file stores it (the frame's
// own size, at its position), palette expanded to 24-bit RGB, a black-and-
// white frame without transparency as 1-bit, the transparent colour as the
// alpha channel. Fills the frame count, the background colour and the
// frame's position, delay, disposal and transparency.
//
// TPxGifComposer builds the pictures of an animation: each frame drawn over
// what the earlier frames left, as a viewer shows it.
#include "imageformats/decoding.h"
#include "imageformats/encoding.h"

namespace quill {

bool ReadGif(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params);
// Every frame of a GIF file in one pass, each as the window shows it: when
// the file holds several, composed onto the logical screen by
// TPxGifComposer. Null when the stream holds no readable frame.
std::unique_ptr<TPxFrameReader> OpenGifFrames(TPxReadStream& stream);

class TPxGifComposer {
 public:
  // Starts a canvas of the file's logical screen size, filled with the
  // background colour and fully transparent. False when the stream holds no
  // GIF header.
  bool Begin(TPxReadStream& stream, TColor background);
  // Draws a decoded frame (with its parameters from ReadGif) and leaves in
  // `frame` the canvas after it, in the frame's pixel format: for a 24-bit
  // frame the canvas itself, over its pixels (TPxBitmap::Wrap), valid until
  // the next Compose; otherwise a converted copy. A
  // frame reaching past the canvas enlarges it; false, with the canvas and
  // `frame` as they were, when the enlarged canvas would pass the pixel
  // limit (MaxImagePixels).
  bool Compose(TPxBitmap& frame, const TIOParamsVals& params);
  const TPxBitmap& Canvas() const { return canvas_; }

 private:
  bool Enlarge(int64_t width, int64_t height);

  TPxBitmap canvas_;
  TRGB background_;
  bool disposePrevious_ = false;
  int prevX_ = 0, prevY_ = 0, prevWidth_ = 0, prevHeight_ = 0;
};

}  // namespace quill

namespace quill::writers {
// A page reduced to 256 colours, LZW-coded through giflib.
void WriteGif(const TPxBitmap& page, const TIOParamsVals& params, TAtomicFile& file);
}  // namespace quill::writers
