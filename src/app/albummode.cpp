#include "app/albummode.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "album/document.h"
#include "album/thumbnail.h"
#include "app/albumpictures.h"
#include "common/numbers.h"
#include "common/workahead.h"
#include "easel/pxvectview.h"
#include "output/pdf/pdfcollector.h"
#include "output/pdf/pdfwriter.h"
#include "output/pximagewriter.h"
#include "palettes/pxmultiio.h"
#include "palettes/pxmultiview.h"
#include "system/atomicfile.h"
#include "system/stagedfiles.h"
#include "system/sysfacts.h"

namespace quill {

namespace {

constexpr int kBarWidth = 30;
// The JPEG quality of the pages of an album document.
constexpr int kAlbumJpegQuality = 90;

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Plural(int count, const char* word) {
  return std::to_string(count) + " " + word + (count == 1 ? "" : "s");
}

// Image files are written under hidden names beside their final ones and
// renamed into place only once every page is written, so a failure leaves
// no part of the album and every earlier file as it was. The hidden names
// are staged files (system/stagedfiles.h): an interrupted album removes
// them, and one killed outright leaves them to the next write's cleaning.
class TStagedPages {
 public:
  explicit TStagedPages(const std::string& output) : output_(output) {}
  ~TStagedPages() {
    for (const std::string& staged : staged_)
      if (!staged.empty()) platform::RemoveStagedFile(staged);
  }
  TStagedPages(const TStagedPages&) = delete;
  TStagedPages& operator=(const TStagedPages&) = delete;

  // Creates the hidden file of page `number`; returns its name.
  std::string Stage(int number) {
    const std::string target = NumberedFileName(output_, number);
    const std::string extension = ImageFileExtension(target);
    // The staged name keeps the extension as written, which picks the writer.
    std::string staged;
    const int fd = platform::CreateStagedFile(target, target.substr(target.size() - extension.size()), staged);
    if (fd < 0) throw platform::CannotCreateFileError(target, std::strerror(errno));
    ::close(fd);
    staged_.push_back(staged);
    finals_.push_back(target);
    return staged;
  }

  // Writes `page` into the hidden file `staged` of page `number`; any
  // thread may write pages at once.
  void Write(const TPxBitmap& page, const TIOParamsVals& params, const std::string& staged, int number) const {
    try {
      WriteImageFile(page, params, staged);
    } catch (const EInOutError& error) {
      // The writers name the file they were given; the user knows the final one.
      const std::string target = NumberedFileName(output_, number);
      std::string text = error.what();
      const size_t at = text.find(staged);
      if (at != std::string::npos) text.replace(at, staged.size(), target);
      throw EInOutError(text);
    }
  }

  void Commit() {
    for (size_t i = 0; i < staged_.size(); ++i) {
      if (const int error = platform::CommitStagedFile(staged_[i], finals_[i]); error != 0)
        throw platform::CannotCreateFileError(finals_[i], std::strerror(error));
      staged_[i].clear();
    }
    staged_.clear();
  }

 private:
  std::string output_;
  std::vector<std::string> staged_;
  std::vector<std::string> finals_;
};

// The room the pages leave in the temporary folder for the rest of the
// work (the album written at the end, a document in the same folder): a
// tenth of what the folder had free when the album started.
uint64_t RoomToLeave(TPxMultiView& pages) { return pages.ImageStore().FreeSpace().value_or(0) / 10; }

// Whether the store of `palette` has room for `bytes` more in its folder,
// beside `leave` bytes that must stay free.
bool HasRoomFor(TPxMultiView& palette, uint64_t bytes, uint64_t leave) {
  const std::optional<uint64_t> room = palette.ImageStore().FreeSpace();
  return !room || (*room >= leave && bytes <= *room - leave);
}
bool HasRoomFor(TPxMultiView& palette, const TPxBitmap& page, uint64_t leave) {
  return HasRoomFor(palette, TPxVirtualImageList::RequiredBlockSize(page), leave);
}

// Creates (and discards) a temporary file where the output goes, so that an
// output that cannot be written is known before the pictures are read.
void CheckWritable(const std::string& fileName) { platform::TAtomicFile probe(fileName); }

// The PDF document of an album of pictures, its pages coded one to a core
// as they join the Pages Palette, so that coding overlaps the making of the
// next pages. Coded pages wait in the document's temporary file; the
// document is the one the palette would write, to the byte. A failure is
// kept and raised when the document is written, as when the palette wrote
// it.
class TAlbumPdf : public TPdfPageSource {
 public:
  TAlbumPdf(TPxMultiView& pages, TColor fill)
      : pages_(pages), fill_(fill), coders_(platform::ProcessorCount()), pdf_(BeginPdf(*this, work_)) {}

