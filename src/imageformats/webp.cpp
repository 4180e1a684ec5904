/*
 * Decodes WebP stills and animations through libwebp's animation decoder, so a still comes out as
 * a one-frame animation. TAnimation::Open checks the canvas with the demuxer, picks up the ICC and
 * EXIF chunks, then creates the decoder over the animation's own copy of the bytes. ReadNext then
 * gives the composed frames one after another. ReadWebp replays frames up to the wanted index, and
 * TWebpFrames hands the same sequence to a frame reader. WriteWebp encodes a 24-bit copy of a page
 * as lossy WebP.
 */
#include "imageformats/webp.h"

#include <webp/demux.h>
#include <webp/encode.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "common/numbers.h"
#include "imageformats/encoding.h"
#include "imageformats/iccprofile.h"
#include "imageformats/orientation.h"

namespace quill {

namespace {

// An animation (or a still picture, a one-frame animation) open in the
// library's decoder, which composes each frame over the canvas the earlier
// ones left. Frames come in order, each after the one before.
struct TAnimation {
  // This is an owned copy of the file; the WebPData handed to the decoder points into it, so it
  // must live as long as decoder does.
  std::vector<uint8_t> bytes;
  WebPAnimDecoder* decoder = nullptr;
  int next = 0;          // the frame GetNext delivers next
  int count = 0;
  // This holds the end timestamp of the previous frame in milliseconds; a frame's duration is the
  // difference from it.
  int lastTimestamp = 0;
  // The EXIF orientation code, which stays 1 when the file has no EXIF chunk.
  int orientation = 1;
  // The embedded ICC profile, which stays empty when the file has no ICCP chunk.
  std::vector<uint8_t> icc;

  TAnimation() = default;
  TAnimation(const TAnimation&) = delete;
  TAnimation& operator=(const TAnimation&) = delete;
  ~TAnimation() {
    if (decoder) WebPAnimDecoderDelete(decoder);
  }
  bool Open(std::span<const uint8_t> data);
  // Decodes the next frame into `bitmap`, with its size and duration.
  bool ReadNext(TPxBitmap& bitmap, TIOParamsVals& params);
};

bool TAnimation::Open(std::span<const uint8_t> data) {
  bytes.assign(data.begin(), data.end());
  const WebPData webp{bytes.data(), bytes.size()};
  // The canvas size is checked before the decoder allocates its canvases.
  WebPDemuxer* demux = WebPDemux(&webp);
  if (!demux) return false;
  const bool sizeOk = AcceptImageSize(WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH),
                                      WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT));
  const uint32_t frames = WebPDemuxGetI(demux, WEBP_FF_FRAME_COUNT);
  WebPChunkIterator chunk;
  // Only the first ICCP chunk and the first EXIF chunk are read, since chunk numbers count from 1.
  if (WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) {
    icc.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
    WebPDemuxReleaseChunkIterator(&chunk);
  }
  if (WebPDemuxGetChunk(demux, "EXIF", 1, &chunk)) {
    orientation = ExifOrientation({chunk.chunk.bytes, chunk.chunk.size});
    WebPDemuxReleaseChunkIterator(&chunk);
  }
  WebPDemuxDelete(demux);
  // The demuxer is released before this test on every path; a rejected canvas, zero frames or more
  // than a million frames refuse the file.
  if (!sizeOk || frames == 0 || frames > 1000000) return false;
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) return false;
  // BGRA matches the byte order of the bitmap's 24-bit rows, so ReadNext copies three bytes per
  // pixel and takes the fourth as alpha.
  options.color_mode = MODE_BGRA;
  options.use_threads = 0;
  decoder = WebPAnimDecoderNew(&webp, &options);
  if (!decoder) return false;
  WebPAnimInfo info;
  // The canvas size is checked again, this time as the decoder itself reports it.
  if (!WebPAnimDecoderGetInfo(decoder, &info) || !AcceptImageSize(info.canvas_width, info.canvas_height)) return false;
  count = static_cast<int>(info.frame_count);
  return count > 0;
}

