/*
 * Runs a page save on worker threads. In an image save, each thread takes the next page index from
 * a shared atomic counter and writes that page. A PDF save runs on one thread that hands every
 * page to the PDF writer through TSavedPages. The threads keep their counts in atomics and record
 * the error of the lowest failing page under errorLock_. Each thread takes one off threadsLeft_ as
 * it ends, and Done reads that count.
 */
#include "output/pagesaving.h"

#include <algorithm>
#include <system_error>

#include "output/pdf/pdfwriter.h"
#include "output/pximagewriter.h"
#include "system/errors.h"

namespace quill {

namespace {

// The pages of a save as the PDF writer reads them.
class TSavedPages : public TPdfPageSource {
 public:
  // This keeps a reference to the save's pages, so it must not outlive the TPageSave; a page
  // without a bitmap is copied as an empty bitmap and reports a size of 0 by 0.
  TSavedPages(const std::vector<TSavedPage>& pages, std::optional<TColor> fill) : pages_(pages), fill_(fill) {}

  int PageCount() const override { return static_cast<int>(pages_.size()); }
  void CopyPage(int index, TPxBitmap& bitmap) const override {
    const TPxBitmap* page = pages_[index].Bitmap.get();
    if (page == nullptr)
      bitmap.Free();
    else
      bitmap.Assign(*page);
  }
  TIOParamsVals PageParams(int index) const override { return pages_[index].Params; }
  bool PageSize(int index, int& width, int& height) const override {
    const TPxBitmap* page = pages_[index].Bitmap.get();
    width = page != nullptr ? page->Width() : 0;
    height = page != nullptr ? page->Height() : 0;
    return true;
  }
  std::optional<TColor> PageFill(int) const override { return fill_; }

 private:
  const std::vector<TSavedPage>& pages_;
  std::optional<TColor> fill_;
};

}  // namespace

TPageSave::TPageSave(TKind kind, std::vector<TSavedPage> pages, std::vector<std::string> fileNames, int threads)
    : kind_(kind), pages_(std::move(pages)), fileNames_(std::move(fileNames)), threadCount_(threads) {}

std::unique_ptr<TPageSave> TPageSave::Images(std::vector<TSavedPage> pages, std::vector<std::string> fileNames,
                                             int threads) {
  // The names are padded with empty strings, or cut, so that each page has exactly one.
  fileNames.resize(pages.size());
  // For example, 8 threads for 3 pages gives 3, and a save with no pages still gets one thread.
  const int useful = std::clamp(threads, 1, std::max(1, static_cast<int>(pages.size())));
  return std::unique_ptr<TPageSave>(new TPageSave(TKind::Images, std::move(pages), std::move(fileNames), useful));
}

std::unique_ptr<TPageSave> TPageSave::Pdf(std::vector<TSavedPage> pages, std::optional<TColor> pageFill,
                                          std::string fileName) {
  auto save = std::unique_ptr<TPageSave>(new TPageSave(TKind::Pdf, std::move(pages), {std::move(fileName)}, 1));
  save->pageFill_ = pageFill;
  return save;
}

TPageSave::~TPageSave() {
  Stop();
  Wait();
}

void TPageSave::Start() {
  // Start has no effect once any thread has been started.
  if (!threads_.empty()) return;
  // threadsLeft_ is set before any thread runs, so Done cannot read zero while threads are still
  // being created; each thread that ends, and each start that fails, takes one off it.
  threadsLeft_ = threadCount_;
  for (int i = 0; i < threadCount_; ++i) {
    try {
      threads_.emplace_back([this] {
        if (kind_ == TKind::Images)
          WriteImages();
        else
          WritePdf();
        --threadsLeft_;
      });
    } catch (const std::system_error&) {
      --threadsLeft_;  // no thread to be had: the ones started do the work
    }
  }
  // When no thread could start, the error is recorded against page 0; threadsLeft_ is already 0,
  // so Done holds at once.
  if (threads_.empty()) Fail(0, std::make_exception_ptr(EQuillError("No thread could be started to save the pages.")));
}

void TPageSave::Stop() { stopped_ = true; }

void TPageSave::Wait() {
  for (std::thread& thread : threads_)
    if (thread.joinable()) thread.join();
}

std::exception_ptr TPageSave::Error() const {
  std::lock_guard guard(errorLock_);
  return error_;
}

void TPageSave::Fail(int page, std::exception_ptr error) {
  std::lock_guard guard(errorLock_);
  // Only the error of the lowest page index is kept, whichever thread reports first.
  if (errorPage_ < 0 || page < errorPage_) {
    errorPage_ = page;
    error_ = error;
  }
}

void TPageSave::WriteImages() {
  const int count = PageCount();
  // A save with no pages is complete at once.
  if (count == 0) complete_ = true;
  while (!stopped_) {
    // The atomic increment hands each page index to exactly one thread.
    const int page = nextPage_++;
    if (page >= count) break;
    try {
      if (pages_[page].Bitmap && WriteImageFile(*pages_[page].Bitmap, pages_[page].Params, fileNames_[page]))
        ++filesWritten_;
    } catch (...) {
      Fail(page, std::current_exception());
      // Setting stopped_ keeps the other threads from taking more pages, and complete_ stays
      // false.
      stopped_ = true;
      break;
    }
    // A page without a bitmap, or one whose name selects no writer, still counts as done; only the
    // thread that finishes the last page sets complete_.
    if (++pagesDone_ == count) complete_ = true;
  }
}

void TPageSave::WritePdf() {
  TPdfWriteEvents events;
  events.OnProgress = [this](int) { ++pagesDone_; };
  events.Aborting = [this] { return stopped_.load(); };
  try {
    // complete_ is set only when the writer reports the document written, which does not happen
    // when the save was stopped.
    if (WritePdfFileUnlessAborted(TSavedPages(pages_, pageFill_), fileNames_.front(), events)) complete_ = true;
  } catch (...) {
    Fail(0, std::current_exception());
  }
}

}  // namespace quill
