/*
 * Decodes WebP files, still or animated, through libwebp's animation decoder, one frame per call.
 * ReadWebp takes the whole stream into memory and works with a per-thread TAnimation. That object
 * keeps the decoder, the copied bytes, the ICC profile and the EXIF orientation between calls, so
 * reading a file's frames in increasing order decodes each frame once. Each frame comes as a full
 * BGRA canvas. It is copied into a 24-bit bitmap, with an alpha channel only when some pixel is
 * not fully opaque, and is then converted to sRGB and oriented.
 */
#include "palettes/codecs/pxwebpcodec.h"

#include <webp/demux.h>

#include <cstring>
#include <vector>

#include "common/numbers.h"
#include "palettes/codecs/pxiccprofile.h"
#include "palettes/codecs/pxorientation.h"

namespace quill {

namespace {

// The frames of an animation are read one call at a time, in order, and
// each depends on those before it. The decoder of the last file read stays
// open between calls, so that reading frame j continues from frame j − 1
// instead of starting over; it is kept only while the same bytes are read
// and is released after the last frame.
struct TAnimation {
  // The decoder reads from these bytes for its whole life, so they are kept until Release; they
  // also identify the file for Holds.
  std::vector<uint8_t> bytes;
  WebPAnimDecoder* decoder = nullptr;
  int next = 0;          // the frame GetNext delivers next
  int count = 0;
  // The timestamp of the last frame delivered, from which the next frame's duration is measured.
  int lastTimestamp = 0;
  int orientation = 1;
  std::vector<uint8_t> icc;

  ~TAnimation() { Release(); }
  void Release() {
    if (decoder) WebPAnimDecoderDelete(decoder);
    decoder = nullptr;
    bytes.clear();
    bytes.shrink_to_fit();
    icc.clear();
    next = count = lastTimestamp = 0;
    orientation = 1;
  }
  bool Holds(std::span<const uint8_t> data) const {
    // A match needs an open decoder and byte-for-byte equal data, so each call pays one pass over
    // the file.
    return decoder && data.size() == bytes.size() && std::memcmp(data.data(), bytes.data(), bytes.size()) == 0;
  }
  bool Open(std::span<const uint8_t> data);
};

bool TAnimation::Open(std::span<const uint8_t> data) {
  Release();
  bytes.assign(data.begin(), data.end());
  const WebPData webp{bytes.data(), bytes.size()};
  // The canvas size is checked before the decoder allocates its canvases.
  WebPDemuxer* demux = WebPDemux(&webp);
  if (!demux) return false;
  const bool sizeOk = AcceptImageSize(WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH),
                                      WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT));
  const uint32_t frames = WebPDemuxGetI(demux, WEBP_FF_FRAME_COUNT);
  WebPChunkIterator chunk;
  if (WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) {
    icc.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
    WebPDemuxReleaseChunkIterator(&chunk);
  }
  if (WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) {
    orientation = ExifOrientation({chunk.chunk.bytes, chunk.chunk.size});
    WebPDemuxReleaseChunkIterator(&chunk);
  }
  WebPDemuxDelete(demux);
  // A file without frames is refused, and so is one with more than a million frames.
  if (!sizeOk || frames == 0 || frames > 1000000) return false;
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return false;
  // BGRA puts the bytes in the B, G, R order of a 24-bit row, so each pixel's first three bytes
  // are copied as they are.
  options.color_mode = MODE_BGRA;
  options.use_threads = 0;
  decoder = WebPAnimDecoderNew(&webp, &options);
  if (!decoder) return false;
  WebPAnimInfo info;
  if (!WebPAnimDecoderGetInfo(decoder, &info) || !AcceptImageSize(info.canvas_width, info.canvas_height)) return false;
  count = static_cast<int>(info.frame_count);
  return count > 0;
}

// The cache is per thread, so decoders running on different threads never share it.
thread_local TAnimation gAnimation;

}  // namespace

bool ReadWebp(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params) {
  std::vector<uint8_t> storage;
  const std::span<const uint8_t> bytes = stream.AllBytes(storage);
  if (bytes.empty()) return false;
  TAnimation& animation = gAnimation;
  // The file is reopened for different bytes, or when an earlier frame is asked for than the
  // decoder has passed (frame 2 after frame 5), because frames only come in order.
  if (!animation.Holds(bytes) || animation.next > params.ImageIndex) {
    if (!animation.Open(bytes)) {
      animation.Release();
      return false;
    }
  }
  params.ImageCount = animation.count;
  if (params.ImageIndex < 0 || params.ImageIndex >= animation.count) return false;
  uint8_t* pixels = nullptr;
  int timestamp = 0;
  int duration = 0;
  while (animation.next <= params.ImageIndex) {
    if (!WebPAnimDecoderGetNext(animation.decoder, &pixels, &timestamp)) {
      animation.Release();
      return false;
    }
    // Timestamps run on from the start of the animation, so the difference from the previous one
    // is a frame's duration in milliseconds. Only the duration of the frame asked for is kept once
    // the loop ends.
    duration = timestamp - animation.lastTimestamp;
    animation.lastTimestamp = timestamp;
    ++animation.next;
  }
  WebPAnimInfo info;
  WebPAnimDecoderGetInfo(animation.decoder, &info);
  const int width = static_cast<int>(info.canvas_width), height = static_cast<int>(info.canvas_height);
  if (!AllocateImage(bitmap, width, height, pxpf24RGB)) return false;
  bool transparent = false;
  // A first pass only decides whether any pixel is not fully opaque, stopping at the first one
  // found; a fully opaque frame gets no alpha channel.
  for (int y = 0; y < height && !transparent; ++y) {
    const uint8_t* src = pixels + 4 * static_cast<size_t>(width) * static_cast<size_t>(y);
    for (int x = 0; x < width; ++x)
      if (src[4 * x + 3] != 255) {
        transparent = true;
        break;
      }
  }
  TPxBitmap* alpha = transparent ? &bitmap.AlphaChannel() : nullptr;
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = pixels + 4 * static_cast<size_t>(width) * static_cast<size_t>(y);
    uint8_t* row = bitmap.Scanline(y);
    uint8_t* a = alpha ? alpha->Scanline(y) : nullptr;
    for (int x = 0; x < width; ++x, src += 4) {
      std::memcpy(row + 3 * x, src, 3);
      if (a) a[x] = src[3];
    }
  }
  SettleAlpha(bitmap);
  ConvertProfileToSrgb(animation.icc, bitmap);
  params.Width = width;
  params.Height = height;
  // Converts milliseconds to hundredths of a second: a 70 ms frame gives 7. A single-frame file
  // reports 0.
  params.GifDelayTime = animation.count > 1 ? static_cast<int32_t>(Round(duration / 10.0)) : 0;
  ApplyOrientation(animation.orientation, bitmap, params);
  // Release comes last because it clears icc and orientation, both used just above. After the last
  // frame it frees the decoder and the copied file.
  if (animation.next >= animation.count) animation.Release();
  return true;
}

}  // namespace quill
