/*
 * Builds a PDF with one image per page in two phases. BeginPdf and AddPdfPage register numbered
 * objects in a TPxPDFPageCollector. EndPdf then adds the page tree and the Info dictionary, and
 * writes every object, the cross-reference table and the trailer. Page images are not held between
 * the phases: a raw page gets a TPdfPagePixels stream that copies the page into the shared work
 * bitmap when written, while JPEG or LZW bytes are coded at once, appended to the collector's
 * spool file and read back by TPdfSpooledData. Object numbers follow registration order, so the
 * catalog must be registered first for the trailer's /Root 1 0 R.
 */
#include "output/pdf/pdfcollector.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <string>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "common/numbers.h"
#include "output/pdf/pdflzw.h"
#include "imageformats/jpeg.h"
#include "system/errors.h"

namespace quill {

namespace {

// Bytes of page data moved per write: a block of raw rows at least this
// large passes the stream's buffer and goes to the file in one call.
constexpr size_t kChunk = TPdfBufferedStream::kBufferSize;

std::unique_ptr<TPxPDFNameObject> Name(std::string text) {
  return std::make_unique<TPxPDFNameObject>(std::move(text));
}
std::unique_ptr<TPxPDFNumericObject> Number(double value) {
  return std::make_unique<TPxPDFNumericObject>(value);
}
// Every call in this file passes an object that is already registered, so its object number is set
// when the reference is made.
std::unique_ptr<TPxPDFRefObject> Ref(const TPxPDFObject& target) {
  return std::make_unique<TPxPDFRefObject>(target);
}

// A colour channel as a PDF number from 0 to 1: at most four decimals,
// written with a point whatever the locale says.
std::string ColourComponent(uint8_t value) {
  char text[16];
  // The channel is divided by 255 and rounded to four decimals, e.g. 128 gives 0.50196, written as
  // 0.5020.
  const auto end = std::to_chars(text, text + sizeof text, value / 255.0, std::chars_format::fixed, 4).ptr;
  std::string number(text, end);
  // Trailing zeros go first and then a bare point: 0.5020 becomes 0.502, and 255 gives 1.0000,
  // then 1., then 1.
  number.erase(number.find_last_not_of('0') + 1);
  if (number.back() == '.') number.pop_back();
  return number;
}

// The operators that fill the whole media box with `colour`, ahead of the
// image.
std::string PageFillOperators(TColor colour, int mediaWidth, int mediaHeight) {
  // Sets the fill colour, adds a rectangle from the origin covering the media box, and fills it.
  // For example, white on 595 x 842 gives 1 1 1 rg, 0 0 595 842 re and f.
  return ColourComponent(RedOf(colour)) + " " + ColourComponent(GreenOf(colour)) + " " +
         ColourComponent(BlueOf(colour)) + " rg\n0 0 " + std::to_string(mediaWidth) + " " +
         std::to_string(mediaHeight) + " re\nf\n";
}

// One row of 24-bit pixels from blue-green-red to red-green-blue order.
void RowToRGBPlain(const uint8_t* source, uint8_t* dest, int width) {
  for (int x = 0; x < width; ++x, source += 3, dest += 3) {
    dest[0] = source[2];
    dest[1] = source[1];
    dest[2] = source[0];
  }
}

#if defined(__x86_64__)
// The same five pixels at a time with one byte shuffle, several times
// faster. Each step reads and writes 16 bytes of which 15 are its five
// pixels; it stops while six pixels remain, so neither end leaves the row,
// and the sixteenth byte written is overwritten by the next step.
__attribute__((target("ssse3"))) void RowToRGBShuffled(const uint8_t* source, uint8_t* dest,
                                                       int width) {
  // For each output byte the mask names a source byte: each of the five triples is reversed, and
  // index 15 passes the sixteenth byte through unchanged.
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 15);
  int x = 0;
  // Worked example: a width of 12 runs steps at x = 0 and x = 5. At x = 10 the test 16 <= 12
  // fails, so the plain loop converts the last two pixels.
  for (; x + 6 <= width; x += 5, source += 15, dest += 15) {
    const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dest), _mm_shuffle_epi8(pixels, order));
  }
  // When width is at least six, between one and five pixels are left here; a narrower row skips
  // the loop and is converted entirely here.
  RowToRGBPlain(source, dest, width - x);
}