bool TAnimation::ReadNext(TPxBitmap& bitmap, TIOParamsVals& params) {
  uint8_t* pixels = nullptr;
  int timestamp = 0;
  // GetNext composes the frame over the canvas left by the earlier frames and returns a pointer
  // into the decoder's own buffer, which is valid until the next call.
  if (next >= count || !WebPAnimDecoderGetNext(decoder, &pixels, &timestamp)) return false;
  // For example, end timestamps of 100 and then 250 give durations of 100 and 150 ms.
  const int duration = timestamp - lastTimestamp;
  lastTimestamp = timestamp;
  params.ImageIndex = next++;
  params.ImageCount = count;
  WebPAnimInfo info;
  WebPAnimDecoderGetInfo(decoder, &info);
  const int width = static_cast<int>(info.canvas_width), height = static_cast<int>(info.canvas_height);
  if (!AllocateImage(bitmap, width, height, pxpf24RGB)) return false;
  // This first pass only looks for a pixel that is not fully opaque and stops at the first one;
  // the alpha channel is created only in that case.
  bool transparent = false;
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
  ConvertProfileToSrgb(icc, bitmap);
  params.Width = width;
  params.Height = height;
  // Milliseconds become hundredths of a second, so 150 ms becomes 15; a still picture gets 0.
  params.GifDelayTime = count > 1 ? static_cast<int32_t>(Round(duration / 10.0)) : 0;
  ApplyOrientation(orientation, bitmap, params);
  return true;
}

class TWebpFrames final : public TPxFrameReader {
 public:
  bool Open(TPxReadStream& stream) {
    // The span may point into storage, which ends with this call; Open copies the bytes into the
    // animation before that happens.
    std::vector<uint8_t> storage;
    const std::span<const uint8_t> bytes = stream.AllBytes(storage);
    return !bytes.empty() && animation_.Open(bytes);
  }
  int FrameCount() const override { return animation_.count; }
  bool ReadNext(TPxBitmap& bitmap, TIOParamsVals& params) override { return animation_.ReadNext(bitmap, params); }

 private:
  TAnimation animation_;
};

}  // namespace

bool ReadWebp(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params) {
  std::vector<uint8_t> storage;
  const std::span<const uint8_t> bytes = stream.AllBytes(storage);
  TAnimation animation;
  if (bytes.empty() || !animation.Open(bytes)) return false;
  // ImageCount is set even when the wanted index is out of range, so the caller still learns how
  // many frames there are.
  const int wanted = params.ImageIndex;
  params.ImageCount = animation.count;
  if (wanted < 0 || wanted >= animation.count) return false;
  // Each frame is drawn over the ones before it.
  while (animation.next <= wanted)
    if (!animation.ReadNext(bitmap, params)) return false;
  return true;
}

std::unique_ptr<TPxFrameReader> OpenWebpFrames(TPxReadStream& stream) {
  auto frames = std::make_unique<TWebpFrames>();
  if (!frames->Open(stream)) return nullptr;
  return frames;
}

}  // namespace quill

// ---- Writing --------------------------------------------------------------
// The WebP writer, through libwebp: lossy, at the record's JPEG quality (the
// program's one setting for lossy coding), no alpha. WebP pictures are at
// most 16383 pixels a side.

namespace quill::writers {

// Converts the page to 24-bit (into copy when needed), rejects any side over WEBP_MAX_DIMENSION,
// and encodes with the quality clamped. The buffer libwebp allocated is freed on every path,
// including when file.Write throws.
void WriteWebp(const TPxBitmap& source, const TIOParamsVals& params, TAtomicFile& file) {
  TPxBitmap copy;
  const TPxBitmap& page = As24Bit(source, copy);
  if (page.Width() > WEBP_MAX_DIMENSION || page.Height() > WEBP_MAX_DIMENSION)
    throw ECodecError("A WebP picture is at most 16383 pixels wide and high");
  // A JPEG quality of 0 or less becomes 1, and anything above 100 becomes 100.
  const float quality = static_cast<float>(std::clamp(params.JpegQuality, 1, 100));
  uint8_t* output = nullptr;
  // The bitmap's row step is passed as the stride, so any padding at the end of each row is
  // skipped.
  const size_t size = WebPEncodeBGR(page.Scanline(0), page.Width(), page.Height(), static_cast<int>(page.RowStep()),
                                    quality, &output);
  if (size == 0 || output == nullptr) {
    WebPFree(output);
    throw ECodecError("The WebP encoder failed");
  }
  try {
    file.Write(output, size);
  } catch (...) {
    WebPFree(output);
    throw;
  }
  WebPFree(output);
}

}  // namespace quill::writers
