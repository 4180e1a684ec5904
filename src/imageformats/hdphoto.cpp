#include "imageformats/hdphoto.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/numbers.h"
#include "system/childprocess.h"

// Last, as it defines min and max as macros.
#include <JXRGlue.h>
#undef min
#undef max

namespace quill {

namespace {

// What the child sends before the rows: a mark, the size, and the
// resolution in hundredths of a dot per inch.
struct TPictureHeader {
  uint32_t Mark = 0x50484451;  // "QDHP"
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t DpiX100 = 0;
  int32_t DpiY100 = 0;
};

// Each pixel of the picture may take this many bytes inside the library
// (its own buffers, the converted rows); more than that fails the decoding.
constexpr uint64_t kBytesPerPixel = 24;
constexpr uint64_t kBaseBudget = 256ull << 20;

// Runs in the child: decodes the file's bytes and writes the header
// and the rows (B, G, R per pixel) into the pipe.
bool DecodeToPipe(std::span<const uint8_t> file, int fd) {
  PKCodecFactory* factory = nullptr;
  if (Failed(PKCreateCodecFactory(&factory, WMP_SDK_VERSION))) return false;
  WMPStream* stream = nullptr;
  if (Failed(CreateWS_Memory(&stream, const_cast<uint8_t*>(file.data()), file.size()))) return false;
  PKImageDecode* decoder = nullptr;
  if (Failed(PKImageDecode_Create_WMP(&decoder)) || Failed(decoder->Initialize(decoder, stream))) return false;
  I32 width = 0, height = 0;
  if (Failed(decoder->GetSize(decoder, &width, &height)) || !AcceptImageSize(width, height)) return false;
  platform::LimitChildMemory(kBaseBudget + kBytesPerPixel * static_cast<uint64_t>(width) * static_cast<uint64_t>(height));
  Float dpiX = 0, dpiY = 0;
  if (Failed(decoder->GetResolution(decoder, &dpiX, &dpiY))) dpiX = dpiY = 0;
  PKFormatConverter* converter = nullptr;
  char extension[] = ".tif";
  if (Failed(factory->CreateFormatConverter(&converter)) ||
      Failed(converter->Initialize(converter, decoder, extension, GUID_PKPixelFormat24bppRGB)))
    return false;
  // The library works in blocks of 16 × 16 pixels; room for whole blocks.
  const size_t stride = (static_cast<size_t>(width) * 3 + 127) & ~size_t{127};
  const size_t rows = (static_cast<size_t>(height) + 15) & ~size_t{15};
  std::vector<uint8_t> pixels(stride * rows);
  const PKRect all{0, 0, width, height};
  if (Failed(converter->Copy(converter, &all, pixels.data(), static_cast<U32>(stride)))) return false;

  TPictureHeader header;
  header.Width = width;
  header.Height = height;
  auto hundredths = [](Float dpi) {
    return std::isfinite(dpi) && dpi > 0 && dpi < 1e6 ? static_cast<int32_t>(std::lround(dpi * 100)) : 0;
  };
  header.DpiX100 = hundredths(dpiX);
  header.DpiY100 = hundredths(dpiY);
  if (!platform::WriteAll(fd, &header, sizeof header)) return false;
  for (I32 y = 0; y < height; ++y) {
    uint8_t* row = pixels.data() + static_cast<size_t>(y) * stride;
    for (I32 x = 0; x < width; ++x) std::swap(row[3 * x], row[3 * x + 2]);
    if (!platform::WriteAll(fd, row, static_cast<size_t>(width) * 3)) return false;
  }
  return true;
}

// Whether the coded image (and its alpha plane, when there is one) that the
// container's first directory points to lies wholly inside the file. The
// library would decode a cut file's missing part as grey without a word.
bool CodedDataComplete(std::span<const uint8_t> file) {
  if (file.size() < 8 || file[0] != 'I' || file[1] != 'I') return false;
  const uint64_t directory = Le32(file.data() + 4);
  if (directory + 2 > file.size()) return false;
  const size_t count = Le16(file.data() + directory);
  if (directory + 2 + 12 * count > file.size()) return false;
  uint64_t value[4] = {};  // image offset, image bytes, alpha offset, alpha bytes
  bool found[4] = {};
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* entry = file.data() + directory + 2 + 12 * i;
    const uint16_t tag = Le16(entry), type = Le16(entry + 2);
    if (tag < 0xBCC0 || tag > 0xBCC3) continue;
    value[tag - 0xBCC0] = type == 3 ? Le16(entry + 8) : Le32(entry + 8);
    found[tag - 0xBCC0] = true;
  }
  if (!found[0] || !found[1] || value[1] == 0 || value[0] + value[1] > file.size()) return false;
  return !found[2] || (found[3] && value[2] + value[3] <= file.size());
}

}  // namespace

bool HdPhotoReadTask(std::span<const std::string> arguments, int input, int output) {
  if (arguments.size() != 1 || !TakeMaxImagePixels(arguments[0])) return false;
  const std::unique_ptr<TPxReadStream> stream = TPxReadStream::OpenDescriptor(input);
  if (!stream) return false;
  std::vector<uint8_t> storage;
  const std::span<const uint8_t> file = stream->AllBytes(storage);
  return !file.empty() && DecodeToPipe(file, output);
}

bool ReadHdPhoto(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params) {
  std::vector<uint8_t> storage;
  const std::span<const uint8_t> file = stream.AllBytes(storage);
  if (file.size() < 16 || !CodedDataComplete(file)) return false;
  const TChildInput input(stream);
  if (!input.Valid()) return false;
  TPictureHeader header;
  const bool ok = platform::RunContained(
      platform::TChildTask{kHdPhotoReadTask, {std::to_string(MaxImagePixels())}, input.Descriptor(), {}},
      [&](platform::TChildPipe& pipe) {
        if (!pipe.ReadExact(&header, sizeof header) || header.Mark != TPictureHeader{}.Mark) return false;
        if (!AllocateImage(bitmap, header.Width, header.Height, pxpf24RGB)) return false;
        for (int y = 0; y < header.Height; ++y)
          if (!pipe.ReadExact(bitmap.Scanline(y), static_cast<size_t>(header.Width) * 3)) return false;
        return true;
      });
  if (!ok) {
    bitmap.Free();
    return false;
  }
  params.ImageCount = 1;
  params.DpiX = static_cast<int32_t>(Round(header.DpiX100 / 100.0));
  params.DpiY = static_cast<int32_t>(Round(header.DpiY100 / 100.0));
  return true;
}

}  // namespace quill

// ---- Writing --------------------------------------------------------------
// The HD Photo writer, through jxrlib: JPEG XR in its TIFF-style container,
// full colour resolution (4:4:4) at a fine quantiser, with the page's
// resolution (300 dpi when it has none). The library encodes in a
// short-lived child process (the helper program), as it decodes, so a fault in it fails the
// export with a message instead of ending the program; the parent writes
// the file.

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
