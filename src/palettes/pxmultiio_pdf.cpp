// TPxMultiIO: the attached palette written as one PDF document, through the
// PDF writer of the output layer.
#include <string>

#include "output/pdf/pdfwriter.h"
#include "palettes/pxmultiio.h"
#include "palettes/pxmultiview.h"

namespace quill {

namespace {

// The palette's entries as the writer's pages, with the records kept here.
class TPalettePages : public TPdfPageSource {
 public:
  TPalettePages(TPxMultiIO& io, TPxMultiView* view) : io_(io), view_(view) {}

  int PageCount() const override { return view_ ? view_->EntryCount() : 0; }
  void CopyPage(int index, TPxBitmap& bitmap) const override {
    // An entry without an image would leave the previous page in place.
    if (view_->EntryWidth(index) == 0) {
      bitmap.Free();
      return;
    }
    view_->CopyEntryBitmap(index, bitmap);
  }
  TIOParamsVals PageParams(int index) const override {
    const TIOParamsVals* params = io_.EntryParams(index);
    return params ? *params : TIOParamsVals{};
  }
  bool PageSize(int index, int& width, int& height) const override {
    width = view_->EntryWidth(index);
    height = view_->EntryHeight(index);
    return true;
  }
  std::optional<TColor> PageFill(int) const override { return io_.PdfPageFill(); }

 private:
  TPxMultiIO& io_;
  TPxMultiView* view_;
};

TPdfWriteEvents Events(TPxMultiIO& io) {
  TPdfWriteEvents events;
  events.OnProgress = [&io](int percent) {
    if (io.OnProgress) io.OnProgress(&io, percent);
  };
  events.Aborting = [&io] { return io.Aborting(); };
  events.OnFinishWork = [&io] {
    if (io.OnFinishWork) io.OnFinishWork(&io);
  };
  return events;
}

}  // namespace

void TPxMultiIO::WritePdfFile(const std::string& fileName) {
  aborting_ = false;
  quill::WritePdfFile(TPalettePages(*this, view_), fileName, Events(*this));
}

void TPxMultiIO::WritePdfStream(TPdfOutStream& stream) {
  aborting_ = false;
  quill::WritePdfStream(TPalettePages(*this, view_), stream, Events(*this));
}

TPdfSizeEstimate TPxMultiIO::EstimatePdfSize() { return TPdfSizeEstimate(TPalettePages(*this, view_)); }

}  // namespace quill