  // The pages as the palette holds them; a coded page only asks for its fill.
  int PageCount() const override { return pages_.EntryCount(); }
  void CopyPage(int index, TPxBitmap& bitmap) const override { pages_.CopyEntryBitmap(index, bitmap); }
  TIOParamsVals PageParams(int index) const override { return *pages_.MultiIO().EntryParams(index); }
  std::optional<TColor> PageFill(int) const override { return fill_; }

  // Codes `page`, entry `index` of the palette just added, on a thread of
  // its own.
  void Code(int index, std::unique_ptr<TPxBitmap> page) {
    if (failed_) return;
    while (!coders_.HasRoom()) AddFirstCoded();
    std::shared_ptr<const TPxBitmap> coded(std::move(page));
    const TIOParamsVals params = PageParams(index);
    coders_.Give([coded, params] { return CodePdfImage(*coded, params); });
    waiting_.push_back(index);
  }

  // Writes the document, or raises the first failure.
  void Write(const std::string& fileName) {
    while (!coders_.Empty()) AddFirstCoded();
    if (failed_) std::rethrow_exception(failed_);
    WritePdfFile(std::move(pdf_), fileName, PageParams(0));
  }

 private:
  void AddFirstCoded() {
    const int index = waiting_.front();
    waiting_.pop_front();
    try {
      TCodedPdfImage coded = coders_.TakeFirst();
      if (!failed_) AddPdfPage(*pdf_, index, PageParams(index), std::move(coded));
    } catch (...) {
      if (!failed_) failed_ = std::current_exception();
    }
  }

