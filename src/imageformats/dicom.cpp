/*
 * Decodes one frame of a DICOM file through GDCM, and can run that decoding in a child process
 * that sends the result back through a pipe. DecodeDicomFrame reads the header through
 * TStreamBuffer, checks the geometry and the pixel format, then reads only the requested frame's
 * region and converts it with DecodeGrey, DecodeColour or DecodePalette. ReadDicom starts a child
 * running DicomFrameTask, which narrows the child's memory to a header allowance, calls
 * DecodeDicomFrame and writes the frame count, the size and the rows. The parent checks the size
 * again and copies the rows into the bitmap. tInChild is the state the two sides share: it tells
 * the decoding to widen the memory limit once the frame's size is known.
 */
#include "imageformats/dicom.h"

#include <gdcmBoxRegion.h>
#include <gdcmImageRegionReader.h>
#include <gdcmTrace.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <limits>
#include <mutex>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "system/childprocess.h"

namespace quill {

namespace {

// A read-only std::streambuf over a TPxReadStream, for the library's
// istream interface. Reads go through the stream's positional reads, so the
// stream's own position is left alone.
class TStreamBuffer : public std::streambuf {
 public:
  // A 64 KiB window. start_ and next_ map it to stream offsets.
  explicit TStreamBuffer(TPxReadStream& stream) : stream_(stream), buffer_(1 << 16) {}

 protected:
  int_type underflow() override {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // Refills the window from next_, the offset just past the last chunk read. A read of zero
    // bytes means the end of the stream.
    const size_t got = stream_.ReadAt(next_, buffer_.data(), buffer_.size());
    if (got == 0) return traits_type::eof();
    start_ = next_;
    next_ += static_cast<int64_t>(got);
    setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
    return traits_type::to_int_type(*gptr());
  }

  pos_type seekoff(off_type offset, std::ios_base::seekdir dir, std::ios_base::openmode which) override {
    // Only reading positions exist. A request for the output side gets -1, which is the streambuf
    // failure value.
    if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
    int64_t base = 0;
    if (dir == std::ios_base::cur)
      base = Current();
    else if (dir == std::ios_base::end)
      base = stream_.Size();
    // seekpos checks the range, so an offset before 0 or past the end fails there.
    return seekpos(pos_type(base + offset), which);
  }

  pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
    const int64_t target = static_cast<int64_t>(position);
    if (!(which & std::ios_base::in) || target < 0 || target > stream_.Size()) return pos_type(off_type(-1));
    // A target inside the current window, its end included, only moves the get pointer and keeps
    // the bytes already read. A target at the end of the window makes the next read call
    // underflow.
    if (target >= start_ && target <= next_ && eback() != nullptr) {
      setg(eback(), eback() + (target - start_), egptr());
    } else {
      // Anywhere else the window is discarded (empty get area), and the next underflow reads from
      // the target.
      next_ = target;
      start_ = target;
      setg(buffer_.data(), buffer_.data(), buffer_.data());
    }
    return pos_type(target);
  }

  std::streamsize showmanyc() override { return stream_.Size() - Current(); }

 private:
  // Before the first read there is no get area, so the position is next_.
  int64_t Current() const { return eback() ? start_ + (gptr() - eback()) : next_; }

  TPxReadStream& stream_;
  std::vector<char> buffer_;
  int64_t start_ = 0;  // stream offset of buffer_[0]
  int64_t next_ = 0;   // stream offset just past what the buffer holds
};

// What reading a file's header may take, beside twice the file's size.
constexpr uint64_t kHeaderMemory = uint64_t{256} << 20;

// Set in the child process that ReadDicom decodes in (never in the program
// itself), whose memory limit the decoding widens once the frame is known.
thread_local bool tInChild = false;

void QuietLibrary() {
  static std::once_flag once;
  // Silences GDCM's debug, warning and error traces, once for the whole process, even when several
  // threads decode at the same time.
  std::call_once(once, [] {
    gdcm::Trace::SetDebug(false);
    gdcm::Trace::SetWarning(false);
    gdcm::Trace::SetError(false);
  });
}

// The first value of a decimal-string element ("40\400" gives 40), or NaN.
double FirstDecimal(const gdcm::DataSet& dataSet, uint16_t group, uint16_t element) {
  const gdcm::Tag tag(group, element);
  if (!dataSet.FindDataElement(tag)) return std::nan("");
  const gdcm::ByteValue* value = dataSet.GetDataElement(tag).GetByteValue();
  if (value == nullptr || value->GetPointer() == nullptr) return std::nan("");
  // Looks at no more than 64 bytes of the value. When there is no backslash, find returns npos and
  // the whole text is kept.
  std::string text(value->GetPointer(), std::min<size_t>(value->GetLength(), 64));
  text = text.substr(0, text.find('\\'));
  char* end = nullptr;
  const double number = std::strtod(text.c_str(), &end);
  // Text that does not start with a number, such as "" or "abc", and values like inf, give NaN,
  // which DecodeGrey treats as no window.
  if (end == text.c_str() || !std::isfinite(number)) return std::nan("");
  return number;
}

// Sample i of a frame buffer, as the file stores it: shifted down to its
// stored bits and sign-extended when the pixel representation is signed.
struct TSampleReader {
  // Either the 8-bit or the 16-bit view of the frame buffer, chosen by bytes.
  const uint8_t* data;
  int bytes;       // 1 or 2
  int shift;       // HighBit + 1 - BitsStored
  uint32_t mask;   // (1 << BitsStored) - 1
  uint32_t sign;   // the sign bit of a signed sample, else 0