void RowToRGB(const uint8_t* source, uint8_t* dest, int width) {
  // The CPU test runs once, on the first call, through a function-local static, and its answer is
  // reused for every later row.
  static const bool shuffle = __builtin_cpu_supports("ssse3");
  if (shuffle)
    RowToRGBShuffled(source, dest, width);
  else
    RowToRGBPlain(source, dest, width);
}
#else
void RowToRGB(const uint8_t* source, uint8_t* dest, int width) { RowToRGBPlain(source, dest, width); }
#endif

// Copies page `index` into the work bitmap as 24-bit colour.
void CopyPage(const TPdfPageSource& source, int index, TPxBitmap& work) {
  source.CopyPage(index, work);
  // RowToRGB and CodeLzw read 3 bytes per pixel, so other formats are converted. An empty copy is
  // left as it is; the later size and pixel checks refuse it.
  if (!work.IsEmpty() && work.PixelFormat() != pxpf24RGB) work.ConvertTo(pxpf24RGB);
}

// The uncompressed pixels of a page, read again from the page source when
// the stream is written: W x 3 bytes per row, red, green, blue, no padding.
class TPdfPagePixels : public TPxPDFStreamData {
 public:
  // Holds references to the source and the work bitmap, which the collector keeps. Width and
  // height are the size announced when the page was added.
  TPdfPagePixels(const TPdfPageSource& source, TPxBitmap& work, int index, int width, int height)
      : source_(source), work_(work), index_(index), width_(width), height_(height) {}

  uint64_t Size() const override {
    // Must equal what WriteTo emits, because it becomes the stream's /Length before any pixel is
    // written. For example, 1000 x 500 pixels gives 1,500,000 bytes.
    return uint64_t{3} * static_cast<uint64_t>(width_) * static_cast<uint64_t>(height_);
  }

  void WriteTo(TPdfOutStream& stream) override {
    // The page is copied again at write time, so the work bitmap holds this page only while its
    // stream is written; later pages reuse it.
    CopyPage(source_, index_, work_);
    // /Length already reflects the size known at AddPdfPage time, so a page whose size has changed
    // is refused rather than written with a wrong length.
    if (work_.Width() != width_ || work_.Height() != height_)
      throw EInOutError("Page " + std::to_string(index_ + 1) +
                        " changed while the PDF document was written");
    const size_t rowBytes = size_t{3} * static_cast<size_t>(width_);
    // Rounding the row count up makes each full write carry at least kChunk bytes, so it passes
    // the stream's buffer. A row wider than kChunk gives one row per write.
    const size_t rowsPerChunk = (kChunk + rowBytes - 1) / rowBytes;
    // The buffer never holds more rows than the page has, so a short page does not allocate a
    // whole chunk.
    std::vector<uint8_t> buffer(rowBytes * std::min<size_t>(rowsPerChunk, height_));
    for (int y = 0; y < height_;) {
      // The last write takes the rows that remain: with 3 rows per chunk and a height of 7, the
      // writes carry 3, 3 and 1 rows.
      const int rows = static_cast<int>(std::min<size_t>(rowsPerChunk, height_ - y));
      for (int r = 0; r < rows; ++r)
        RowToRGB(work_.Scanline(y + r), buffer.data() + rowBytes * r, width_);
      stream.Write(buffer.data(), rowBytes * rows);
      y += rows;
    }
  }

 private:
  const TPdfPageSource& source_;
  TPxBitmap& work_;
  int index_;
  int width_;
  int height_;
};

// Coded page data waiting in the collector's temporary file.
class TPdfSpooledData : public TPxPDFStreamData {
 public:
  // Position and size are the values Spool returned and the coded length. The collector owns this
  // stream object through its object list, so it outlives it.
  TPdfSpooledData(const TPxPDFPageCollector& pdf, uint64_t position, uint64_t size)
      : pdf_(pdf), position_(position), size_(size) {}

  uint64_t Size() const override { return size_; }