  TPxMultiView& pages_;
  TColor fill_;
  TPxBitmap work_;
  TWorkAhead<TCodedPdfImage> coders_;
  std::deque<int> waiting_;
  std::unique_ptr<TPxPDFPageCollector> pdf_;
  std::exception_ptr failed_;
};

// Writes the pages as the album's output; a PDF document of pages coded
// already is `coded`.
void WriteAlbum(const TAlbumSettings& settings, TPxMultiView& pages, TAlbumPdf* coded) {
  if (ImageFileExtension(settings.output) == ".pdf") {
    if (coded)
      coded->Write(settings.output);
    else
      pages.MultiIO().WritePdfFile(settings.output);
    return;
  }
  TStagedPages staged(settings.output);
  // The pages are encoded one to a core, each from a copy taken here (the
  // palette answers one thread), and their outcomes taken in page order:
  // the failure told is that of the first page that failed.
  TWorkAhead<void> writers(platform::ProcessorCount());
  for (int i = 0; i < pages.EntryCount(); ++i) {
    if (!writers.HasRoom()) writers.TakeFirst();
    auto page = std::make_shared<TPxBitmap>();
    std::string name;
    std::exception_ptr failed;
    try {
      const TPxBitmap* stored = pages.CheckOutBitmap(i);
      if (stored == nullptr) continue;
      try {
        page->Assign(*stored);
      } catch (...) {
        pages.CheckInBitmap(i);
        throw;
      }
      pages.CheckInBitmap(i);
      name = staged.Stage(i + 1);
    } catch (...) {
      // Raised in its turn, after the pages before it.
      failed = std::current_exception();
    }
    writers.Give([&staged, page, params = *pages.MultiIO().EntryParams(i), name, failed, number = i + 1] {
      if (failed) std::rethrow_exception(failed);
      staged.Write(*page, params, name, number);
    });
  }
  while (!writers.Empty()) writers.TakeFirst();
  staged.Commit();
}

}  // namespace

void ConfigureAlbumPalette(TPxMultiView& palette) {
  palette.SetImageCacheSize(1);
  palette.SetCacheThumbnails(false);
  palette.SetEnableMultiSelect(true);
}

// --- progress ------------------------------------------------------------------

TAlbumProgress::TAlbumProgress(FILE* stream, std::string programName)
    : TAlbumProgress(stream, std::move(programName), ::isatty(::fileno(stream)) == 1) {}

TAlbumProgress::TAlbumProgress(FILE* stream, std::string programName, bool bar)
    : stream_(stream), program_(std::move(programName)), bar_(bar) {}

void TAlbumProgress::Line(const std::string& text) {
  EndBar();
  std::fprintf(stream_, "%s\n", text.c_str());
  std::fflush(stream_);
}

void TAlbumProgress::EndBar() {
  if (!barShown_) return;
  std::fputs("\r\033[K", stream_);
  barShown_ = false;
}

void TAlbumProgress::Reading(int index, int count, const std::string& name) {
  index_ = index;
  count_ = count;
  name_ = name;
  if (!bar_) return;
  const int filled = count > 0 ? index * kBarWidth / count : 0;
  std::string bar(static_cast<size_t>(filled), '#');
  bar.resize(kBarWidth, '.');
  std::fprintf(stream_, "\r\033[K[%s] %d/%d %s", bar.c_str(), index + 1, count, BaseName(name).c_str());
  std::fflush(stream_);
  barShown_ = true;
}

void TAlbumProgress::Read(int pages) {
  if (bar_) return;
  Line("[" + std::to_string(index_ + 1) + "/" + std::to_string(count_) + "] " + name_ + ": " +
       Plural(pages, "page"));
}

void TAlbumProgress::Skipped(const std::string& name, const std::string& reason) {
  Line(program_ + ": " + name + ": " + reason + "; skipped");
}

void TAlbumProgress::CutShort(const std::string& name, int pages, int frames, const std::string& reason) {
  Line(program_ + ": " + name + ": only " + std::to_string(pages) + " of its " + Plural(frames, "frame") +
       " made pages; " + reason);
}

void TAlbumProgress::Writing(const std::string& output, int pages) {
  Line("Writing " + Plural(pages, "page") + " to " + output);
}

void TAlbumProgress::Written() { EndBar(); }

void TAlbumProgress::Failed(const std::string& message) { Line(program_ + ": " + message); }

// --- the page steps ------------------------------------------------------------------

void NewAlbumPage(TPxVectView& easel, int width, int height, TColor colour) {
  TPxBitmap& page = easel.ViewBitmap();
  if (page.Width() != width || page.Height() != height || page.PixelFormat() != pxpf24RGB)
    page.Allocate(width, height, pxpf24RGB);
  page.Fill(colour);
  easel.Update();
}

int AddImageToPage(TPxVectView& easel, TPxMultiView& images, int index) {
  if (index < 0 || index >= images.EntryCount()) return -1;
  std::unique_ptr<TPxBitmap> picture = images.TakeEntryBitmap(index);
  if (picture == nullptr || picture->IsEmpty()) return -1;
  easel.SetObjKind(TPxVectView::kTemplate, pxvkPicture);
  easel.ObjSoftShadow(TPxVectView::kTemplate)->SetEnabled(false);
  const int h = easel.AddObject();
  easel.AdoptObjBitmap(h, std::move(picture));
  easel.SetObjLeft(h, 0);
  easel.SetObjTop(h, 0);
  const int width = Div(easel.ViewBitmap().Width(), 4);
  easel.SetObjWidth(h, width);
  const TPxBitmap* stored = easel.ObjBitmap(h);
  const double proportion = static_cast<double>(stored->Width()) / stored->Height();
  easel.SetObjHeight(h, static_cast<int32_t>(Round(width / proportion)));
  easel.SetObjAspectRatio(h, true);
  easel.SelectObject(h);
  return h;
}

void FitObjectsToPage(TPxVectView& easel) {
  const int w = easel.ViewBitmap().Width();
  const int h = easel.ViewBitmap().Height();
  const int n = easel.SelObjectsCount();
  for (int i = 0; i < n; ++i) {
    const int hobj = easel.SelObjects(i);
    easel.SetObjAspectRatio(hobj, true);
    easel.SetObjLeft(hobj, 0);
    easel.SetObjTop(hobj, 0);
    const double r = static_cast<double>(easel.ObjWidth(hobj)) / easel.ObjHeight(hobj);
    easel.SetObjWidth(hobj, w + 1);
    easel.SetObjHeight(hobj, static_cast<int32_t>(Round((w + 1) / r)));
    if (h < easel.ObjHeight(hobj)) {
      const double r2 = static_cast<double>(easel.ObjWidth(hobj)) / easel.ObjHeight(hobj);
      easel.SetObjHeight(hobj, h + 1);
      easel.SetObjWidth(hobj, static_cast<int32_t>(Round((h + 1) * r2)));
    }
  }
}

void CentreObjectOnPage(TPxVectView& easel, int hobj) {
  easel.SetObjLeft(hobj, Div(easel.ViewBitmap().Width() - easel.ObjWidth(hobj), 2));
  easel.SetObjTop(hobj, Div(easel.ViewBitmap().Height() - easel.ObjHeight(hobj), 2));
}

int PagePoints(int pixels) { return static_cast<int>(Round(pixels * 72.0 / kPagePixelsPerInch)); }

void DescribePaperPage(TIOParamsVals& record, int width, int height) {
  record.DpiX = kPagePixelsPerInch;
  record.DpiY = kPagePixelsPerInch;
  record.PdfMediaWidth = PagePoints(width);
  record.PdfMediaHeight = PagePoints(height);
}

int AddPageToPalette(TPxVectView& easel, TPxMultiView& pages) {
  FlattenObjectsIntoPage(easel);
  const int index = AppendPageToPalette(easel.ViewBitmap(), pages);
  easel.RemoveAllObjects();
  return index;
}

void FlattenObjectsIntoPage(TPxVectView& easel) {
  easel.ClearRegionSelection();
  easel.CopyObjectsToBack(true);
}

int AppendPageToPalette(const TPxBitmap& page, TPxMultiView& pages) {
  pages.ClearSelection();
  const int index = pages.AddEntryFromBitmap(page);
  if (TIOParamsVals* record = pages.MultiIO().EntryParams(index)) DescribePaperPage(*record, page.Width(), page.Height());
  for (int i = 0; i < pages.EntryCount(); ++i) {
    TPxMText* caption = pages.TopCaption(i);
    caption->SetBackgroundStyle(bsClear);
    caption->SetCaption("Page " + std::to_string(i + 1));
    caption->SetBackground(clWhite);
  }
  pages.StepSelection(pxsdLast);
  return index;
}

// --- the album --------------------------------------------------------------------

namespace {

// Whether the album's output can be written, told to `progress` when not,
// before any picture is read.
bool OutputWritable(const TAlbumSettings& settings, TAlbumProgress& progress) {
  const bool pdf = ImageFileExtension(settings.output) == ".pdf";
  try {
    CheckWritable(pdf ? settings.output : NumberedFileName(settings.output, 1));
    return true;
  } catch (const std::exception& error) {
    progress.Failed(error.what());
    return false;
  }
}

// Writes the pages made as the album and returns the exit status: pages
// made of only some of the files are written, and the status says so.
int WritePagesMade(const TAlbumSettings& settings, TPxMultiView& pages, bool skipped, TAlbumProgress& progress,
                   TAlbumPdf* coded = nullptr) {
  if (pages.EntryCount() == 0) {
    progress.Failed("no page was made; nothing written");
    return kExitSkipped;
  }
  progress.Writing(settings.output, pages.EntryCount());
  try {
    WriteAlbum(settings, pages, coded);
  } catch (const std::exception& error) {
    progress.Failed(error.what());
    return kExitCannotWrite;
  }
  progress.Written();
  return skipped ? kExitSkipped : kExitDone;
}

}  // namespace

int MakeAlbum(const TAlbumSettings& settings, TAlbumProgress& progress) {
  return MakeAlbum(settings, progress, platform::ProcessorCount());
}

namespace {

// The album's side of the pictures: the pages of each picture, as its
// thread hands them over, join the Pages Palette in the order of the
// pictures, and what happened to each picture is told in that order.
class TAlbumPages {
 public:
  TAlbumPages(const TAlbumSettings& settings, TAlbumProgress& progress) : progress_(progress) {
    ConfigureAlbumPalette(pages_);
    // The fit leaves a strip of at most a point beside each page image: it
    // takes the page's colour too, not the viewer's white.
    pages_.MultiIO().SetPdfPageFill(settings.pageColor);
    leave_ = RoomToLeave(pages_);
    if (ImageFileExtension(settings.output) == ".pdf") pdf_ = std::make_unique<TAlbumPdf>(pages_, settings.pageColor);
  }