  // Example: BitsStored 12, HighBit 11 gives shift 0, mask 0xFFF and sign 0x800. A raw 0xFFF gives
  // v = 4095, whose sign bit is set, so the result is 4095 − 4096 = −1.
  int32_t operator()(size_t i) const {
    uint32_t raw;
    if (bytes == 1) {
      raw = data[i];
    } else {
      uint16_t word;
      // memcpy reads the word in the machine's byte order and does not need the buffer to be
      // aligned.
      std::memcpy(&word, data + 2 * i, 2);
      raw = word;
    }
    const uint32_t v = (raw >> shift) & mask;
    if (sign != 0 && (v & sign) != 0) return static_cast<int32_t>(v) - static_cast<int32_t>(2 * sign);
    return static_cast<int32_t>(v);
  }
};

void PutGrey(uint8_t* row, int x, uint8_t v) { PutRGB(row, x, v, v, v); }

uint8_t Clamp8(double v) { return static_cast<uint8_t>(std::clamp<double>(Round(v), 0, 255)); }

bool DecodeGrey(const TSampleReader& sample, int width, int height, double slope, double intercept, double centre,
                double windowWidth, bool inverted, TPxBitmap& bitmap) {
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  // A window counts only when both of its values are finite and the width is at least 1. Otherwise
  // the frame's own value range is stretched over 0..255.
  const bool windowed = std::isfinite(centre) && std::isfinite(windowWidth) && windowWidth >= 1;
  double low = 0, high = 0;
  if (!windowed) {
    int32_t minimum = std::numeric_limits<int32_t>::max(), maximum = std::numeric_limits<int32_t>::min();
    for (size_t i = 0; i < count; ++i) {
      const int32_t v = sample(i);
      minimum = std::min(minimum, v);
      maximum = std::max(maximum, v);
    }
    // The rescale may turn the order round (a negative slope).
    low = std::min(minimum * slope + intercept, maximum * slope + intercept);
    high = std::max(minimum * slope + intercept, maximum * slope + intercept);
  }
  // At most 65536 stored values: map each once.
  const uint32_t levels = sample.mask + 1;
  std::vector<uint8_t> table(levels);
  for (uint32_t raw = 0; raw < levels; ++raw) {
    int32_t stored = static_cast<int32_t>(raw);
    // The table is indexed by raw bits, so a signed pattern is turned back into its negative value
    // before rescaling, in the same way as TSampleReader does.
    if (sample.sign != 0 && (raw & sample.sign) != 0) stored -= static_cast<int32_t>(2 * sample.sign);
    const double value = stored * slope + intercept;
    uint8_t out;
    if (windowed)
      out = DicomWindow(value, centre, windowWidth);
    else
      out = high > low ? Clamp8((value - low) * 255 / (high - low)) : 0;
    table[raw] = inverted ? static_cast<uint8_t>(255 - out) : out;
  }
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bitmap.Scanline(y);
    const size_t base = static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int x = 0; x < width; ++x)
      PutGrey(row, x, table[static_cast<uint32_t>(sample(base + static_cast<size_t>(x))) & sample.mask]);
  }
  return true;
}