  void WriteTo(TPdfOutStream& stream) override {
    // The buffer is at most kChunk bytes. A size of zero allocates nothing and the loop writes
    // nothing.
    std::vector<uint8_t> buffer(std::min<uint64_t>(size_, kChunk));
    for (uint64_t done = 0; done < size_;) {
      const auto count = static_cast<size_t>(std::min<uint64_t>(buffer.size(), size_ - done));
      // Bytes are read back one piece at a time and passed straight on, so memory use stays at one
      // chunk whatever the image size.
      pdf_.ReadSpool(position_ + done, buffer.data(), count);
      stream.Write(buffer.data(), count);
      done += count;
    }
  }

 private:
  const TPxPDFPageCollector& pdf_;
  uint64_t position_;
  uint64_t size_;
};

// Codes `page` with LZW, rows top to bottom in red, green, blue order.
std::vector<uint8_t> CodeLzw(const TPxBitmap& page) {
  std::vector<uint8_t> coded;
  // One encoder runs over all rows, so strings carry on across row ends, and the page becomes a
  // single LZW stream with one end code.
  TPdfLzwEncoder encoder([&](std::span<const uint8_t> block) { coded.insert(coded.end(), block.begin(), block.end()); });
  std::vector<uint8_t> row(size_t{3} * static_cast<size_t>(page.Width()));
  for (int y = 0; y < page.Height(); ++y) {
    // Rows are converted to red, green, blue order top to bottom, matching the /DeviceRGB colour
    // space written for LZW images.
    RowToRGB(page.Scanline(y), row.data(), page.Width());
    encoder.Write(row.data(), row.size());
  }
  encoder.Finish();
  return coded;
}

std::string CreationDate() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  // Local time in the PDF date form D:YYYYMMDDHHmmSS, with no time zone offset.
  std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

}  // namespace

// --- the collector -----------------------------------------------------------

TPxPDFPageCollector::TPxPDFPageCollector(const TPdfPageSource& source, TPxBitmap& work)
    : source_(source), work_(work) {}

TPxPDFPageCollector::~TPxPDFPageCollector() = default;

uint64_t TPxPDFPageCollector::Spool(std::span<const uint8_t> data) {
  // The spool file is created on the first coded page, so a document with only raw pages never
  // makes one.
  if (!spool_) {
    try {
      spool_.emplace(platform::TemporaryFile::Create("PDF"));
    } catch (const EInOutError&) {
      // If a file on disk cannot be created, the coded bytes are kept in memory instead.
      spool_.emplace(platform::TemporaryFile::CreateInMemory("PDF"));
    }
  }
  // Data is appended at the running end, e.g. pages of 4000 and 2500 bytes start at 0 and 4000.
  const uint64_t position = spoolSize_;
  spool_->WriteAt(position, data.data(), data.size());
  spoolSize_ += data.size();
  return position;
}

void TPxPDFPageCollector::ReadSpool(uint64_t position, void* data, size_t count) const {
  // spool_ is dereferenced, so a Spool call must come first; AddPdfPage creates each
  // TPdfSpooledData right after spooling its bytes.
  spool_->ReadAt(position, data, count);
}

// --- fit ---------------------------------------------------------------------

TPdfFit PdfFitImage(int width, int height, int mediaWidth, int mediaHeight) {
  const double scaleX = static_cast<double>(mediaWidth) / width;
  const double scaleY = static_cast<double>(mediaHeight) / height;
  // The smaller quotient makes both sides fit. For example, 1000 x 500 pixels on 595 x 842 points
  // gives 0.595 and 1.684, so the scale is 0.595 and the image is drawn at 595 x 297.
  const double scale = std::min(scaleX, scaleY);
  TPdfFit fit{TruncMul(scale, width), TruncMul(scale, height)};
  // A tiny scale could truncate a side to 0 and draw nothing, so the side is raised to 1. Callers
  // have already checked that width and height are positive, so the divisions above are defined.
  if (fit.Width == 0) fit.Width = 1;
  if (fit.Height == 0) fit.Height = 1;
  return fit;
}

// --- building ----------------------------------------------------------------