  TPxMultiView& Pages() { return pages_; }
  // The PDF document being coded, when the album is one.
  TAlbumPdf* Pdf() { return pdf_.get(); }
  bool Skipped() const { return skipped_; }

  // Takes the pages of picture `n` of `count` from `job`, to the last, and
  // tells what became of the picture.
  void Take(int n, int count, TPictureJob& job) {
    progress_.Reading(n, count, job.Name());
    int made = 0;
    // Why the turns ended before the file's last frame.
    std::string cutShort;
    TPageTurn turn;
    while (job.NextTurn(turn)) {
      // The page waits in the Pages Palette's store until the album is
      // written: a page that would not fit there ends the file's pages.
      if (turn.newPage && !HasRoomFor(pages_, turn.storeBytes, leave_)) {
        cutShort = kNoRoom;
        job.Stop();
        break;
      }
      if (!turn.failure.empty()) {
        cutShort = turn.failure;
        break;
      }
      if (!turn.page) continue;
      try {
        const int index = AppendPhotographPage(*turn.page);
        if (pdf_) pdf_->Code(index, std::move(turn.page));
        ++made;
      } catch (const std::exception& error) {
        cutShort = error.what();
        job.Stop();
        break;
      }
    }
    // The picture's thread set what it read before its first turn, which
    // the loop has taken (or it has finished).
    if (cutShort.empty() && job.ReadShort()) cutShort = kNoRoom;
    Tell(job, made, cutShort);
  }

