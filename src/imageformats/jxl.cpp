/*
 * Decodes JPEG XL pictures and their frames through libjxl, with a memory budget enforced by
 * custom allocation hooks. Opening reads the whole input and makes a first pass over the basic
 * info and frame headers to learn the size, alpha, grey and frame count. It then creates a second
 * decoder for the colour encoding and full pixels. ReadNext decodes frames in order into 8-bit
 * interleaved buffers and copies them into a 24-bit RGB bitmap, adding alpha only when some pixel
 * is not opaque. When the pixels are not sRGB, they are converted through the file's ICC profile.
 * ReadJxl skips to the requested frame, and OpenJxlFrames hands out the reader for sequential use.
 */
#include "imageformats/jxl.h"

#include <jxl/decode.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "imageformats/iccprofile.h"
#include "system/quietstderr.h"

namespace quill {

namespace {

// Counts what the library holds and refuses an allocation beyond the budget.
// Each block carries its size in a header.
struct TBudget {
  // The bytes the library holds now.
  uint64_t used = 0;
  // Allocations that would push used past this are refused.
  uint64_t limit = 0;
};
// The block's size is stored at its start. Offsetting by 16 bytes keeps any alignment malloc
// gives, up to 16 bytes.
constexpr size_t kHeader = 16;

void* Allocate(void* opaque, size_t size) {
  auto* budget = static_cast<TBudget*>(opaque);
  // Testing size alone first means used + size cannot wrap, since used never exceeds limit.
  if (size > budget->limit || budget->used + size > budget->limit) return nullptr;
  auto* block = static_cast<uint8_t*>(std::malloc(size + kHeader));
  if (!block) return nullptr;
  std::memcpy(block, &size, sizeof size);
  budget->used += size;
  return block + kHeader;
}

void Release(void* opaque, void* address) {
  // A null address is ignored, as free does.
  if (!address) return;
  uint8_t* block = static_cast<uint8_t*>(address) - kHeader;
  size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  // The size read back from the header returns used to exactly what it was before the allocation.
  static_cast<TBudget*>(opaque)->used -= size;
  std::free(block);
}

struct DecoderDestroy {
  void operator()(JxlDecoder* decoder) const { JxlDecoderDestroy(decoder); }
};

using TDecoder = std::unique_ptr<JxlDecoder, DecoderDestroy>;

TDecoder NewDecoder(TBudget& budget, std::span<const uint8_t> bytes, int events) {
  // Every decoder built with this budget draws on it, so the budget must outlive the decoder.
  const JxlMemoryManager manager{&budget, Allocate, Release};
  TDecoder decoder(JxlDecoderCreate(&manager));
  if (!decoder) return nullptr;
  if (JxlDecoderSubscribeEvents(decoder.get(), events) != JXL_DEC_SUCCESS ||
      JxlDecoderSetInput(decoder.get(), bytes.data(), bytes.size()) != JXL_DEC_SUCCESS)
    return nullptr;
  // The whole file is given at once. Closing the input makes a truncated file an error rather than
  // a request for more input.
  JxlDecoderCloseInput(decoder.get());
  return decoder;
}

// The displayed size (after the orientation), whether the image has alpha
// and is grey, and how many frames the library delivers. Frame headers only:
// no pixels are decoded.
struct TOutline {
  uint32_t width = 0, height = 0;
  bool alpha = false, grey = false;
  int frames = 0;
};

bool ReadOutline(TBudget& budget, std::span<const uint8_t> bytes, TOutline& outline) {
  TDecoder decoder = NewDecoder(budget, bytes, JXL_DEC_BASIC_INFO | JXL_DEC_FRAME);
  if (!decoder) return false;
  for (;;) {
    switch (JxlDecoderProcessInput(decoder.get())) {
      case JXL_DEC_BASIC_INFO: {
        JxlBasicInfo info;
        if (JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS) return false;
        outline.width = info.xsize;
        outline.height = info.ysize;
        // Orientations from transpose onward turn the picture by a quarter, so the axes swap: a
        // 640×480 file with orientation 6 shows as 480×640.
        if (info.orientation >= JXL_ORIENT_TRANSPOSE) std::swap(outline.width, outline.height);
        outline.alpha = info.alpha_bits > 0;
        outline.grey = info.num_color_channels == 1;
        // Checked as soon as the size is known, before any frame header is read.
        if (!AcceptImageSize(outline.width, outline.height)) return false;
        break;
      }
      case JXL_DEC_FRAME:
        // Far more frames than any real animation has means damage.
        if (++outline.frames > 100000) return false;
        break;
      // A file that ends without any frame is refused.
      case JXL_DEC_SUCCESS: return outline.frames > 0;
      // Errors, a request for more input (the input is closed) and any other event all end the
      // pass.
      default: return false;
    }
  }
}

// Whether the decoded pixels are sRGB already, so no conversion is needed.
bool IsSrgb(JxlDecoder* decoder) {
  JxlColorEncoding encoding;
  if (JxlDecoderGetColorAsEncodedProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &encoding) !=
      JXL_DEC_SUCCESS)
    return false;
  // All four properties must match. A failed query counts as not sRGB, so conversion is attempted.
  return encoding.color_space == JXL_COLOR_SPACE_RGB && encoding.white_point == JXL_WHITE_POINT_D65 &&
         encoding.primaries == JXL_PRIMARIES_SRGB && encoding.transfer_function == JXL_TRANSFER_FUNCTION_SRGB;
}

// A JPEG XL file open in the library's decoder, its frames delivered in
// order as shown. The bytes and the memory budget live as long as the
// decoder that reads them.
class TJxlFrames final : public TPxFrameReader {
 public:
  bool Open(TPxReadStream& stream) {
    // bytes_ may point into storage_, so the two stay together.
    bytes_ = stream.AllBytes(storage_);
    if (bytes_.empty()) return false;
    const platform::TQuietStandardError quiet;
    // The library's working memory may reach a few times the decoded image.
    budget_.limit = MaxImagePixels() * 48 + (64u << 20);
    // The outline pass uses its own decoder under the same budget; that decoder and its memory are
    // released before the frame decoder is created.
    if (!ReadOutline(budget_, bytes_, outline_)) return false;
    decoder_ = NewDecoder(budget_, bytes_, JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE);
    return decoder_ != nullptr;
  }
  // Leaves out the next `count` frames.
  void Skip(int count) {
    if (count <= 0) return;
    // Skipped frames are not decoded; next_ keeps the index that ReadNext reports as ImageIndex.
    JxlDecoderSkipFrames(decoder_.get(), static_cast<size_t>(count));
    next_ += count;
  }
  int FrameCount() const override { return outline_.frames; }
  bool ReadNext(TPxBitmap& bitmap, TIOParamsVals& params) override;

