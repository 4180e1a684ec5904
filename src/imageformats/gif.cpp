#include "imageformats/gif.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "imageformats/encoding.h"
#include "imageformats/neuquant.h"

namespace quill {

namespace {

int ReadProc(GifFileType* gif, GifByteType* data, int count) {
  return static_cast<int>(static_cast<TPxReadStream*>(gif->UserData)->Read(data, static_cast<size_t>(count)));
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

// Skips the compressed data of an image that is not wanted.
bool SkipImageData(GifFileType* gif) {
  int codeSize = 0;
  GifByteType* block = nullptr;
  if (DGifGetCode(gif, &codeSize, &block) != GIF_OK) return false;
  while (block) {
    if (DGifGetCodeNext(gif, &block) != GIF_OK) return false;
  }
  return true;
}

bool DecodeFrame(GifFileType* gif, const GraphicsControlBlock& control, TPxBitmap& bitmap, TIOParamsVals& params) {
  const GifImageDesc& desc = gif->Image;
  if (desc.Width <= 0 || desc.Height <= 0 || !AcceptImageSize(desc.Width, desc.Height)) return false;
  const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
  if (!map || !map->Colors || map->ColorCount <= 0) return false;
  const int width = desc.Width, height = desc.Height;

  TRGB palette[256] = {};
  const int count = std::min(map->ColorCount, 256);
  for (int i = 0; i < count; ++i) palette[i] = TRGB{map->Colors[i].Blue, map->Colors[i].Green, map->Colors[i].Red};
  const int transparent = control.TransparentColor;
  int whiteIndex = 0;
  const bool bilevel = transparent < 0 && IsBlackAndWhite(palette, count, whiteIndex);

  params.Width = width;
  params.Height = height;
  params.GifXPos = desc.Left;
  params.GifYPos = desc.Top;
  params.GifDelayTime = control.DelayTime;
  params.GifAction = control.DisposalMode;
  params.GifTransparent = transparent >= 0;
  if (transparent >= 0 && transparent < 256) params.GifTranspColor = ToColor(palette[transparent]);

  if (!AllocateImage(bitmap, width, height, bilevel ? pxpf1Bit : pxpf24RGB)) return false;
  TPxBitmap* alpha = transparent >= 0 ? &bitmap.AlphaChannel() : nullptr;
  // Each row goes through one row of palette indexes into its place (an
  // interlaced image's rows come in four passes).
  std::vector<GifPixelType> indexes(static_cast<size_t>(width));
  const auto putRow = [&](int y) {
    if (DGifGetLine(gif, indexes.data(), width) != GIF_OK) return false;
    uint8_t* row = bitmap.Scanline(y);
    if (bilevel) {
      for (int x = 0; x < width; ++x) PutBit(row, x, indexes[x] == whiteIndex);
      return true;
    }
    for (int x = 0; x < width; ++x) std::memcpy(row + 3 * x, &palette[indexes[x]], 3);
    if (alpha) {
      uint8_t* a = alpha->Scanline(y);
      for (int x = 0; x < width; ++x) a[x] = indexes[x] == transparent ? 0 : 255;
    }
    return true;
  };
  if (desc.Interlace) {
    static constexpr int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
      for (int y = kStart[pass]; y < height; y += kStep[pass])
        if (!putRow(y)) return false;
  } else {
    for (int y = 0; y < height; ++y)
      if (!putRow(y)) return false;
  }
  SettleAlpha(bitmap);
  return true;
}

// Walks the records of a GIF file: each NextImage moves to the next image
// descriptor, with the graphic control block that came before it.
class TGifWalker {
 public:
  explicit TGifWalker(TPxReadStream& stream) {
    stream.Seek(0);
    int error = 0;
    gif_.reset(DGifOpen(&stream, ReadProc, &error));
  }
  // Null when the stream holds no GIF header.
  GifFileType* File() const { return gif_.get(); }
  // Sets `color` to the file's background colour, when the file names one.
  void Background(TColor& color) const {
    if (gif_->SColorMap && gif_->SBackGroundColor < gif_->SColorMap->ColorCount) {
      const GifColorType c = gif_->SColorMap->Colors[gif_->SBackGroundColor];
      color = RGBColor(c.Red, c.Green, c.Blue);
    }
  }
  // False at the end of the file, or where it is damaged.
  bool NextImage(GraphicsControlBlock& control) {
    control = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    for (;;) {
      GifRecordType type = UNDEFINED_RECORD_TYPE;
      if (DGifGetRecordType(gif_.get(), &type) != GIF_OK || type != EXTENSION_RECORD_TYPE)
        return type == IMAGE_DESC_RECORD_TYPE && DGifGetImageDesc(gif_.get()) == GIF_OK;
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif_.get(), &code, &ext) != GIF_OK) return false;
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4) DGifExtensionToGCB(ext[0], ext + 1, &control);
      while (ext)
        if (DGifGetExtensionNext(gif_.get(), &ext) != GIF_OK) return false;
    }
  }

