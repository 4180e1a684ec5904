// The GIF writer: the page reduced to 256 colours (neuquant.h), then the
// headers and the LZW-coded pixels through giflib.
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <exception>
#include <string>

#include "imageformats/neuquant.h"
#include "imageformats/encoding.h"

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
