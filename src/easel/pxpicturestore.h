#pragma once
// TPxPictureStore: the pictures shown by the easel's objects, each kept once
// with a count of the objects that use it. An object names its picture by
// entry index; -1 is none. Entries of released pictures stay empty until a
// new picture takes the first empty one, so indexes never move.
//
// Each picture carries a stamp, new whenever a picture is stored and
// renewed when its pixels change, so that what was made from a picture (a
// smoothly scaled copy) can tell whether it still shows it.
//
// Pictures are held by shared pointers, so that others (the window's undo
// history) can keep a picture alive by reference after its objects are
// gone, and give it back later without a copy. A picture someone else holds
// is never changed in place: it is copied first (ForChange).
#include <cstdint>
#include <memory>
#include <vector>

#include "common/pxbitmap.h"

namespace quill {

// Same size, pixel format (and palette), both with or both without an
// alpha channel, and the same pixel and alpha rows.
bool SamePicture(const TPxBitmap& a, const TPxBitmap& b);

class TPxPictureStore {
 public:
  // With `share`, an entry holding the same picture (searched from the last
  // entry down) gets one more user; otherwise, or when there is none, a
  // copy goes into the first empty entry with one user. The caller keeps
  // `picture`. Returns the entry.
  int Add(const TPxBitmap& picture, bool share);
  // Takes `picture` itself (no copy, no search for an equal one) into the
  // first empty entry with one user. Returns the entry; -1 for null.
  int Adopt(std::unique_ptr<TPxBitmap> picture);
  // Takes a picture handed out by Shared back: the entry that holds that
  // very bitmap gets one more user; otherwise it goes into the first empty
  // entry with one user (no copy, no search for an equal one). Returns the
  // entry; -1 for null.
  int AdoptShared(std::shared_ptr<const TPxBitmap> picture);
  // Another user of the picture in `entry`: with `share` the same entry,
  // otherwise a copy in an entry of its own. Returns the entry used, or -1
  // when `entry` holds no picture.
  int AddUser(int entry, bool share);
  // One user less; the last one frees the picture. Ignores -1 and empty or
  // unknown entries.
  void Release(int entry);

  // The picture itself (not a copy), or null.
  TPxBitmap* Picture(int entry) const;
  // The picture of `entry` held by reference, or null; it stays as it is
  // now for as long as it is held.
  std::shared_ptr<const TPxBitmap> Shared(int entry) const;
  // The picture of `entry` ready to be changed in place: when someone
  // outside the store holds it too, the entry gets a copy of its own first,
  // so that what they hold stays unchanged. Null for an empty entry.
  TPxBitmap* ForChange(int entry);
  // The stamp of the picture in `entry`; 0 for an empty or unknown one.
  uint64_t Stamp(int entry) const;
  // The pixels of the picture in `entry` changed: it gets a new stamp.
  void Changed(int entry);
  // Users of an entry; 0 for an empty or unknown one.
  int UseCount(int entry) const;
  // Entries, empty ones included.
  int EntryCount() const { return static_cast<int>(entries_.size()); }

  // Frees every picture but the one in `keep`, which becomes entry 0 with
  // one user. Returns its new entry, or -1 when `keep` held none.
  int ClearExcept(int keep);

 private:
  struct Entry {
    std::shared_ptr<TPxBitmap> picture;
    int users = 0;
    uint64_t stamp = 0;
  };
  const Entry* Find(int entry) const;
  int Store(std::shared_ptr<TPxBitmap> picture);

  std::vector<Entry> entries_;
  uint64_t lastStamp_ = 0;
};

}  // namespace quill