// A colour sample reduced to 8 bits: its top eight stored bits.
uint8_t Colour8(const TSampleReader& sample, size_t i, int bitsStored) {
  const int32_t v = sample(i) & static_cast<int32_t>(sample.mask);
  // Keeps the top eight stored bits. With 12 bits, 4095 >> 4 = 255. With 6 bits, 63 << 2 = 252.
  // The sign is always 0 for colour, so v is never negative here.
  return static_cast<uint8_t>(bitsStored > 8 ? v >> (bitsStored - 8) : v << (8 - bitsStored));
}

void DecodeColour(const TSampleReader& sample, int width, int height, int bitsStored, bool planar, bool ybr,
                  TPxBitmap& bitmap) {
  const size_t plane = static_cast<size_t>(width) * static_cast<size_t>(height);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bitmap.Scanline(y);
    for (int x = 0; x < width; ++x) {
      const size_t p = static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x);
      size_t i0 = 3 * p, i1 = 3 * p + 1, i2 = 3 * p + 2;
      // Example for 2 × 2 pixels (plane 4), pixel p = 1: interleaved samples are at 3, 4 and 5,
      // planar samples at 1, 5 and 9.
      if (planar) i0 = p, i1 = plane + p, i2 = 2 * plane + p;
      const uint8_t a = Colour8(sample, i0, bitsStored), b = Colour8(sample, i1, bitsStored),
                    c = Colour8(sample, i2, bitsStored);
      if (!ybr) {
        PutRGB(row, x, a, b, c);
        continue;
      }
      // Full-range YCbCr.
      const double cb = b - 128.0, cr = c - 128.0;
      // The full-range YCbCr to RGB coefficients, with Cb and Cr centred on 128.
      PutRGB(row, x, Clamp8(a + 1.402 * cr), Clamp8(a - 0.344136 * cb - 0.714136 * cr), Clamp8(a + 1.772 * cb));
    }
  }
}

bool DecodePalette(const gdcm::LookupTable& lut, const std::vector<char>& indexes, int bitsAllocated, int width,
                   int height, TPxBitmap& bitmap) {
  const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
  std::vector<char> rgb(3 * count);
  // The index buffer is given in bytes, count × (bitsAllocated / 8), so 16-bit indexes take twice
  // the input. Decode8 fills the RGB triples row by row.
  if (!lut.Initialized() || !lut.Decode8(rgb.data(), rgb.size(), indexes.data(), count * (bitsAllocated / 8)))
    return false;
  for (int y = 0; y < height; ++y) {
    uint8_t* row = bitmap.Scanline(y);
    const auto* src = reinterpret_cast<const uint8_t*>(rgb.data()) + 3 * static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) PutRGB(row, x, src[3 * x], src[3 * x + 1], src[3 * x + 2]);
  }
  return true;
}

}  // namespace

uint8_t DicomWindow(double value, double centre, double width) {
  // Example: centre 40 and width 400 give middle 39.5 and half 199.5. Values at or below −160
  // become 0, values above 239 become 255, and 39.5 maps to 0.5 × 255 = 127.5 before rounding.
  const double middle = centre - 0.5, half = (width - 1) / 2;
  if (value <= middle - half) return 0;
  if (value > middle + half) return 255;
  return Clamp8(((value - middle) / (width - 1) + 0.5) * 255);
}

