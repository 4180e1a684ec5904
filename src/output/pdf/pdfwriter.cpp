#include "output/pdf/pdfwriter.h"

#include "common/numbers.h"
#include "output/pdf/pdfcollector.h"
#include "system/atomicfile.h"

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

}  // namespace

void WritePdfStream(const TPdfPageSource& source, TPdfOutStream& stream,
                    const TPdfWriteEvents& events) {
  const int count = source.PageCount();
  if (count > 0) {
    TPxBitmap work;
    std::unique_ptr<TPxPDFPageCollector> pdf;
    TIOParamsVals first;
    for (int i = 0; i < count; ++i) {
      const TIOParamsVals params = source.PageParams(i);
      if (i == 0) {
        first = params;
        pdf = BeginPdf(source, work);
      }
      AddPdfPage(*pdf, i, params);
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
