#include "output/pdf/pdfwriter.h"

#include <exception>
#include <memory>

#include "common/numbers.h"
#include "common/workahead.h"
#include "output/pdf/pdfcollector.h"
#include "system/atomicfile.h"
#include "system/sysfacts.h"

namespace quill {

namespace {

// Buffers the document into the temporary file of a TAtomicFile.
class TPdfFileStream : public TPdfBufferedStream {
 public:
  explicit TPdfFileStream(platform::TAtomicFile& file) : file_(file) {}

 protected:
  void Put(const void* data, size_t count) override { file_.Write(data, count); }

 private:
  platform::TAtomicFile& file_;
};

// Thrown through the writer to end a run that was called off.
struct TCalledOff {};

// The images of coded pages (JPEG, LZW) are coded ahead of the page being
// added, one page to a core: each page is copied from the source on the
// writer's thread (sources need not answer several threads), coded on a
// thread of its own, and added to the document in page order. Raw pages
// take no coding and are added as before.
class TPagesCodedAhead {
 public:
  explicit TPagesCodedAhead(const TPdfPageSource& source)
      : source_(source), count_(source.PageCount()), coders_(platform::ProcessorCount()) {}

  // Adds page `index`, the next in order, to `pdf`.
  void Add(TPxPDFPageCollector& pdf, int index, const TIOParamsVals& params) {
    for (; next_ < count_ && coders_.HasRoom(); ++next_) GiveToCoder(next_);
    TCodedPdfImage coded = coders_.TakeFirst();
    if (IsCodedPdfImage(params))
      AddPdfPage(pdf, index, params, std::move(coded));
    else
      AddPdfPage(pdf, index, params);
  }

 private:
  void GiveToCoder(int index) {
    const TIOParamsVals params = source_.PageParams(index);
    if (!IsCodedPdfImage(params)) {
      coders_.Give([] { return TCodedPdfImage{}; });
      return;
    }
    auto page = std::make_shared<TPxBitmap>();
    std::exception_ptr failed;
    try {
      source_.CopyPage(index, *page);
      if (!page->IsEmpty() && page->PixelFormat() != pxpf24RGB) page->ConvertTo(pxpf24RGB);
    } catch (...) {
      // Raised when the page is added, in its turn.
      failed = std::current_exception();
    }
    coders_.Give([page, params, failed] {
      if (failed) std::rethrow_exception(failed);
      return CodePdfImage(*page, params);
    });
  }

  const TPdfPageSource& source_;
  const int count_;
  int next_ = 0;
  TWorkAhead<TCodedPdfImage> coders_;
};

}  // namespace

void WritePdfStream(const TPdfPageSource& source, TPdfOutStream& stream,
                    const TPdfWriteEvents& events) {
  const int count = source.PageCount();
  if (count > 0) {
    TPxBitmap work;
    std::unique_ptr<TPxPDFPageCollector> pdf;
    TIOParamsVals first;
    TPagesCodedAhead pages(source);
    for (int i = 0; i < count; ++i) {
      const TIOParamsVals params = source.PageParams(i);
      if (i == 0) {
        first = params;
        pdf = BeginPdf(source, work);
      }
      pages.Add(*pdf, i, params);
      if (events.OnProgress) events.OnProgress(static_cast<int>(Trunc(i * (100.0 / count))));
      if (events.Aborting && events.Aborting()) break;
    }
    EndPdf(std::move(pdf), stream, first);
  }
  if (events.OnFinishWork) events.OnFinishWork();
}

void WritePdfFile(const TPdfPageSource& source, const std::string& fileName,
                  const TPdfWriteEvents& events) {
  platform::TAtomicFile file(fileName);
  TPdfFileStream stream(file);
  WritePdfStream(source, stream, events);
  stream.Flush();
  file.Commit();
}

void WritePdfFile(std::unique_ptr<TPxPDFPageCollector> pdf, const std::string& fileName,
                  const TIOParamsVals& firstParams) {
  platform::TAtomicFile file(fileName);
  TPdfFileStream stream(file);
  EndPdf(std::move(pdf), stream, firstParams);
  stream.Flush();
  file.Commit();
}

bool WritePdfFileUnlessAborted(const TPdfPageSource& source, const std::string& fileName,
                               const TPdfWriteEvents& events) {
  TPdfWriteEvents calledOff = events;
  calledOff.Aborting = [&events]() -> bool {
    if (events.Aborting && events.Aborting()) throw TCalledOff{};
    return false;
  };
  platform::TAtomicFile file(fileName);
  TPdfFileStream stream(file);
  try {
    WritePdfStream(source, stream, calledOff);
  } catch (const TCalledOff&) {
    return false;  // the temporary file goes with `file`
  }
  stream.Flush();
  file.Commit();
  return true;
}

}  // namespace quill
