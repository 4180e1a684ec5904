/*
 * Keeps each picture in an indexed entry with a user count and a stamp, so that objects refer to
 * pictures by index. Add, Adopt and AdoptShared fill entries through Store, which reuses the first
 * empty slot. Release empties a slot when its count reaches zero, and Find treats empty or
 * out-of-range indexes as absent, so every accessor then gives null or 0. Stamps come from one
 * counter shared by all entries and are incremented before use, so a stored picture's stamp is
 * never 0. ForChange copies a picture whose pointer is also held outside the store before handing
 * it out for writing.
 */
#include "easel/pxpicturestore.h"

#include <cstring>

namespace quill {

namespace {

// Bytes of a row that hold pixels; the padding after them is not compared.
size_t PixelBytes(const TPxBitmap& b) { return (static_cast<size_t>(b.Width()) * b.BitCount() + 7) / 8; }

// Compares only the first PixelBytes of each row, taken from `a`; SamePicture checks width and
// format first, so the length fits `b` too. For 10 pixels of 1 bit that is (10 + 7) / 8 = 2 bytes.
bool SameRows(const TPxBitmap& a, const TPxBitmap& b) {
  const size_t bytes = PixelBytes(a);
  for (int y = 0; y < a.Height(); ++y)
    if (std::memcmp(a.Scanline(y), b.Scanline(y), bytes) != 0) return false;
  return true;
}

}  // namespace

// The cheap checks come first: size, format, alpha presence and palette before any row is read;
// alpha rows are compared last, and only when both have them.
bool SamePicture(const TPxBitmap& a, const TPxBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.PixelFormat() != b.PixelFormat()) return false;
  if (a.HasAlphaChannel() != b.HasAlphaChannel()) return false;
  if (a.PixelFormat() == pxpf8Palette && a.Palette() != b.Palette()) return false;
  if (!SameRows(a, b)) return false;
  return !a.HasAlphaChannel() || SameRows(*a.AlphaChannelOrNull(), *b.AlphaChannelOrNull());
}

const TPxPictureStore::Entry* TPxPictureStore::Find(int entry) const {
  if (entry < 0 || entry >= EntryCount() || !entries_[entry].picture) return nullptr;
  return &entries_[entry];
}

int TPxPictureStore::Store(std::shared_ptr<TPxBitmap> picture) {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (!entries_[i].picture) {
      // A reused slot gets a fresh stamp, so nothing made from the picture that was there before
      // can match it.
      entries_[i] = Entry{std::move(picture), 1, ++lastStamp_};
      return static_cast<int>(i);
    }
  entries_.push_back(Entry{std::move(picture), 1, ++lastStamp_});
  return EntryCount() - 1;
}

int TPxPictureStore::Add(const TPxBitmap& picture, bool share) {
  if (share)
    for (int i = EntryCount() - 1; i >= 0; --i)
      if (entries_[i].picture && SamePicture(*entries_[i].picture, picture)) {
        ++entries_[i].users;
        return i;
      }
  return Store(std::make_shared<TPxBitmap>(picture));
}

int TPxPictureStore::Adopt(std::unique_ptr<TPxBitmap> picture) {
  if (!picture) return -1;
  return Store(std::move(picture));
}

int TPxPictureStore::AdoptShared(std::shared_ptr<const TPxBitmap> picture) {
  if (!picture) return -1;
  // Matches by pointer identity, not by content: an equal but distinct bitmap goes into an entry
  // of its own.
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].picture == picture) {
      ++entries_[i].users;
      return static_cast<int>(i);
    }
  // The store handed the bitmap out itself and changes a picture held
  // elsewhere only through a copy (ForChange): taking it back as changeable
  // cannot reach what the other holders see.
  return Store(std::const_pointer_cast<TPxBitmap>(std::move(picture)));
}

int TPxPictureStore::AddUser(int entry, bool share) {
  if (Find(entry) == nullptr) return -1;
  // Without `share` the copy is a new entry with one user and a new stamp; the original keeps its
  // count.
  if (!share) return Store(std::make_shared<TPxBitmap>(*entries_[entry].picture));
  ++entries_[entry].users;
  return entry;
}

void TPxPictureStore::Release(int entry) {
  if (Find(entry) == nullptr) return;
  Entry& e = entries_[entry];
  // The entry stays in place, emptied, so the indexes of later entries do not shift.
  if (--e.users == 0) e.picture.reset();
}

TPxBitmap* TPxPictureStore::Picture(int entry) const {
  const Entry* e = Find(entry);
  return e != nullptr ? e->picture.get() : nullptr;
}

std::shared_ptr<const TPxBitmap> TPxPictureStore::Shared(int entry) const {
  const Entry* e = Find(entry);
  return e != nullptr ? e->picture : nullptr;
}

TPxBitmap* TPxPictureStore::ForChange(int entry) {
  if (Find(entry) == nullptr) return nullptr;
  std::shared_ptr<TPxBitmap>& picture = entries_[entry].picture;
  // A use count above 1 means a pointer from Shared is still held; the copy goes only into this
  // entry, so those holders keep the old pixels. The stamp is not renewed here; Changed does that.
  if (picture.use_count() > 1) picture = std::make_shared<TPxBitmap>(*picture);
  return picture.get();
}

uint64_t TPxPictureStore::Stamp(int entry) const {
  const Entry* e = Find(entry);
  return e != nullptr ? e->stamp : 0;
}

void TPxPictureStore::Changed(int entry) {
  if (Find(entry) != nullptr) entries_[entry].stamp = ++lastStamp_;
}

int TPxPictureStore::UseCount(int entry) const {
  const Entry* e = Find(entry);
  return e != nullptr ? e->users : 0;
}

int TPxPictureStore::ClearExcept(int keep) {
  // The kept picture is moved out before clear, then gets one user and a new stamp, whatever its
  // count was before.
  std::shared_ptr<TPxBitmap> kept = Find(keep) != nullptr ? std::move(entries_[keep].picture) : nullptr;
  entries_.clear();
  if (!kept) return -1;
  entries_.push_back(Entry{std::move(kept), 1, ++lastStamp_});
  return 0;
}

}  // namespace quill