 private:
  std::unique_ptr<GifFileType, GifCloser> gif_;
};

// Every frame of a GIF file in order, composed when there are several. The
// frames are counted first, by a pass that skips their compressed data.
class TGifFrames final : public TPxFrameReader {
 public:
  explicit TGifFrames(TPxReadStream& stream) : stream_(stream) {}

  bool Open() {
    {
      TGifWalker counter(stream_);
      if (!counter.File()) return false;
      GraphicsControlBlock control;
      while (counter.NextImage(control) && SkipImageData(counter.File())) ++count_;
    }
    walker_.emplace(stream_);
    return walker_->File() != nullptr && count_ > 0;
  }
  int FrameCount() const override { return count_; }
  bool ReadNext(TPxBitmap& bitmap, TIOParamsVals& params) override {
    GraphicsControlBlock control;
    if (next_ >= count_ || !walker_->NextImage(control)) return false;
    walker_->Background(params.BackgroundColor);
    if (!DecodeFrame(walker_->File(), control, bitmap, params)) return false;
    params.ImageIndex = next_;
    params.ImageCount = count_;
    if (next_++ == 0 && count_ > 1) composing_ = composer_.Begin(stream_, params.BackgroundColor);
    return !composing_ || composer_.Compose(bitmap, params);
  }

 private:
  TPxReadStream& stream_;
  std::optional<TGifWalker> walker_;
  int count_ = 0;
  int next_ = 0;
  TPxGifComposer composer_;
  bool composing_ = false;
};

}  // namespace

bool ReadGif(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params) {
  TGifWalker walker(stream);
  if (!walker.File()) return false;
  walker.Background(params.BackgroundColor);
  GraphicsControlBlock control;
  int frame = 0;
  bool decoded = false;
  while (walker.NextImage(control)) {
    if (frame == params.ImageIndex) {
      if (!DecodeFrame(walker.File(), control, bitmap, params)) return false;
      decoded = true;
    } else if (!SkipImageData(walker.File())) {
      break;
    }
    ++frame;
  }
  params.ImageCount = frame;
  return decoded;
}

std::unique_ptr<TPxFrameReader> OpenGifFrames(TPxReadStream& stream) {
  auto frames = std::make_unique<TGifFrames>(stream);
  if (!frames->Open()) return nullptr;
  return frames;
}

bool TPxGifComposer::Begin(TPxReadStream& stream, TColor background) {
  uint8_t head[10];
  if (stream.ReadAt(0, head, 10) != 10 || std::memcmp(head, "GIF", 3) != 0) return false;
  const int width = std::max<int>(1, Le16(head + 6)), height = std::max<int>(1, Le16(head + 8));
  if (!AcceptImageSize(width, height)) return false;
  background_ = ToRGB(background);
  canvas_.Allocate(width, height, pxpf24RGB);
  canvas_.Fill(background);
  TPxBitmap& alpha = canvas_.AlphaChannel();
  std::memset(alpha.Bits(), 0, alpha.ByteSize());
  alpha.SetFull(false);
  disposePrevious_ = false;
  return true;
}

bool TPxGifComposer::Enlarge(int64_t width, int64_t height) {
  if (width <= canvas_.Width() && height <= canvas_.Height()) return true;
  width = std::max<int64_t>(width, canvas_.Width());
  height = std::max<int64_t>(height, canvas_.Height());
  // The canvas is what every later entry is a copy of: it keeps to the same
  // limit as any decoded picture.
  if (!AcceptImageSize(width, height)) return false;
  TPxBitmap larger(static_cast<int>(width), static_cast<int>(height), pxpf24RGB);
  larger.Fill(ToColor(background_));
  TPxBitmap& alpha = larger.AlphaChannel();
  std::memset(alpha.Bits(), 0, alpha.ByteSize());
  for (int y = 0; y < canvas_.Height(); ++y) {
    std::memcpy(larger.Scanline(y), canvas_.Scanline(y), 3 * static_cast<size_t>(canvas_.Width()));
    std::memcpy(alpha.Scanline(y), canvas_.AlphaChannel().Scanline(y), static_cast<size_t>(canvas_.Width()));
  }
  canvas_ = std::move(larger);
  return true;
}