std::unique_ptr<TPxPDFPageCollector> BeginPdf(const TPdfPageSource& source, TPxBitmap& work) {
  // BeginPdf is a friend of the collector, so it can set catalog_ and resources_ directly.
  auto pdf = std::make_unique<TPxPDFPageCollector>(source, work);

  auto catalog = std::make_unique<TPxPDFDictionaryObject>();
  catalog->Add("Type", Name("Catalog"));
  // Registered first, the catalog becomes object 1, the number the trailer's /Root names.
  pdf->catalog_ = &pdf->Register(std::move(catalog));

  auto resources = std::make_unique<TPxPDFDictionaryObject>();
  resources->SetShared(true);
  auto procSet = std::make_unique<TPxPDFArrayObject>();
  procSet->Add(Name("PDF"));
  procSet->Add(Name("ImageB"));
  resources->Add("ProcSet", std::move(procSet));
  resources->Add("XObject", std::make_unique<TPxPDFDictionaryObject>());
  // The resources become object 2. Their /XObject dictionary grows with each page, and because it
  // is written only at EndPdf, it names every image by then.
  pdf->resources_ = &pdf->Register(std::move(resources));
  return pdf;
}

namespace {

void CheckMediaSize(const TIOParamsVals& params) {
  if (params.PdfMediaWidth <= 0 || params.PdfMediaHeight <= 0)
    throw EInOutError("The PDF page size " + std::to_string(params.PdfMediaWidth) + " x " +
                      std::to_string(params.PdfMediaHeight) + " points is not valid");
}

void CheckHasPixels(int index, int width, int height) {
  // Page numbers in the message are 1-based.
  if (width <= 0 || height <= 0) throw EInOutError("Page " + std::to_string(index + 1) + " has no pixels");
}

// Registers page `index`: its image stream (`image`, its dictionary holding
// the filter and colour space already), the content stream drawing it, its
// resource name and the page itself.
void RegisterPage(TPxPDFPageCollector& pdf, int index, const TIOParamsVals& params,
                  std::unique_ptr<TPxPDFStreamObject> image, int width, int height);

}  // namespace

bool IsCodedPdfImage(const TIOParamsVals& params) {
  return params.PdfImageCompression == TPdfCompression::PdfJpeg ||
         params.PdfImageCompression == TPdfCompression::PdfLzw;
}

TCodedPdfImage CodePdfImage(const TPxBitmap& page, const TIOParamsVals& params) {
  TCodedPdfImage image;
  // An empty page yields width 0, height 0 and no data, which AddPdfPage later refuses through
  // CheckHasPixels.
  if (page.IsEmpty()) return image;
  image.Width = page.Width();
  image.Height = page.Height();
  // Any setting other than JPEG is coded as LZW here, so callers check IsCodedPdfImage first.
  image.Data = params.PdfImageCompression == TPdfCompression::PdfJpeg ? EncodeJpeg(page, params) : CodeLzw(page);
  return image;
}

void AddPdfPage(TPxPDFPageCollector& pdf, int index, const TIOParamsVals& params) {
  // The media size is checked before any copying or coding, so a bad size fails without doing
  // work.
  CheckMediaSize(params);
  if (IsCodedPdfImage(params)) {
    // For JPEG or LZW the page is copied and coded now, on this thread, then passed to the
    // overload that spools it.
    CopyPage(pdf.Source(), index, pdf.Work());
    AddPdfPage(pdf, index, params, CodePdfImage(pdf.Work(), params));
    return;
  }
  // An uncompressed page needs only its size now.
  int width = 0;
  int height = 0;
  // When the source cannot report the size without copying, the page is copied now for its size
  // and copied again when its stream is written.
  if (!pdf.Source().PageSize(index, width, height)) {
    CopyPage(pdf.Source(), index, pdf.Work());
    width = pdf.Work().Width();
    height = pdf.Work().Height();
  }
  CheckHasPixels(index, width, height);
  auto image = std::make_unique<TPxPDFStreamObject>();
  // The stream keeps only the page index and size; its pixels come from the source during EndPdf.
  image->SetData(std::make_unique<TPdfPagePixels>(pdf.Source(), pdf.Work(), index, width, height));
  image->Dictionary().Add("ColorSpace", Name("DeviceRGB"));
  RegisterPage(pdf, index, params, std::move(image), width, height);
}

