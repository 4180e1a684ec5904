// The HD Photo writer, through jxrlib: JPEG XR in its TIFF-style container,
// full colour resolution (4:4:4) at a fine quantiser, with the page's
// resolution (300 dpi when it has none). The library encodes in a
// short-lived child process (the helper program), as it decodes, so a fault in it fails the
// export with a message instead of ending the program; the parent writes
// the file.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "imageformats/encoding.h"
#include "system/childprocess.h"

// Last, as it defines min and max as macros.
#include <JXRGlue.h>
#undef min
#undef max

namespace quill::writers {

namespace {

// The quantiser index (1 would be lossless); small values keep the page
// within a few levels of its pixels.
constexpr U8 kQuantiser = 8;

// The encoded file, grown as the library writes and seeks.
struct TGrowingBuffer {
  std::vector<uint8_t> bytes;
  size_t position = 0;
};

TGrowingBuffer& BufferOf(WMPStream* stream) { return *static_cast<TGrowingBuffer*>(stream->state.pvObj); }

ERR BufferWrite(WMPStream* me, const void* data, size_t count) {
  TGrowingBuffer& b = BufferOf(me);
  if (b.position + count > b.bytes.size()) b.bytes.resize(b.position + count);
  std::memcpy(b.bytes.data() + b.position, data, count);
  b.position += count;
  return WMP_errSuccess;
}

ERR BufferRead(WMPStream* me, void* data, size_t count) {
  TGrowingBuffer& b = BufferOf(me);
  if (b.position + count > b.bytes.size()) return WMP_errBufferOverflow;
  std::memcpy(data, b.bytes.data() + b.position, count);
  b.position += count;
  return WMP_errSuccess;
}

ERR BufferSetPos(WMPStream* me, size_t position) {
  BufferOf(me).position = position;
  return WMP_errSuccess;
}

ERR BufferGetPos(WMPStream* me, size_t* position) {
  *position = BufferOf(me).position;
  return WMP_errSuccess;
}

Bool BufferEnd(WMPStream* me) { return BufferOf(me).position >= BufferOf(me).bytes.size(); }

ERR BufferClose(WMPStream**) { return WMP_errSuccess; }

// Runs in the child: encodes `pixels` (rows of 3 × width bytes, B, G, R)
// and sends the file's length and bytes.
bool EncodeToPipe(std::vector<uint8_t>& pixels, int width, int height, int dpi, int fd) {
  const size_t rowBytes = static_cast<size_t>(width) * 3;
  TGrowingBuffer buffer;
  WMPStream stream{};
  stream.state.pvObj = &buffer;
  stream.fMem = FALSE;
  stream.Close = BufferClose;
  stream.EOS = BufferEnd;
  stream.Read = BufferRead;
  stream.Write = BufferWrite;
  stream.SetPos = BufferSetPos;
  stream.GetPos = BufferGetPos;

  CWMIStrCodecParam settings{};
  settings.bVerbose = FALSE;
  settings.cfColorFormat = YUV_444;
  settings.bdBitDepth = BD_LONG;
  settings.bfBitstreamFormat = SPATIAL;
  settings.bProgressiveMode = FALSE;
  settings.olOverlap = OL_ONE;
  settings.sbSubband = SB_ALL;
  settings.uAlphaMode = 0;
  settings.uiDefaultQPIndex = kQuantiser;

  PKImageEncode* encoder = nullptr;
  if (Failed(PKImageEncode_Create_WMP(&encoder)) ||
      Failed(encoder->Initialize(encoder, &stream, &settings, sizeof settings)) ||
      Failed(encoder->SetPixelFormat(encoder, GUID_PKPixelFormat24bppBGR)) ||
      Failed(encoder->SetSize(encoder, width, height)) ||
      Failed(encoder->SetResolution(encoder, static_cast<Float>(dpi), static_cast<Float>(dpi))) ||
      Failed(encoder->WritePixels(encoder, static_cast<U32>(height), pixels.data(), static_cast<U32>(rowBytes))))
    return false;
  const uint64_t length = buffer.bytes.size();
  return platform::WriteAll(fd, &length, sizeof length) && platform::WriteAll(fd, buffer.bytes.data(), buffer.bytes.size());
}

// Reads exactly `count` bytes from the descriptor.
bool ReadAll(int fd, void* data, size_t count) {
  auto* bytes = static_cast<uint8_t*>(data);
  while (count > 0) {
    const ssize_t n = ::read(fd, bytes, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

// What the child reads: the page's size, then its rows.
struct TPageHeader {
  int32_t Width = 0;
  int32_t Height = 0;
};

}  // namespace

bool HdPhotoWriteTask(std::span<const std::string> arguments, int input, int output) {
  if (arguments.size() != 1) return false;
  const int dpi = std::atoi(arguments[0].c_str());
  TPageHeader header;
  if (!ReadAll(input, &header, sizeof header)) return false;
  if (header.Width <= 0 || header.Height <= 0 || header.Width > (1 << 20) || header.Height > (1 << 20)) return false;
  std::vector<uint8_t> pixels(static_cast<size_t>(header.Width) * 3 * static_cast<size_t>(header.Height));
  if (!ReadAll(input, pixels.data(), pixels.size())) return false;
  return EncodeToPipe(pixels, header.Width, header.Height, dpi > 0 ? dpi : 300, output);
}

void WriteHdPhoto(const TPxBitmap& page, const TIOParamsVals& params, TAtomicFile& file) {
  TPxBitmap copy;
  const TPxBitmap& rgb = As24Bit(page, copy);
  if (rgb.IsEmpty()) throw platform::CannotCreateFileError(file.Target(), "The page is empty.");
  const int dpi = params.DpiX > 0 ? params.DpiX : 300;
  // The page goes to the child through a socket: its size, then its rows.
  const TPageHeader header{rgb.Width(), rgb.Height()};
  const size_t rowBytes = static_cast<size_t>(rgb.Width()) * 3;
  std::vector<uint8_t> input(sizeof header + rowBytes * static_cast<size_t>(rgb.Height()));
  std::memcpy(input.data(), &header, sizeof header);
  for (int y = 0; y < rgb.Height(); ++y)
    std::memcpy(input.data() + sizeof header + rowBytes * static_cast<size_t>(y), rgb.Scanline(y), rowBytes);
  std::vector<uint8_t> encoded;
  // A page of a few hundred megapixels takes a while to encode.
  platform::TChildLimits limits;
  limits.WallTime = std::chrono::minutes(5);
  limits.CpuSeconds = 300;
  const bool ok = platform::RunContained(
      platform::TChildTask{kHdPhotoWriteTask, {std::to_string(dpi)}, -1, input},
      [&](platform::TChildPipe& pipe) {
        uint64_t length = 0;
        // The file cannot be much larger than the pixels.
        const uint64_t most = 2 * static_cast<uint64_t>(rgb.Width()) * static_cast<uint64_t>(rgb.Height()) * 3 + (1 << 20);
        if (!pipe.ReadExact(&length, sizeof length) || length == 0 || length > most) return false;
        encoded.resize(static_cast<size_t>(length));
        return pipe.ReadExact(encoded.data(), encoded.size());
      },
      limits);
  if (!ok) throw platform::CannotCreateFileError(file.Target(), "The HD Photo encoder failed.");
  file.Write(encoded.data(), encoded.size());
}

}  // namespace quill::writers