bool TPxGifComposer::Compose(TPxBitmap& frame, const TIOParamsVals& params) {
  const int left = std::max(0, params.GifXPos), top = std::max(0, params.GifYPos);
  if (!Enlarge(int64_t{left} + frame.Width(), int64_t{top} + frame.Height())) return false;
  // The area of a frame with disposal 2 goes back to the background before
  // the next frame is drawn.
  if (disposePrevious_) {
    TPxBitmap& alpha = canvas_.AlphaChannel();
    const int x0 = std::max(0, prevX_), y0 = std::max(0, prevY_);
    const int x1 = std::min(canvas_.Width(), prevX_ + prevWidth_), y1 = std::min(canvas_.Height(), prevY_ + prevHeight_);
    for (int y = y0; y < y1; ++y) {
      uint8_t* row = canvas_.Scanline(y);
      for (int x = x0; x < x1; ++x) std::memcpy(row + 3 * x, &background_, 3);
      if (x1 > x0) std::memset(alpha.Scanline(y) + x0, 0, static_cast<size_t>(x1 - x0));
    }
  }

  const TPxPixelFormat format = frame.PixelFormat();
  if (format != pxpf24RGB) frame.ConvertTo(pxpf24RGB);
  TPxBitmap& alpha = canvas_.AlphaChannel();
  const TPxBitmap* frameAlpha = frame.AlphaChannelOrNull();
  for (int y = 0; y < frame.Height(); ++y) {
    const uint8_t* src = frame.Scanline(y);
    const uint8_t* srcAlpha = frameAlpha ? frameAlpha->Scanline(y) : nullptr;
    uint8_t* dst = canvas_.Scanline(top + y) + 3 * left;
    uint8_t* dstAlpha = alpha.Scanline(top + y) + left;
    for (int x = 0; x < frame.Width(); ++x) {
      const int w = srcAlpha ? srcAlpha[x] : 255;
      if (w == 255) {
        std::memcpy(dst + 3 * x, src + 3 * x, 3);
      } else if (w > 0) {
        for (int c = 0; c < 3; ++c) dst[3 * x + c] = BlendChannel(dst[3 * x + c], src[3 * x + c], w);
      }
      dstAlpha[x] = std::max<uint8_t>(dstAlpha[x], static_cast<uint8_t>(w));
    }
  }
  disposePrevious_ = params.GifAction == 2;
  prevX_ = left;
  prevY_ = top;
  prevWidth_ = frame.Width();
  prevHeight_ = frame.Height();

  SettleAlpha(canvas_);
  if (format == pxpf24RGB) {
    // The entry is the canvas itself, lent: whoever stores it copies it
    // before the next frame changes the canvas. A canvas as large as a
    // picture can be is then in memory once, not once more per frame.
    frame = TPxBitmap::Wrap(canvas_.Bits(), canvas_.Width(), canvas_.Height(), pxpf24RGB);
    frame.WrapAlphaChannel(canvas_.AlphaChannel().Bits());
    frame.AlphaChannel().SetFull(canvas_.AlphaChannel().Full());
  } else {
    frame.Assign(canvas_);
    frame.ConvertTo(format);
  }
  return true;
}

}  // namespace quill

// ---- Writing --------------------------------------------------------------
// The GIF writer: the page reduced to 256 colours (neuquant.h), then the
// headers and the LZW-coded pixels through giflib.

namespace quill::writers {

namespace {

constexpr int kMaxSide = 65535;  // the 16-bit size fields

// giflib hands every byte to this function; an exception from the file is
// kept here (it must not cross giflib's C frames) and raised afterwards.
struct TGifOutput {
  TBufferedWriter* writer;
  std::exception_ptr error;
};

int Output(GifFileType* gif, const GifByteType* data, int count) {
  auto* output = static_cast<TGifOutput*>(gif->UserData);
  if (output->error) return 0;
  try {
    output->writer->Put(data, static_cast<size_t>(count));
    return count;
  } catch (...) {
    output->error = std::current_exception();
    return 0;
  }
}

// Owns the giflib handle; closing writes the trailer.
class TGifHandle {
 public:
  explicit TGifHandle(TGifOutput& output) {
    int error = 0;
    gif_ = EGifOpen(&output, Output, &error);
    if (gif_ == nullptr) throw ECodecError(GifErrorString(error));
  }
  ~TGifHandle() {
    if (gif_ != nullptr) EGifCloseFile(gif_, nullptr);
  }
  TGifHandle(const TGifHandle&) = delete;
  TGifHandle& operator=(const TGifHandle&) = delete;
  GifFileType* operator->() const { return gif_; }
  GifFileType* Get() const { return gif_; }
  // Writes the trailer and frees the handle.
  int Close() {
    int error = 0;
    const int result = EGifCloseFile(gif_, &error);
    gif_ = nullptr;
    return result == GIF_OK ? 0 : error;
  }