void AddPdfPage(TPxPDFPageCollector& pdf, int index, const TIOParamsVals& params, TCodedPdfImage coded) {
  CheckMediaSize(params);
  // Checking before spooling means a refused page leaves nothing in the spool file.
  CheckHasPixels(index, coded.Width, coded.Height);
  auto image = std::make_unique<TPxPDFStreamObject>();
  TPxPDFDictionaryObject& imageDict = image->Dictionary();
  const uint64_t size = coded.Data.size();
  // The coded bytes move to the spool file, and the stream keeps only their position and size;
  // coded.Data is freed when this call returns.
  const uint64_t at = pdf.Spool(coded.Data);
  image->SetData(std::make_unique<TPdfSpooledData>(pdf, at, size));
  if (params.PdfImageCompression == TPdfCompression::PdfJpeg) {
    imageDict.Add("Filter", Name("DCTDecode"));
    // The colour space follows params.JpegColorSpace, the same record EncodeJpeg was given.
    imageDict.Add("ColorSpace", Name(params.JpegColorSpace == 1 ? "DeviceGray" : "DeviceRGB"));
  } else {
    imageDict.Add("Filter", Name("LZWDecode"));
    imageDict.Add("ColorSpace", Name("DeviceRGB"));
  }
  RegisterPage(pdf, index, params, std::move(image), coded.Width, coded.Height);
}

namespace {

void RegisterPage(TPxPDFPageCollector& pdf, int index, const TIOParamsVals& params,
                  std::unique_ptr<TPxPDFStreamObject> image, int width, int height) {
  const int mediaWidth = params.PdfMediaWidth;
  const int mediaHeight = params.PdfMediaHeight;
  TPxPDFDictionaryObject& imageDict = image->Dictionary();
  // 2. Its remaining keys.
  imageDict.Add("BitsPerComponent", Number(8));
  // The dictionary is written in insertion order, so these go to the front. The order becomes
  // Type, Subtype, Length, then filter and colour space, BitsPerComponent, Width and Height.
  imageDict.Insert(0, "Type", Name("XObject"));
  imageDict.Insert(1, "Subtype", Name("Image"));
  imageDict.Add("Width", Number(width));
  imageDict.Add("Height", Number(height));
  // 3. Registered as the next image.
  TPxPDFStreamObject& imageObject = pdf.Register(std::move(image));
  pdf.AddImage(imageObject);
  // k is the 1-based count of images so far, which gives the resource names lm1, lm2 and so on.
  const auto k = pdf.Images().size();

  // 4. The fit and 5. the content stream drawing the image there.
  const TPdfFit fit = PdfFitImage(width, height, mediaWidth, mediaHeight);
  auto content = std::make_unique<TPxPDFStreamObject>();
  const std::optional<TColor> fill = pdf.Source().PageFill(index);
  // Optional fill, then q. The cm operator scales the unit square to the fitted size and lifts it
  // by mediaHeight - fit.Height so it meets the top edge; Do draws the image and Q restores the
  // state. For example, a 595 x 842 page with the image drawn 595 x 297 gives 595 0 0 297 0 545
  // cm.
  content->SetData((fill ? PageFillOperators(*fill, mediaWidth, mediaHeight) : std::string()) +
                   "q\n" + std::to_string(fit.Width) + " 0 0 " + std::to_string(fit.Height) +
                   " 0 " + std::to_string(mediaHeight - fit.Height) + " cm\n/lm" +
                   std::to_string(k) + " Do\nQ");
  TPxPDFStreamObject& contentObject = pdf.Register(std::move(content));
  pdf.AddContent(contentObject);

  // 6. The image's resource name.
  auto* xobjects = static_cast<TPxPDFDictionaryObject*>(pdf.Resources()->Find("XObject"));
  xobjects->Add("lm" + std::to_string(k), Ref(imageObject));

  // 7. The page.
  auto page = std::make_unique<TPxPDFDictionaryObject>();
  page->Add("Type", Name("Page"));
  // Every page refers to the one resources object, which names every image; each content stream
  // draws only its own lmk.
  page->Add("Resources", Ref(*pdf.Resources()));
  auto mediaBox = std::make_unique<TPxPDFArrayObject>();
  mediaBox->Add(Number(0));
  mediaBox->Add(Number(0));
  mediaBox->Add(Number(mediaWidth));
  mediaBox->Add(Number(mediaHeight));
  page->Add("MediaBox", std::move(mediaBox));
  page->Add("Contents", Ref(contentObject));
  // Page dictionaries get no /Parent until EndPdf creates the page tree.
  pdf.AddPage(pdf.Register(std::move(page)));
}

}  // namespace

