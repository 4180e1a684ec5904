#include "app/albummode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "album/document.h"
#include "album/thumbnail.h"
#include "common/numbers.h"
#include "easel/pxvectview.h"
#include "output/pximagewriter.h"
#include "palettes/pxmultiio.h"
#include "palettes/pxmultiview.h"
#include "system/atomicfile.h"
#include "system/stagedfiles.h"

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

// What a file that is neither a regular file nor a folder is.
std::string KindOfSpecialFile(mode_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  return "a special file";
}

// Why a picture file cannot even be opened, or "" when it can. Only regular
// files are opened, and without waiting: a named pipe would block until a
// writer came.
std::string OpenError(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::strerror(errno);
  if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(info.st_mode)) return KindOfSpecialFile(info.st_mode) + ", not a picture file";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  return {};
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

  void Write(const TPxBitmap& page, const TIOParamsVals& params, int number) {
    const std::string target = NumberedFileName(output_, number);
    const std::string extension = ImageFileExtension(target);
    // The staged name keeps the extension as written, which picks the writer.
    std::string staged;
    const int fd = platform::CreateStagedFile(target, target.substr(target.size() - extension.size()), staged);
    if (fd < 0) throw platform::CannotCreateFileError(target, std::strerror(errno));
    ::close(fd);
    staged_.push_back(staged);
    finals_.push_back(target);
    try {
      WriteImageFile(page, params, staged);
    } catch (const EInOutError& error) {
      // The writers name the file they were given; the user knows the final one.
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

// Why the rest of a file's frames made no pages.
const char* const kNoRoom = "the temporary folder has no room for more";

// The room the pages leave in the temporary folder for the rest of the
// work (the album written at the end, a document in the same folder): a
// tenth of what the folder had free when the album started.
uint64_t RoomToLeave(TPxMultiView& pages) { return pages.ImageStore().FreeSpace().value_or(0) / 10; }

// Whether the store of `palette` has room for `page` in its folder, beside
// `leave` bytes that must stay free.
bool HasRoomFor(TPxMultiView& palette, const TPxBitmap& page, uint64_t leave) {
  const std::optional<uint64_t> room = palette.ImageStore().FreeSpace();
  return !room || (*room >= leave && TPxVirtualImageList::RequiredBlockSize(page) <= *room - leave);
}

// Creates (and discards) a temporary file where the output goes, so that an
// output that cannot be written is known before the pictures are read.
void CheckWritable(const std::string& fileName) { platform::TAtomicFile probe(fileName); }

void WriteAlbum(const TAlbumSettings& settings, TPxMultiView& pages) {
  if (ImageFileExtension(settings.output) == ".pdf") {
    pages.MultiIO().WritePdfFile(settings.output);
    return;
  }
  TStagedPages staged(settings.output);
  for (int i = 0; i < pages.EntryCount(); ++i) {
    const TPxBitmap* page = pages.CheckOutBitmap(i);
    if (page == nullptr) continue;
    try {
      staged.Write(*page, *pages.MultiIO().EntryParams(i), i + 1);
    } catch (...) {
      pages.CheckInBitmap(i);
      throw;
    }
    pages.CheckInBitmap(i);
  }
  staged.Commit();
}

// Palettes as the window has them, less what only shows on screen; each
// keeps one full image mapped, so pages wait in the store's file.
void ConfigureAlbumPalette(TPxMultiView& palette) {
  palette.SetImageCacheSize(1);
  palette.SetCacheThumbnails(false);
  palette.SetEnableMultiSelect(true);
}

}  // namespace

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
  pages.ClearSelection();
  easel.ClearRegionSelection();
  easel.CopyObjectsToBack(true);
  const int index = pages.AddEntryFromBitmap(easel.ViewBitmap());
  if (TIOParamsVals* record = pages.MultiIO().EntryParams(index))
    DescribePaperPage(*record, easel.ViewBitmap().Width(), easel.ViewBitmap().Height());
  easel.RemoveAllObjects();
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
int WritePagesMade(const TAlbumSettings& settings, TPxMultiView& pages, bool skipped, TAlbumProgress& progress) {
  if (pages.EntryCount() == 0) {
    progress.Failed("no page was made; nothing written");
    return kExitSkipped;
  }
  progress.Writing(settings.output, pages.EntryCount());
  try {
    WriteAlbum(settings, pages);
  } catch (const std::exception& error) {
    progress.Failed(error.what());
    return kExitCannotWrite;
  }
  progress.Written();
  return skipped ? kExitSkipped : kExitDone;
}

}  // namespace

