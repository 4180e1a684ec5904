#pragma once
// The pictures of an album made into pages on threads of their own, several
// pictures at once, while the album takes their pages one at a time in the
// order of the pictures.
//
// A picture's thread reads the file into an Images Palette of its own and
// lays each frame on an easel of its own with the window's page steps
// (albummode.h): the same steps, in the same order, as when one thread made
// the whole album, so the pages come out the same to the byte. It hands
// over one page at a time and draws the next only once the album has taken
// it: a picture's thread holds its picture and at most one page.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "common/pxbitmap.h"
#include "common/pxcolor.h"

namespace quill {

// What the album's pages look like.
struct TAlbumPageDesign {
  int width = 0;
  int height = 0;
  TColor colour = clWhite;
};

// One frame's turn on the easel.
struct TPageTurn {
  // The page with the frame laid on it and flattened; null when the frame
  // held no picture, or when the turn failed.
  std::unique_ptr<TPxBitmap> page;
  // The bytes the page takes in the Pages Palette's store.
  uint64_t storeBytes = 0;
  // Why this turn ended the file's pages ("" when it did not).
  std::string failure;
  // The turn got as far as a new page, whose room in the store the album
  // checks before anything else of the turn (as the window's steps do).
  bool newPage = false;
};

// The work on one picture file, shared by the thread that does it and the
// album that takes its pages.
class TPictureJob {
 public:
  TPictureJob(std::string name, TAlbumPageDesign design);
  TPictureJob(const TPictureJob&) = delete;
  TPictureJob& operator=(const TPictureJob&) = delete;

  const std::string& Name() const { return name_; }

  // On the picture's thread: reads the file and makes its pages. Never
  // raises: a failure becomes the last turn.
  void Run();

  // On the album's thread: waits for the next turn and moves it into
  // `turn`; false once the picture has no more (the outcome below is then
  // final).
  bool NextTurn(TPageTurn& turn);
  // On the album's thread: no more turns are wanted; the picture's thread
  // ends soon after.
  void Stop();

  // Why the file could not even be opened ("" when it could).
  const std::string& OpenError() const { return openError_; }
  // Why the file gave nothing to lay on a page ("" when it did).
  const std::string& Unreadable() const { return unreadable_; }
  // The frames the file holds.
  int Frames() const { return frames_; }
  // The read stopped short of the file's last frame for want of room.
  bool ReadShort() const { return readShort_; }

 private:
  void MakePages();
  // Waits until the album has taken the last turn; false once stopped.
  bool WaitForTurnTaken();
  void Hand(TPageTurn turn);
  void Finish();

  const std::string name_;
  const TAlbumPageDesign design_;
  std::string openError_;
  std::string unreadable_;
  int frames_ = 0;
  bool readShort_ = false;

  std::mutex lock_;
  std::condition_variable changed_;
  std::optional<TPageTurn> waiting_;
  bool finished_ = false;
  bool stopped_ = false;
};

// Why the rest of a file's frames made no pages.
inline constexpr const char* kNoRoom = "the temporary folder has no room for more";

}  // namespace quill