bool DecodeDicomFrame(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params) {
  QuietLibrary();
  TStreamBuffer buffer(stream);
  std::istream input(&buffer);
  gdcm::ImageRegionReader reader;
  reader.SetStream(input);
  // Reads the header and the data set up to the pixel data. No pixels are read yet.
  if (!reader.ReadInformation()) return false;
  // The reading stops where the pixel data's value begins.
  const int64_t pixelDataStart = static_cast<int64_t>(input.tellg());
  const gdcm::Image& image = reader.GetImage();
  const unsigned* dims = image.GetDimensions();
  const unsigned dimensions = image.GetNumberOfDimensions();
  if (dims == nullptr || dimensions < 2 || dimensions > 3) return false;
  const int64_t width = dims[0], height = dims[1];
  const int64_t frames = dimensions == 3 ? dims[2] : 1;
  if (frames < 1 || frames > std::numeric_limits<int32_t>::max()) return false;
  // The count is set before the index is checked, so a caller learns how many frames there are
  // even when the index it asked for is refused.
  params.ImageCount = static_cast<int32_t>(frames);
  if (params.ImageIndex < 0 || params.ImageIndex >= frames) return false;
  if (!AcceptImageSize(width, height)) return false;

  const gdcm::PixelFormat& format = image.GetPixelFormat();
  const int samples = format.GetSamplesPerPixel();
  const int bitsAllocated = format.GetBitsAllocated();
  const int bitsStored = format.GetBitsStored();
  const int highBit = format.GetHighBit();
  if (samples != 1 && samples != 3) return false;
  if (bitsAllocated != 8 && bitsAllocated != 16) return false;
  // HighBit must leave room for all stored bits inside the allocated word. Example: 16 allocated,
  // 12 stored, HighBit 11 passes. HighBit 10 fails because it is below 12 − 1.
  if (bitsStored < 1 || bitsStored > bitsAllocated || highBit < bitsStored - 1 || highBit >= bitsAllocated)
    return false;

  const gdcm::PhotometricInterpretation::PIType photometric = image.GetPhotometricInterpretation();
  using PI = gdcm::PhotometricInterpretation;
  const bool grey = photometric == PI::MONOCHROME1 || photometric == PI::MONOCHROME2;
  const bool palette = photometric == PI::PALETTE_COLOR;
  const bool rgbLike = photometric == PI::RGB || photometric == PI::YBR_FULL || photometric == PI::YBR_FULL_422 ||
                       photometric == PI::YBR_RCT || photometric == PI::YBR_ICT;
  // Grey and palette data must have one sample per pixel, the RGB and YBR kinds three, and any
  // other interpretation is refused.
  if ((grey || palette) != (samples == 1) || (rgbLike != (samples == 3)) || !(grey || palette || rgbLike))
    return false;
  // The JPEG and JPEG 2000 decoders deliver RGB whatever colour space the
  // file names; only uncompressed and RLE data are still YCbCr here.
  const gdcm::TransferSyntax& syntax = reader.GetFile().GetHeader().GetDataSetTransferSyntax();
  const bool convertsItself = syntax.IsEncapsulated() && syntax != gdcm::TransferSyntax::RLELossless;
  const bool ybr = photometric == PI::YBR_FULL && !convertsItself;
  // Without a codec that converts it, YBR_FULL_422 data cannot be converted here, so the frame
  // fails.
  if (photometric == PI::YBR_FULL_422 && !convertsItself) return false;

  gdcm::BoxRegion box;
  const unsigned frame = static_cast<unsigned>(params.ImageIndex);
  // A region covering the whole frame and nothing more, so only this frame's pixels are decoded.
  box.SetDomain(0, static_cast<unsigned>(width - 1), 0, static_cast<unsigned>(height - 1), frame, frame);
  reader.SetRegion(box);
  const size_t expected =
      static_cast<size_t>(width) * static_cast<size_t>(height) * samples * static_cast<size_t>(bitsAllocated / 8);
  // The library's idea of the frame size must match this code's own, or the buffer views below
  // would go past the end.
  if (reader.ComputeBufferLength() != expected) return false;
  // Uncompressed frames lie one after the other; the library would hand out
  // a frame cut short by the end of the file without complaint.
  if (!syntax.IsEncapsulated() &&
      (pixelDataStart <= 0 ||
       static_cast<uint64_t>(stream.Size() - std::min(stream.Size(), pixelDataStart)) / expected <= frame))
    return false;
  // The frame is known now: the decoding in a child process may take what
  // it needs for it (the header's allowance covered only the header).
  if (tInChild)
    platform::LimitChildMemory(kHeaderMemory + 2 * static_cast<uint64_t>(stream.Size()) + 8 * uint64_t{expected});
  std::vector<char> pixels(expected);
  if (!reader.ReadIntoBuffer(pixels.data(), pixels.size())) return false;

  if (!AllocateImage(bitmap, width, height, pxpf24RGB)) return false;
  params.Width = static_cast<int32_t>(width);
  params.Height = static_cast<int32_t>(height);
  params.DpiX = 300;
  params.DpiY = 300;
  // Palette data goes through the file's lookup table, and the sample reader is not used for it.
  if (palette) return DecodePalette(image.GetLUT(), pixels, bitsAllocated, static_cast<int>(width),
                                    static_cast<int>(height), bitmap);

  const TSampleReader sample{reinterpret_cast<const uint8_t*>(pixels.data()), bitsAllocated / 8,
                             highBit + 1 - bitsStored, static_cast<uint32_t>((uint64_t{1} << bitsStored) - 1),
                             format.GetPixelRepresentation() == 1 && grey ? 1u << (bitsStored - 1) : 0u};
  if (samples == 3) {
    DecodeColour(sample, static_cast<int>(width), static_cast<int>(height), bitsStored,
                 image.GetPlanarConfiguration() == 1 && !convertsItself, ybr, bitmap);
    return true;
  }
  double slope = image.GetSlope(), intercept = image.GetIntercept();
  // A missing or zero slope becomes 1. With a zero slope every value would rescale to the
  // intercept.
  if (!std::isfinite(slope) || slope == 0) slope = 1;
  if (!std::isfinite(intercept)) intercept = 0;
  const gdcm::DataSet& dataSet = reader.GetFile().GetDataSet();
  // The window centre and width elements. When either one is missing or unreadable it becomes NaN,
  // and the frame is stretched linearly.
  return DecodeGrey(sample, static_cast<int>(width), static_cast<int>(height), slope, intercept,
                    FirstDecimal(dataSet, 0x0028, 0x1050), FirstDecimal(dataSet, 0x0028, 0x1051),
                    photometric == PI::MONOCHROME1, bitmap);
}