int MakeAlbum(const TAlbumSettings& settings, TAlbumProgress& progress) {
  if (settings.fromDocuments) return WriteDocumentPages(settings, progress);
  if (!OutputWritable(settings, progress)) return kExitCannotWrite;

  TPxMultiView images;
  TPxMultiView pages;
  ConfigureAlbumPalette(images);
  ConfigureAlbumPalette(pages);
  // The fit leaves a strip of at most a point beside each page image: it
  // takes the page's colour too, not the viewer's white.
  pages.MultiIO().SetPdfPageFill(settings.pageColor);
  TPxVectView easel;
  // Pictures are reduced onto the page with a low-pass filter, as the
  // window's pages are.
  easel.SetObjAntialias(true);
  easel.SetBitmapResampleFilter(rfSmooth);
  const uint64_t leave = RoomToLeave(pages);
  const int pageWidth = settings.PageWidth();
  const int pageHeight = settings.PageHeight();

  bool skipped = false;
  const int count = static_cast<int>(settings.pictures.size());
  for (int n = 0; n < count; ++n) {
    const std::string& name = settings.pictures[static_cast<size_t>(n)];
    progress.Reading(n, count, name);
    const std::string openError = OpenError(name);
    if (!openError.empty()) {
      progress.Skipped(name, openError);
      skipped = true;
      continue;
    }
    int made = 0;
    // The frames the file holds, and why not all of them made pages.
    int frames = 0;
    std::string cutShort;
    try {
      images.ClearSelection();
      TPxMultiIO& io = images.MultiIO();
      io.InsertFromFile(name);
      // A file that could not be read adds nothing, or only the placeholder
      // of a picture that could not be decoded; either way it is skipped.
      if (io.Aborting() || images.EntryCount() == 0) {
        images.RemoveAllEntries();
        progress.Skipped(name, io.ShortRead() ? kNoRoom : "not a readable picture");
        skipped = true;
        continue;
      }
      frames = io.ShortRead() ? io.ShortRead()->Frames : images.EntryCount();
      if (io.ShortRead()) cutShort = kNoRoom;
      while (images.EntryCount() > 0) {
        NewAlbumPage(easel, pageWidth, pageHeight, settings.pageColor);
        // The page waits in the Pages Palette's store until the album is
        // written: a page that would not fit there ends the file's pages.
        if (!HasRoomFor(pages, easel.ViewBitmap(), leave)) {
          cutShort = kNoRoom;
          images.RemoveAllEntries();
          break;
        }
        const int entries = images.EntryCount();
        const int h = AddImageToPage(easel, images, 0);
        if (h >= 0) {
          FitObjectsToPage(easel);
          CentreObjectOnPage(easel, h);
          const int page = AddPageToPalette(easel, pages);
          TIOParamsVals* params = pages.MultiIO().EntryParams(page);
          // Photographs go into the document as JPEG, as cameras keep them:
          // an A4 page stored raw would weigh 18 MB.
          params->PdfImageCompression = TPdfCompression::PdfJpeg;
          params->JpegQuality = kAlbumJpegQuality;
          ++made;
        } else if (images.EntryCount() == entries) {
          images.RemoveEntry(0);  // an entry without a picture
        }
      }
    } catch (const std::exception& error) {
      easel.RemoveAllObjects();
      images.RemoveAllEntries();
      cutShort = error.what();
    }
    // Pages made of a file are written, so the file is not called skipped:
    // the message says how many of its frames made pages.
    if (made == 0 && !cutShort.empty()) {
      progress.Skipped(name, cutShort);
      skipped = true;
      continue;
    }
    if (!cutShort.empty()) {
      progress.CutShort(name, made, frames, cutShort);
      skipped = true;
    }
    progress.Read(made);
  }

  return WritePagesMade(settings, pages, skipped, progress);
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
