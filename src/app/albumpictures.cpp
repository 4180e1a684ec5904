#include "app/albumpictures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <utility>

#include "app/albummode.h"
#include "easel/pxvectview.h"
#include "palettes/pxmultiio.h"
#include "palettes/pxmultiview.h"
#include "palettes/pxvirtualimagelist.h"

namespace quill {

namespace {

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
std::string OpenErrorOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::strerror(errno);
  if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(info.st_mode)) return KindOfSpecialFile(info.st_mode) + ", not a picture file";
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  return {};
}

std::string WhatFailed() {
  try {
    throw;
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "an unknown error";
  }
}

}  // namespace

TPictureJob::TPictureJob(std::string name, TAlbumPageDesign design) : name_(std::move(name)), design_(design) {}

void TPictureJob::Run() {
  try {
    MakePages();
  } catch (...) {
    TPageTurn failed;
    failed.failure = WhatFailed();
    Hand(std::move(failed));
  }
  Finish();
}

void TPictureJob::MakePages() {
  openError_ = OpenErrorOf(name_);
  if (!openError_.empty()) return;
  TPxMultiView images;
  ConfigureAlbumPalette(images);
  TPxVectView easel;
  // Pictures are reduced onto the page with a low-pass filter, as the
  // window's pages are.
  easel.SetObjAntialias(true);
  easel.SetBitmapResampleFilter(rfSmooth);

  images.ClearSelection();
  TPxMultiIO& io = images.MultiIO();
  io.InsertFromFile(name_);
  // A file that could not be read adds nothing, or only the placeholder of
  // a picture that could not be decoded; either way it is skipped.
  if (io.Aborting() || images.EntryCount() == 0) {
    unreadable_ = io.ShortRead() ? kNoRoom : "not a readable picture";
    return;
  }
  readShort_ = io.ShortRead().has_value();
  frames_ = io.ShortRead() ? io.ShortRead()->Frames : images.EntryCount();
  while (images.EntryCount() > 0 && WaitForTurnTaken()) {
    TPageTurn turn;
    NewAlbumPage(easel, design_.width, design_.height, design_.colour);
    turn.newPage = true;
    turn.storeBytes = TPxVirtualImageList::RequiredBlockSize(easel.ViewBitmap());
    try {
      const int entries = images.EntryCount();
      const int h = AddImageToPage(easel, images, 0);
      if (h >= 0) {
        FitObjectsToPage(easel);
        CentreObjectOnPage(easel, h);
        FlattenObjectsIntoPage(easel);
        // The page goes to the album as it is; the next one is drawn anew.
        turn.page = std::make_unique<TPxBitmap>(std::move(easel.ViewBitmap()));
        easel.RemoveAllObjects();
      } else if (images.EntryCount() == entries) {
        images.RemoveEntry(0);  // an entry without a picture
      }
    } catch (...) {
      turn.page.reset();
      turn.failure = WhatFailed();
      Hand(std::move(turn));
      return;
    }
    Hand(std::move(turn));
  }
}

bool TPictureJob::WaitForTurnTaken() {
  std::unique_lock guard(lock_);
  changed_.wait(guard, [this] { return stopped_ || !waiting_; });
  return !stopped_;
}

void TPictureJob::Hand(TPageTurn turn) {
  std::unique_lock guard(lock_);
  changed_.wait(guard, [this] { return stopped_ || !waiting_; });
  if (stopped_) return;
  waiting_ = std::move(turn);
  changed_.notify_all();
}

void TPictureJob::Finish() {
  std::lock_guard guard(lock_);
  finished_ = true;
  changed_.notify_all();
}

bool TPictureJob::NextTurn(TPageTurn& turn) {
  std::unique_lock guard(lock_);
  changed_.wait(guard, [this] { return waiting_ || finished_; });
  if (!waiting_) return false;
  turn = std::move(*waiting_);
  waiting_.reset();
  changed_.notify_all();
  return true;
}

void TPictureJob::Stop() {
  std::lock_guard guard(lock_);
  stopped_ = true;
  waiting_.reset();
  changed_.notify_all();
}

}  // namespace quill