bool DicomFrameTask(std::span<const std::string> arguments, int input, int output) {
  // The library allocates what an element's header declares: until the
  // frame's size is known it may take only enough for a header.
  tInChild = true;
  if (arguments.size() != 2) return false;
  char* end = nullptr;
  const long frame = std::strtol(arguments[0].c_str(), &end, 10);
  // The whole argument must be a number from 0 to INT32_MAX. Anything else fails the task before
  // the file is opened.
  if (*end != '\0' || frame < 0 || frame > INT32_MAX) return false;
  if (!TakeMaxImagePixels(arguments[1])) return false;
  const std::unique_ptr<TPxReadStream> stream = TPxReadStream::OpenDescriptor(input);
  if (!stream) return false;
  // The first allowance covers the header alone: a fixed amount plus twice the file size.
  platform::LimitChildMemory(kHeaderMemory + 2 * static_cast<uint64_t>(stream->Size()));
  TPxBitmap bitmap;
  TIOParamsVals found;
  found.ImageIndex = static_cast<int32_t>(frame);
  if (!DecodeDicomFrame(*stream, bitmap, found)) return false;
  // The frame count and size, then the rows of 3 × width bytes, top row
  // first.
  const int32_t head[3] = {found.ImageCount, bitmap.Width(), bitmap.Height()};
  if (!platform::WriteAll(output, head, sizeof head)) return false;
  const size_t row = 3 * static_cast<size_t>(bitmap.Width());
  for (int y = 0; y < bitmap.Height(); ++y)
    if (!platform::WriteAll(output, bitmap.Scanline(y), row)) return false;
  return true;
}

bool ReadDicom(TPxReadStream& stream, TPxBitmap& bitmap, TIOParamsVals& params) {
  const TChildInput input(stream);
  // A negative index is refused here, before a child is started.
  if (!input.Valid() || params.ImageIndex < 0) return false;
  const auto read = [&bitmap, &params](platform::TChildPipe& pipe) {
    int32_t head[3];
    if (!pipe.ReadExact(head, sizeof head)) return false;
    const int32_t count = head[0], width = head[1], height = head[2];
    // The parent does not rely on the child: it checks the size again against its own limit before
    // allocating.
    if (count < 1 || !AcceptImageSize(width, height)) return false;
    if (!AllocateImage(bitmap, width, height, pxpf24RGB)) return false;
    const size_t row = 3 * static_cast<size_t>(width);
    for (int y = 0; y < height; ++y)
      if (!pipe.ReadExact(bitmap.Scanline(y), row)) return false;
    params.ImageCount = count;
    params.Width = width;
    params.Height = height;
    params.DpiX = 300;
    params.DpiY = 300;
    return true;
  };
  platform::TChildLimits limits;
  limits.WallTime = std::chrono::seconds(60);
  limits.CpuSeconds = 60;
  const platform::TChildTask task{
      kDicomFrameTask, {std::to_string(params.ImageIndex), std::to_string(MaxImagePixels())}, input.Descriptor(), {}};
  if (platform::RunContained(task, read, limits)) return true;
  // Frees whatever the reader may have allocated before a failed or stopped child, so a failure
  // leaves an empty bitmap.
  bitmap.Free();
  return false;
}

// Every frame is read in its own child process, each through ReadDicom with its own index.
std::unique_ptr<TPxFrameReader> OpenDicomFrames(TPxReadStream& stream) { return OpenIndexedFrames(stream, ReadDicom); }

}  // namespace quill