// --- writing -----------------------------------------------------------------

void EndPdf(std::unique_ptr<TPxPDFPageCollector> pdf, TPdfOutStream& stream,
            const TIOParamsVals& firstParams) {
  // 1. The page tree.
  auto& pages = pdf->Register(std::make_unique<TPxPDFDictionaryObject>());
  pages.Add("Type", Name("Pages"));
  auto kids = std::make_unique<TPxPDFArrayObject>();
  // The tree is registered after every page, so each page's /Parent can be added now, ahead of
  // writing.
  for (TPxPDFDictionaryObject* page : pdf->Pages()) {
    kids->Add(Ref(*page));
    page->Add("Parent", Ref(pages));
  }
  pages.Add("Kids", std::move(kids));
  pages.Add("Count", Number(static_cast<double>(pdf->Pages().size())));
  // /Pages is added to object 1 after its registration, which is fine because nothing is written
  // until the loop below.
  pdf->Catalog()->Add("Pages", Ref(pages));

  // 2. The Info dictionary.
  auto info = std::make_unique<TPxPDFDictionaryObject>();
  const std::pair<const char*, const std::string*> strings[] = {
      {"Title", &firstParams.PdfInfoTitle},     {"Author", &firstParams.PdfInfoAuthor},
      {"Subject", &firstParams.PdfInfoSubject}, {"Keywords", &firstParams.PdfInfoKeywords},
      {"Creator", &firstParams.PdfInfoCreator}, {"Producer", &firstParams.PdfInfoProducer},
  };
  // Empty strings are left out, while /CreationDate is always added.
  for (const auto& [key, value] : strings)
    if (!value->empty()) info->Add(key, std::make_unique<TPxPDFStringObject>(*value));
  info->Add("CreationDate", std::make_unique<TPxPDFStringObject>(CreationDate()));
  const auto& infoObject = pdf->Register(std::move(info));

  // 3. The file: header, objects, cross-reference table, trailer.
  stream.Write("%PDF-1.4\n%\xC8\xD2\xF0\xFE\n");
  for (const auto& object : pdf->Objects()) {
    // The offset is recorded just before the object's header line, as the cross-reference table
    // needs. Stream objects pull page pixels or spooled bytes from inside WriteTo here.
    object->SetFileOffset(static_cast<int64_t>(stream.Position()));
    stream.Write(std::to_string(object->ObjectNumber()) + " 0 obj\n");
    object->WriteTo(stream);
    stream.Write("\nendobj\n");
  }
  // startxref must give the offset of the xref keyword itself.
  const uint64_t xref = stream.Position();
  // The size counts object 0, the free head of the table, plus every registered object.
  const std::string size = std::to_string(pdf->Objects().size() + 1);
  stream.Write("xref\n0 " + size + "\n0000000000 65535 f \n");
  std::string entries;
  // Each entry is exactly 20 bytes: ten offset digits, a space, five generation digits, a space,
  // n, a space and a newline.
  entries.reserve(20 * pdf->Objects().size());
  for (const auto& object : pdf->Objects()) {
    // Ten digits address offsets up to 9999999999; a larger offset cannot be written in this
    // table.
    if (object->FileOffset() > 9999999999)
      throw EInOutError("The PDF document is larger than its cross-reference table can address");
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010lld 00000 n \n",
                  static_cast<long long>(object->FileOffset()));
    entries += entry;
  }
  stream.Write(entries);
  // /Root 1 0 R holds because BeginPdf registered the catalog first.
  stream.Write("trailer\n<< /Size " + size + "\n/Root 1 0 R\n/Info " +
               std::to_string(infoObject.ObjectNumber()) + " 0 R\n>>\nstartxref\n" +
               std::to_string(xref) + "\n%%EOF\n");
  // 4. Everything is freed with the collector.
}

}  // namespace quill
