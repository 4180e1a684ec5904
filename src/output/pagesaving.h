#pragma once
// Saving pages on threads of their own, so that the window that asked goes
// on answering: image files encoded on every core, one page to a thread at a
// time, and PDF documents written whole or not at all.
//
// The pages are taken as they are when the save begins: each bitmap is
// shared with the run and never changed by it, so the caller may go on
// changing its own pages meanwhile.
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/pxbitmap.h"
#include "common/pxcolor.h"
#include "common/pxioparams.h"

namespace quill {

// One page as it was when the save began.
struct TSavedPage {
  std::shared_ptr<const TPxBitmap> Bitmap;
  TIOParamsVals Params;
};

// A save running on threads of its own. The thread that starts it follows it
// with PagesDone and Done, may Stop it, and reads the outcome once Done.
// Destroying it stops the run and waits for its threads.
class TPageSave {
 public:
  // Page i goes to fileNames[i] as WriteImageFile writes it: the file
  // appears only when it is complete. Up to `threads` pages are encoded at
  // once (at least one), taken in page order. A page that fails ends the run:
  // no page is begun after it, the pages under way are finished.
  static std::unique_ptr<TPageSave> Images(std::vector<TSavedPage> pages, std::vector<std::string> fileNames,
                                           int threads);
  // All pages as one PDF document in `fileName`, each page filled with
  // `pageFill` first when one is given. Stopping it writes nothing: the file
  // stays as it was (absent, or the earlier document whole).
  static std::unique_ptr<TPageSave> Pdf(std::vector<TSavedPage> pages, std::optional<TColor> pageFill,
                                        std::string fileName);

  ~TPageSave();
  TPageSave(const TPageSave&) = delete;
  TPageSave& operator=(const TPageSave&) = delete;

  // Starts the threads; a run stopped before it starts writes nothing.
  void Start();
  // No page is begun after this; the pages under way are finished (a PDF
  // document is not written at all).
  void Stop();
  // Waits until every thread has ended.
  void Wait();

  int PageCount() const { return static_cast<int>(pages_.size()); }
  // Pages finished so far: written, or (for a PDF) laid into the document.
  int PagesDone() const { return pagesDone_.load(); }
  // Image files written so far: a name whose extension selects no writer
  // finishes its page without writing one.
  int FilesWritten() const { return filesWritten_.load(); }
  // Every thread has ended: the outcome below is final.
  bool Done() const { return threadsLeft_.load() == 0; }

  // Once Done: the error that ended the run (of the first failing page in
  // page order), or null.
  std::exception_ptr Error() const;
  // Once Done: the run was stopped before all its pages were written.
  bool Stopped() const { return stopped_.load() && !Complete(); }
  // Once Done: every page was written (for a PDF: the document was).
  bool Complete() const { return complete_.load(); }

 private:
  enum class TKind { Images, Pdf };
  TPageSave(TKind kind, std::vector<TSavedPage> pages, std::vector<std::string> fileNames, int threads);

  void WriteImages();
  void WritePdf();
  void Fail(int page, std::exception_ptr error);

  TKind kind_;
  std::vector<TSavedPage> pages_;
  std::vector<std::string> fileNames_;
  std::optional<TColor> pageFill_;
  int threadCount_;

  std::vector<std::thread> threads_;
  std::atomic<int> nextPage_{0};
  std::atomic<int> pagesDone_{0};
  std::atomic<int> filesWritten_{0};
  std::atomic<int> threadsLeft_{0};
  std::atomic<bool> stopped_{false};
  std::atomic<bool> complete_{false};
  mutable std::mutex errorLock_;
  int errorPage_ = -1;
  std::exception_ptr error_;
};

}  // namespace quill