 private:
  int AppendPhotographPage(const TPxBitmap& page) {
    const int index = AppendPageToPalette(page, pages_);
    TIOParamsVals* params = pages_.MultiIO().EntryParams(index);
    // Photographs go into the document as JPEG, as cameras keep them: an
    // A4 page stored raw would weigh 18 MB.
    params->PdfImageCompression = TPdfCompression::PdfJpeg;
    params->JpegQuality = kAlbumJpegQuality;
    return index;
  }

  void Tell(const TPictureJob& job, int made, const std::string& cutShort) {
    const std::string& name = job.Name();
    if (!job.OpenError().empty() || !job.Unreadable().empty()) {
      progress_.Skipped(name, !job.OpenError().empty() ? job.OpenError() : job.Unreadable());
      skipped_ = true;
      return;
    }
    // Pages made of a file are written, so the file is not called skipped:
    // the message says how many of its frames made pages.
    if (made == 0 && !cutShort.empty()) {
      progress_.Skipped(name, cutShort);
      skipped_ = true;
      return;
    }
    if (!cutShort.empty()) {
      progress_.CutShort(name, made, job.Frames(), cutShort);
      skipped_ = true;
    }
    progress_.Read(made);
  }

  TAlbumProgress& progress_;
  TPxMultiView pages_;
  std::unique_ptr<TAlbumPdf> pdf_;
  uint64_t leave_ = 0;
  bool skipped_ = false;
};

}  // namespace

int MakeAlbum(const TAlbumSettings& settings, TAlbumProgress& progress, int cores) {
  if (settings.fromDocuments) return WriteDocumentPages(settings, progress);
  if (!OutputWritable(settings, progress)) return kExitCannotWrite;

  TAlbumPages album(settings, progress);
  const TAlbumPageDesign design{settings.PageWidth(), settings.PageHeight(), settings.pageColor};
  const int count = static_cast<int>(settings.pictures.size());
  // As many pictures are under way as there are cores, the oldest being
  // the one whose pages the album takes.
  std::deque<std::shared_ptr<TPictureJob>> jobs;
  TWorkAhead<void> threads(cores);
  int next = 0;
  for (int n = 0; n < count; ++n) {
    for (; next < count && threads.HasRoom(); ++next) {
      auto job = std::make_shared<TPictureJob>(settings.pictures[static_cast<size_t>(next)], design);
      jobs.push_back(job);
      threads.Give([job] { job->Run(); });
    }
    album.Take(n, count, *jobs.front());
    threads.TakeFirst();
    jobs.pop_front();
  }
  return WritePagesMade(settings, album.Pages(), album.Skipped(), progress, album.Pdf());
}

// --- the pages of album documents ---------------------------------------------------------

namespace {

// Appends the pages of the document `name` to `pages`, one drawn at a time,
// each leaving `leave` bytes of the temporary folder free; returns how many.
// Raises EWorkDamaged for a document that cannot be read.
int AppendDocumentPages(const std::string& name, TPxMultiView& pages, uint64_t leave) {
  TAlbumReader reader(name);
  const std::vector<TWorkEntry>& entries = reader.Work().Pages.Entries;
  for (size_t i = 0; i < entries.size(); ++i) {
    const TPxBitmap page = AlbumPage(reader, ReadPagePictures(reader, i), i);
    if (!HasRoomFor(pages, page, leave)) throw EOutOfResources(kNoRoom);
    const int index = pages.AddEntryFromBitmap(page);
    // The page's record as the window keeps it, so that its paper and
    // orientation are the page's own; pages kept before their paper was
    // described get it from their size, as the window does.
    TIOParamsVals& record = *pages.MultiIO().EntryParams(index);
    record = entries[i].Params;
    if (record.DpiX == 0) DescribePaperPage(record, page.Width(), page.Height());
    record.PdfImageCompression = TPdfCompression::PdfJpeg;
    record.JpegQuality = kAlbumJpegQuality;
  }
  return static_cast<int>(entries.size());
}

}  // namespace

int WriteDocumentPages(const TAlbumSettings& settings, TAlbumProgress& progress) {
  if (!OutputWritable(settings, progress)) return kExitCannotWrite;
  TPxMultiView pages;
  ConfigureAlbumPalette(pages);
  const uint64_t leave = RoomToLeave(pages);
  bool skipped = false;
  const int count = static_cast<int>(settings.pictures.size());
  for (int n = 0; n < count; ++n) {
    const std::string& name = settings.pictures[static_cast<size_t>(n)];
    progress.Reading(n, count, name);
    const int before = pages.EntryCount();
    try {
      progress.Read(AppendDocumentPages(name, pages, leave));
    } catch (const std::exception& error) {
      // A document is written whole or not at all.
      while (pages.EntryCount() > before) pages.RemoveEntry(pages.EntryCount() - 1);
      progress.Skipped(name, error.what());
      skipped = true;
    }
  }
  return WritePagesMade(settings, pages, skipped, progress);
}

// --- an album's thumbnail ---------------------------------------------------------------

int WriteThumbnail(const TThumbnailSettings& settings, const std::string& programName, FILE* errors) {
  const auto fail = [&](const std::string& message, int status) {
    std::fprintf(errors, "%s: %s\n", programName.c_str(), message.c_str());
    return status;
  };
  TPxBitmap thumbnail;
  try {
    TAlbumReader reader(settings.album);
    thumbnail = AlbumThumbnail(reader, settings.size);
  } catch (const std::exception& error) {
    return fail(settings.album + ": " + error.what(), kExitSkipped);
  }
  try {
    WriteLosslessPngFile(thumbnail, settings.output, 9);
  } catch (const std::exception& error) {
    return fail(error.what(), kExitCannotWrite);
  }
  return kExitDone;
}

}  // namespace quill