 private:
  std::vector<uint8_t> storage_;
  std::span<const uint8_t> bytes_;
  TBudget budget_;
  TOutline outline_;
  TDecoder decoder_;
  std::vector<uint8_t> icc_;
  // Stays true until the colour encoding event says otherwise. It is kept for later frames, since
  // that event comes before the first frame only.
  bool srgb_ = true;
  int next_ = 0;
};

bool TJxlFrames::ReadNext(TPxBitmap& bitmap, TIOParamsVals& params) {
  if (next_ >= outline_.frames) return false;
  params.ImageIndex = next_++;
  params.ImageCount = outline_.frames;
  // Grey plus alpha or RGBA is always requested, even for a file without alpha. The alpha sample
  // is therefore always last in each pixel, and 255 when the file has none.
  const int channels = outline_.grey ? 2 : 4;
  const JxlPixelFormat format{static_cast<uint32_t>(channels), JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  std::vector<uint8_t> pixels;
  const platform::TQuietStandardError quiet;
  for (bool done = false; !done;) {
    switch (JxlDecoderProcessInput(decoder_.get())) {
      case JXL_DEC_COLOR_ENCODING: {
        srgb_ = IsSrgb(decoder_.get());
        size_t size = 0;
        if (!srgb_ && !outline_.grey &&
            JxlDecoderGetICCProfileSize(decoder_.get(), nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) ==
                JXL_DEC_SUCCESS &&
            size > 0 && size <= bytes_.size() + (1u << 20)) {
          icc_.resize(size);
          if (JxlDecoderGetColorAsICCProfile(decoder_.get(), nullptr, JXL_COLOR_PROFILE_TARGET_DATA, icc_.data(),
                                             size) != JXL_DEC_SUCCESS)
            icc_.clear();
        }
        break;
      }
      case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
        size_t size = 0;
        // The buffer must be the displayed size, tightly packed: RGBA at 640×480 needs 4 × 640 ×
        // 480 = 1,228,800 bytes, and any other size is refused.
        if (JxlDecoderImageOutBufferSize(decoder_.get(), &format, &size) != JXL_DEC_SUCCESS ||
            size != static_cast<size_t>(channels) * outline_.width * outline_.height)
          return false;
        pixels.resize(size);
        if (JxlDecoderSetImageOutBuffer(decoder_.get(), &format, pixels.data(), size) != JXL_DEC_SUCCESS)
          return false;
        break;
      }
      // The loop ends once this frame's pixels are in the buffer.
      case JXL_DEC_FULL_IMAGE: done = true; break;
      default: return false;
    }
  }
  if (!AllocateImage(bitmap, outline_.width, outline_.height, pxpf24RGB)) return false;
  const int width = static_cast<int>(outline_.width), height = static_cast<int>(outline_.height);
  bool transparent = false;
  // The alpha channel is created only when some pixel is below 255, so opaque frames come out
  // without one.
  if (outline_.alpha)
    for (size_t i = static_cast<size_t>(channels) - 1; i < pixels.size() && !transparent; i += static_cast<size_t>(channels))
      transparent = pixels[i] != 255;
  TPxBitmap* alpha = transparent ? &bitmap.AlphaChannel() : nullptr;
  for (int y = 0; y < height; ++y) {
    // Rows are packed with no padding, channels × width bytes each.
    const uint8_t* src = pixels.data() + static_cast<size_t>(channels) * static_cast<size_t>(width) * static_cast<size_t>(y);
    uint8_t* row = bitmap.Scanline(y);
    uint8_t* a = alpha ? alpha->Scanline(y) : nullptr;
    for (int x = 0; x < width; ++x, src += channels) {
      if (outline_.grey)
        PutRGB(row, x, src[0], src[0], src[0]);
      else
        PutRGB(row, x, src[0], src[1], src[2]);
      if (a) a[x] = src[channels - 1];
    }
  }
  SettleAlpha(bitmap);
  // The whole bitmap is converted after it is built, using the profile read before the first
  // frame.
  if (!srgb_) ConvertProfileToSrgb(icc_, bitmap);
  params.Width = width;
  params.Height = height;
  return true;
}

}  // namespace

bool ReadJxl(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params) {
  TJxlFrames frames;
  if (!frames.Open(stream)) return false;
  // The count is set before the index check, so a caller learns it even when the index is out of
  // range.
  params.ImageCount = frames.FrameCount();
  if (params.ImageIndex < 0 || params.ImageIndex >= frames.FrameCount()) return false;
  // The frames before the requested one are skipped without decoding, then that one frame is read.
  frames.Skip(params.ImageIndex);
  return frames.ReadNext(bitmap, params);
}

std::unique_ptr<TPxFrameReader> OpenJxlFrames(TPxReadStream& stream) {
  auto frames = std::make_unique<TJxlFrames>();
  // Returns nullptr when the input is empty or its outline or decoder cannot be set up.
  if (!frames->Open(stream)) return nullptr;
  return frames;
}

}  // namespace quill