 private:
  GifFileType* gif_ = nullptr;
};

// The colour map giflib writes, freed on every path.
struct TColorMap {
  explicit TColorMap(const TPxPalette& palette) {
    std::array<GifColorType, 256> colors{};
    for (size_t i = 0; i < 256; ++i) colors[i] = GifColorType{palette[i].r, palette[i].g, palette[i].b};
    map = GifMakeMapObject(256, colors.data());
    if (map == nullptr) throw ECodecError("Out of memory for the colour table");
  }
  ~TColorMap() { GifFreeMapObject(map); }
  TColorMap(const TColorMap&) = delete;
  TColorMap& operator=(const TColorMap&) = delete;
  ColorMapObject* map;
};

// Rows in the order they are stored: top down, or in the four passes of an
// interlaced image (every 8th row from 0, every 8th from 4, every 4th from
// 2, every 2nd from 1).
std::vector<int> RowOrder(int height, bool interlaced) {
  std::vector<int> rows;
  rows.reserve(static_cast<size_t>(height));
  if (!interlaced) {
    for (int y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  constexpr int kStart[] = {0, 4, 2, 1};
  constexpr int kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
  return rows;
}

}  // namespace

void WriteGif(const TPxBitmap& source, const TIOParamsVals& params, TAtomicFile& file) {
  TPxBitmap copy;
  const TPxBitmap& page = As24Bit(source, copy);
  const int left = std::clamp(params.GifXPos, 0, kMaxSide);
  const int top = std::clamp(params.GifYPos, 0, kMaxSide);
  if (page.Width() + left > kMaxSide || page.Height() + top > kMaxSide)
    throw ECodecError("The page is too large for GIF (65535 pixels a side at most)");

  const TReducedPage reduced = ReduceTo256Colors(page);
  const uint8_t background = reduced.Nearest(ToRGB(params.BackgroundColor));
  const uint8_t transparent = reduced.Nearest(ToRGB(params.GifTransparent ? params.GifTranspColor : clBlack));
  TColorMap colors(reduced.Palette);

  TBufferedWriter writer(file);
  TGifOutput output{&writer, nullptr};
  TGifHandle gif(output);
  auto check = [&](int result) {
    if (output.error) std::rethrow_exception(output.error);
    if (result != GIF_OK) throw ECodecError(GifErrorString(gif->Error));
  };
  EGifSetGifVersion(gif.Get(), params.GifVersion != "GIF87a");
  check(EGifPutScreenDesc(gif.Get(), page.Width() + left, page.Height() + top, 8, background, colors.map));

  // Graphic control extension: disposal method, transparency flag, delay in
  // hundredths of a second, transparent index.
  const int disposal = std::clamp(params.GifAction, 0, 7);
  const int delay = std::clamp(params.GifDelayTime, 0, 65535);
  const GifByteType control[4] = {static_cast<GifByteType>((disposal << 2) | (params.GifTransparent ? 1 : 0)),
                                  static_cast<GifByteType>(delay & 0xFF), static_cast<GifByteType>(delay >> 8),
                                  transparent};
  check(EGifPutExtension(gif.Get(), GRAPHICS_EXT_FUNC_CODE, 4, control));

  check(EGifPutImageDesc(gif.Get(), left, top, page.Width(), page.Height(), params.GifInterlaced, nullptr));
  std::vector<GifPixelType> line(static_cast<size_t>(page.Width()));
  for (int y : RowOrder(page.Height(), params.GifInterlaced)) {
    const uint8_t* indices = reduced.Index.data() + static_cast<size_t>(y) * static_cast<size_t>(page.Width());
    std::copy(indices, indices + page.Width(), line.begin());
    check(EGifPutLine(gif.Get(), line.data(), page.Width()));
  }
  const int closeError = gif.Close();
  if (output.error) std::rethrow_exception(output.error);
  if (closeError != 0) throw ECodecError(GifErrorString(closeError));
  writer.Flush();
}

}  // namespace quill::writers
