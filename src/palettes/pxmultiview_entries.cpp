// TPxMultiView: adding, storing, lending and removing entries.
#include <algorithm>

#include "palettes/pxmultiio.h"
#include "palettes/pxmultiview.h"

namespace quill {

// Bounds-checked lookup that returns nullptr for any index outside 0..EntryCount()-1, and every
// caller treats that as "no such entry". It takes no lock itself, so the storing and lending
// methods call it inside their own lock_ guard.
TPxMultiView::TEntry* TPxMultiView::Entry(int index) const {
  if (index < 0 || index >= EntryCount()) return nullptr;
  return entries_[static_cast<size_t>(index)].get();
}

// --- adding -----------------------------------------------------------------

int TPxMultiView::AddEntry() {
  int index;
  {
    // The index is read under the same lock as the push_back, so it names the slot just appended.
    // Listeners, selection and layout run after the guard is released.
    std::lock_guard guard(lock_);
    entries_.push_back(NewEntry());
    index = EntryCount() - 1;
  }
  NotifyChangeListeners(pxmcInsert, {index});
  ContentChanged();
  // Unlike InsertEntry and PutEntry, adding an entry also makes it the current one.
  SelectEntry(index, false, false);
  LayOut();
  return index;
}

void TPxMultiView::InsertEntry(int index) {
  // A negative index is ignored. An index past the end is clamped and so appends: with 3 entries,
  // InsertEntry(7) inserts at 3.
  if (index < 0) return;
  {
    std::lock_guard guard(lock_);
    index = std::min(index, EntryCount());
    entries_.insert(entries_.begin() + index, NewEntry());
  }
  NotifyChangeListeners(pxmcInsert, {index});
  ContentChanged();
  LayOut();
}

int TPxMultiView::AddEntryFromBitmap(const TPxBitmap& bitmap) {
  return AddEntryStoring([&](int index) { StoreBitmap(index, bitmap); });
}

int TPxMultiView::AddEntryFromBitmap(TPxBitmap&& bitmap, TPxEncodedImage encoded) {
  return AddEntryStoring([&](int index) { StoreBitmap(index, std::move(bitmap), std::move(encoded)); });
}

int TPxMultiView::AddEntryStoring(const std::function<void(int index)>& store) {
  const int index = AddEntry();
  // The entry exists before the image does, because the store callback needs an index to write
  // into.
  try {
    store(index);
  } catch (...) {
    // No empty cell is left behind by an image the store could not take.
    RemoveEntry(index);
    throw;
  }
  return index;
}

// --- storing ----------------------------------------------------------------

void TPxMultiView::StoreInEntry(int index, int width, int height,
                                const std::function<TPxImageRecord*(TPxVirtualImageList&)>& add) {
  {
    std::lock_guard guard(lock_);
    TEntry* entry = Entry(index);
    // A missing entry or a non-positive size returns without change, and no listener, content or
    // layout call is made.
    if (entry == nullptr || width <= 0 || height <= 0) return;
    // The new image is stored before the old one goes, so that a failure
    // (disk full) leaves the entry as it was.
    TPxImageRecord* record = add(*imageStore_);
    FreeEntryImage(*entry);
    entry->image = record;
    // Each stored image gets a fresh serial. EntryOriginal compares against it, so an original
    // attached to the previous image stops being returned.
    entry->imageSerial = ++lastImageSerial_;
    // The pixel size is kept on the record as its two user values.
    imageStore_->SetFirstUserValue(record, width);
    imageStore_->SetSecondUserValue(record, height);
  }
  // Listeners hear of a replaced image only when it belongs to the selected entry.
  if (index == selectedIndex_) NotifyChangeListeners(pxmcNone, {index});
  ContentChanged();
  LayOut();
}

void TPxMultiView::StoreBitmap(int index, const TPxBitmap& bitmap) {
  // Only the pxtNormal store type accepts bitmaps. For any other type the call does nothing and
  // the entry keeps its image.
  if (storeType_ != pxtNormal) return;
  StoreInEntry(index, bitmap.Width(), bitmap.Height(),
               [&](TPxVirtualImageList& store) { return store.Add(bitmap); });
}

void TPxMultiView::StoreBitmap(int index, TPxBitmap&& bitmap) {
  if (storeType_ != pxtNormal) return;
  StoreInEntry(index, bitmap.Width(), bitmap.Height(),
               [&](TPxVirtualImageList& store) { return store.Add(std::move(bitmap)); });
}

void TPxMultiView::StoreBitmap(int index, TPxBitmap&& bitmap, TPxEncodedImage encoded) {
  if (storeType_ != pxtNormal) return;
  StoreInEntry(index, bitmap.Width(), bitmap.Height(),
               [&](TPxVirtualImageList& store) { return store.Add(std::move(bitmap), std::move(encoded)); });
}

void TPxMultiView::StoreVclBitmap(int index, const TPlatformBitmap& bitmap) {
  // Empty platform bitmaps and missing entries are ignored. Only bit counts 1, 24 and 32 map to a
  // pixel format. Any other count, such as 8, returns without storing.
  if (bitmap.IsEmpty() || Entry(index) == nullptr) return;
  TPxPixelFormat format;
  switch (bitmap.BitCount) {
    case 1: format = pxpf1Bit; break;
    case 24: format = pxpf24RGB; break;
    case 32: format = pxpf32RGB; break;
    default: return;
  }
  // The platform's rows are read in place by the store.
  const TPxBitmap wrapped = TPxBitmap::Wrap(bitmap.Bits, bitmap.Width, bitmap.Height, format);
  StoreBitmap(index, wrapped);
}

// After this the entry has no image, no thumbnail and serial 0, so EntryImageSerial and
// EntryOriginal report nothing for it. The shown callers hold lock_.
void TPxMultiView::FreeEntryImage(TEntry& entry) {
  if (entry.image != nullptr) imageStore_->Free(entry.image);
  entry.image = nullptr;
  entry.imageSerial = 0;
  FreeThumbnail(entry);
}

void TPxMultiView::FreeThumbnail(TEntry& entry) {
  if (entry.thumbnail != nullptr) thumbnailStore_->Free(entry.thumbnail);
  entry.thumbnail = nullptr;
}

// --- removing ---------------------------------------------------------------

void TPxMultiView::RemoveEntry(int index) {
  if (index < 0 || index >= EntryCount()) return;
  // The selection is read before DeselectAll clears it, so EntryLeft can still choose which entry
  // becomes current.
  const int selected = selectedIndex_;
  DeselectAll();
  {
    std::lock_guard guard(lock_);
    FreeEntryImage(*entries_[static_cast<size_t>(index)]);
    entries_.erase(entries_.begin() + index);
  }
  EntryLeft(index, selected);
}

// The same picture stays current: when an entry before it goes, the current
// index moves down by one; when the current entry itself goes, the one that
// moved into its place becomes current, or the new last entry when it was
// the last.
void TPxMultiView::EntryLeft(int index, int selected) {
  NotifyChangeListeners(pxmcDelete, {index});
  ContentChanged();
  // Worked example with five entries and entry 3 selected. Removing 1 gives 2, so the same picture
  // stays current. Removing 3 gives min(3,3) = 3, the old entry 4. With 4 selected, removing 4
  // gives min(4,3) = 3. With nothing selected (-1), or with no entries left, next is -1 and
  // nothing is selected.
  const int next = index < selected ? selected - 1 : std::min(selected, EntryCount() - 1);
  if (next >= 0) SelectEntry(next, false, false);
  LayOut();
}

// --- taking out and putting back ----------------------------------------------

TPxMultiView::TTakenEntry::TTakenEntry() = default;

TPxMultiView::TTakenEntry::~TTakenEntry() {
  // An entry that was put back has been moved out, so nothing is freed twice.
  if (!entry_) return;
  // The store is held weakly. If it has already been destroyed, there is nothing left to free the
  // record from.
  if (const std::shared_ptr<TPxVirtualImageList> store = store_.lock()) store->Free(entry_->image);
}

// An empty taken entry reports id 0, the same value EntryId gives for a missing index.
uint64_t TPxMultiView::TTakenEntry::Id() const { return entry_ ? entry_->id : 0; }

std::unique_ptr<TPxMultiView::TTakenEntry> TPxMultiView::TakeEntry(int index) {
  if (index < 0 || index >= EntryCount()) return nullptr;
  std::unique_ptr<TTakenEntry> taken(new TTakenEntry());
  // The entry's IO parameters are copied before the entry leaves, because they are looked up by
  // index.
  if (multiIO_)
    if (const TIOParamsVals* params = multiIO_->EntryParams(index)) taken->params_ = *params;
  const int selected = selectedIndex_;
  DeselectAll();
  {
    std::lock_guard guard(lock_);
    TEntry& entry = *entries_[static_cast<size_t>(index)];
    // The thumbnail is freed but the image record is kept, since it travels with the taken entry.
    FreeThumbnail(entry);
    if (entry.image != nullptr) {
      const uint64_t bits = static_cast<uint64_t>(BitsPerPixel(imageStore_->PixelFormat(entry.image)));
      // Size in bytes as width × height × bits / 8 in 64-bit arithmetic. For example, 100×50 at 24
      // bits gives 100·50·24/8 = 15000.
      taken->imageBytes_ = static_cast<uint64_t>(imageStore_->Width(entry.image)) *
                           static_cast<uint64_t>(imageStore_->Height(entry.image)) * bits / 8;
    }
    taken->entry_ = std::move(entries_[static_cast<size_t>(index)]);
    taken->store_ = imageStore_;
    entries_.erase(entries_.begin() + index);
  }
  EntryLeft(index, selected);
  return taken;
}

void TPxMultiView::PutEntry(int index, std::unique_ptr<TTakenEntry> taken) {
  // The entry is refused when its store is not the current imageStore_, as after RemoveAllEntries
  // has created new stores. On refusal, taken is destroyed on return and its destructor frees the
  // image if the old store still exists.
  if (!taken || !taken->entry_ || index < 0 || taken->store_.lock() != imageStore_) return;
  {
    std::lock_guard guard(lock_);
    // As in InsertEntry, an index past the end appends.
    index = std::min(index, EntryCount());
    entries_.insert(entries_.begin() + index, std::move(taken->entry_));
  }
  NotifyChangeListeners(pxmcInsert, {index});
  // The saved parameters are written only after listeners have heard of the insert, and only when
  // multiIO_ has parameters at the new index.
  if (taken->params_ && multiIO_)
    if (TIOParamsVals* params = multiIO_->EntryParams(index)) *params = *taken->params_;
  ContentChanged();
  LayOut();
}

uint64_t TPxMultiView::EntryId(int index) const {
  const TEntry* entry = Entry(index);
  return entry != nullptr ? entry->id : 0;
}

int TPxMultiView::EntryIndex(uint64_t id) const {
  // Linear search by id that returns -1 when no entry has it.
  for (int i = 0; i < EntryCount(); ++i)
    if (entries_[static_cast<size_t>(i)]->id == id) return i;
  return -1;
}

void TPxMultiView::MoveEntry(int from, int to) {
  const int count = EntryCount();
  // Out-of-range indexes, or a move onto itself, do nothing and notify nothing.
  if (from < 0 || from >= count || to < 0 || to >= count || from == to) return;
  {
    std::lock_guard guard(lock_);
    std::unique_ptr<TEntry> entry = std::move(entries_[static_cast<size_t>(from)]);
    entries_.erase(entries_.begin() + from);
    entries_.insert(entries_.begin() + to, std::move(entry));
  }
  // Where an index of the selection now stands.
  const auto follow = [from, to](int index) {
    if (index == from) return to;
    if (from < to && index > from && index <= to) return index - 1;
    if (to < from && index >= to && index < from) return index + 1;
    return index;
  };
  if (selectedIndex_ >= 0) selectedIndex_ = follow(selectedIndex_);
  for (int& index : multiSelection_) index = follow(index);
  if (anchor_ >= 0) anchor_ = follow(anchor_);
  NotifyChangeListeners(pxmcMove, {from, to});
  ContentChanged();
  LayOut();
}

bool TPxMultiView::MoveEntries(std::vector<int> indexes, int before) {
  const int count = EntryCount();
  // Invalid and duplicate indexes are dropped and the rest sorted, since the binary_search below
  // needs a sorted list.
  std::erase_if(indexes, [count](int i) { return i < 0 || i >= count; });
  std::sort(indexes.begin(), indexes.end());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  before = std::clamp(before, 0, count);
  // The order wanted, as old indexes: the others before the place, the
  // block, the others after it.
  std::vector<int> order;
  const auto moved = [&](int i) { return std::binary_search(indexes.begin(), indexes.end(), i); };
  // Example with 6 entries, indexes {4,1} and before 3: the order is 0,2 then 1,4 then 3,5.
  for (int i = 0; i < before; ++i)
    if (!moved(i)) order.push_back(i);
  order.insert(order.end(), indexes.begin(), indexes.end());
  for (int i = before; i < count; ++i)
    if (!moved(i)) order.push_back(i);
  // Each entry in turn to its place, from the first place on.
  std::vector<uint64_t> ids;
  // Ids are taken before any move, because each MoveEntry shifts indexes while ids stay fixed.
  for (int i : order) ids.push_back(EntryId(i));
  bool changed = false;
  // LockUpdate is paired with the decrement below, and LayOut runs once after all the moves.
  LockUpdate();
  for (int place = 0; place < count; ++place) {
    // The entry wanted at this place is found by id wherever earlier moves have left it. If it is
    // already there, no move is made, and an order that is already right returns false.
    const int at = EntryIndex(ids[static_cast<size_t>(place)]);
    if (at != place) {
      MoveEntry(at, place);
      changed = true;
    }
  }
  --updateLock_;
  LayOut();
  return changed;
}

std::shared_ptr<const void> TPxMultiView::EntryData(int index) const {
  const TEntry* entry = Entry(index);
  return entry != nullptr ? entry->data : nullptr;
}

void TPxMultiView::SetEntryData(int index, std::shared_ptr<const void> data) {
  if (TEntry* entry = Entry(index)) {
    entry->data = std::move(data);
    ContentChanged();
  }
}

std::shared_ptr<const TPxOriginalFile> TPxMultiView::EntryOriginal(int index) const {
  const TEntry* entry = Entry(index);
  // Worked example: SetEntryOriginal at imageSerial 7 records originalSerial 7. A later
  // StoreInEntry or CheckInBitmap raises the serial to 8, and from then on this returns nullptr.
  if (entry == nullptr || entry->image == nullptr || entry->originalSerial != entry->imageSerial) return nullptr;
  return entry->original;
}

void TPxMultiView::SetEntryOriginal(int index, std::shared_ptr<const TPxOriginalFile> original) {
  if (TEntry* entry = Entry(index)) {
    entry->original = std::move(original);
    // Ties the original to the image as it is now.
    entry->originalSerial = entry->imageSerial;
  }
}

void TPxMultiView::RemoveSelectedEntries() {
  std::vector<int> selected = multiSelection_;
  // The current entry is added when the multi-selection does not already hold it.
  if (selectedIndex_ >= 0 && std::find(selected.begin(), selected.end(), selectedIndex_) == selected.end())
    selected.push_back(selectedIndex_);
  std::sort(selected.begin(), selected.end());
  LockUpdate();
  // Removing from the highest index down keeps the lower indexes pointing at the same entries.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) RemoveEntry(*it);
  --updateLock_;
  LayOut();
}

void TPxMultiView::RemoveAllEntries() {
  ClearSelection();
  LockUpdate();
  // Entries are removed from the end, with one delete notification per index.
  for (int index = EntryCount() - 1; index >= 0; --index) {
    {
      std::lock_guard guard(lock_);
      FreeEntryImage(*entries_[static_cast<size_t>(index)]);
      entries_.erase(entries_.begin() + index);
    }
    NotifyChangeListeners(pxmcDelete, {index});
    ContentChanged();
  }
  {
    std::lock_guard guard(lock_);
    // New stores, new temporary files: the old ones are deleted as they close.
    thumbnailStore_.reset();
    // Once new stores exist, any taken entry's store_ no longer matches imageStore_, so PutEntry
    // refuses it.
    imageStore_.reset();
    CreateStores();
  }
  --updateLock_;
  LayOut();
}

// --- lending ----------------------------------------------------------------

TPxBitmap* TPxMultiView::CheckOutBitmap(int index) {
  std::lock_guard guard(lock_);
  const TEntry* entry = Entry(index);
  if (entry == nullptr || entry->image == nullptr) return nullptr;
  // The store lends the bitmap, and CheckInBitmap ends the loan.
  return imageStore_->CheckOut(entry->image);
}

TPlatformBitmap TPxMultiView::CheckOutVclBitmap(int index) {
  std::lock_guard guard(lock_);
  TPxBitmap* bitmap = CheckOutBitmap(index);
  if (bitmap == nullptr || bitmap->IsEmpty()) return {};
  switch (bitmap->PixelFormat()) {
    case pxpf1Bit:
    case pxpf24RGB:
    case pxpf32RGB: break;
    // Formats other than 1, 24 and 32 bits are converted to 24 bits on the loaned bitmap itself.
    default: bitmap->ConvertTo(pxpf24RGB); break;
  }
  return TPlatformBitmap{bitmap->Bits(), bitmap->Width(), bitmap->Height(), bitmap->BitCount()};
}

void TPxMultiView::CheckInBitmap(int index) {
  {
    std::lock_guard guard(lock_);
    TEntry* entry = Entry(index);
    // Only an image that is on loan is checked in.
    if (entry == nullptr || entry->image == nullptr || !imageStore_->IsOnLoan(entry->image)) return;
    imageStore_->CheckIn(entry->image, true);
    // A new serial, as in StoreInEntry, and the thumbnail is dropped because it may show the old
    // pixels.
    entry->imageSerial = ++lastImageSerial_;
    FreeThumbnail(*entry);
  }
  ContentChanged();
  Repaint();
}

void TPxMultiView::CopyEntryBitmap(int index, TPxBitmap& bitmap) {
  std::lock_guard guard(lock_);
  const TEntry* entry = Entry(index);
  // With no entry or no image, the caller's bitmap is left untouched.
  if (entry == nullptr || entry->image == nullptr) return;
  imageStore_->ReadInto(entry->image, bitmap);
}

std::shared_ptr<const TPxBitmap> TPxMultiView::ShareEntryBitmap(int index) {
  std::lock_guard guard(lock_);
  const TEntry* entry = Entry(index);
  if (entry == nullptr || entry->image == nullptr) return nullptr;
  return imageStore_->ShareImage(entry->image);
}

std::unique_ptr<TPxBitmap> TPxMultiView::TakeEntryBitmap(int index) {
  auto bitmap = std::make_unique<TPxBitmap>();
  {
    std::lock_guard guard(lock_);
    TEntry* entry = Entry(index);
    // With no image, nullptr is returned and the entry stays.
    if (entry == nullptr || entry->image == nullptr) return nullptr;
    imageStore_->FinishWriting();
    imageStore_->Take(entry->image, *bitmap);
    // Clearing the pointer keeps RemoveEntry's FreeEntryImage from freeing the record that now
    // belongs to the returned bitmap.
    entry->image = nullptr;
  }
  RemoveEntry(index);
  return bitmap;
}

uint64_t TPxMultiView::EntryImageSerial(int index) const {
  const TEntry* entry = Entry(index);
  // Returns 0 for a missing entry or for one without an image.
  return entry == nullptr || entry->image == nullptr ? 0 : entry->imageSerial;
}

int TPxMultiView::EntryWidth(int index) {
  std::lock_guard guard(lock_);
  const TEntry* entry = Entry(index);
  return entry == nullptr || entry->image == nullptr ? 0 : imageStore_->Width(entry->image);
}

int TPxMultiView::EntryHeight(int index) {
  std::lock_guard guard(lock_);
  const TEntry* entry = Entry(index);
  return entry == nullptr || entry->image == nullptr ? 0 : imageStore_->Height(entry->image);
}

// --- captions and entry fields ------------------------------------------------

TPxMText* TPxMultiView::TopCaption(int index) {
  TEntry* entry = Entry(index);
  // The caption is owned by the entry, so the pointer belongs to that entry object.
  return entry ? entry->top.get() : nullptr;
}

TPxMText* TPxMultiView::BottomCaption(int index) {
  TEntry* entry = Entry(index);
  return entry ? entry->bottom.get() : nullptr;
}

TPxMText* TPxMultiView::InfoCaption(int index) {
  TEntry* entry = Entry(index);
  return entry ? entry->info.get() : nullptr;
}

void TPxMultiView::DropThumbnail(int index) {
  {
    std::lock_guard guard(lock_);
    TEntry* entry = Entry(index);
    if (entry == nullptr) return;
    // Only the thumbnail goes; the full image and its serial stay.
    FreeThumbnail(*entry);
  }
  Repaint();
}

bool TPxMultiView::HasThumbnail(int index) const {
  const TEntry* entry = Entry(index);
  return entry != nullptr && entry->thumbnail != nullptr;
}

void TPxMultiView::DropAllThumbnails() {
  std::lock_guard guard(lock_);
  // Unlike DropThumbnail, this does not repaint.
  for (auto& entry : entries_) FreeThumbnail(*entry);
}

TColor TPxMultiView::EntryBackground(int index) const {
  const TEntry* entry = Entry(index);
  // A missing entry reads as clBlack.
  return entry ? entry->background : clBlack;
}

void TPxMultiView::SetEntryBackground(int index, TColor color) {
  if (TEntry* entry = Entry(index)) {
    entry->background = color;
    ContentChanged();
    Repaint();
  }
}

int TPxMultiView::EntryDelay(int index) const {
  const TEntry* entry = Entry(index);
  // A missing entry reads as a delay of 0.
  return entry ? entry->delay : 0;
}

void TPxMultiView::SetEntryDelay(int index, int milliseconds) {
  if (TEntry* entry = Entry(index)) {
    entry->delay = milliseconds;
    // A changed delay marks content changed but does not repaint.
    ContentChanged();
  }
}

TPoint TPxMultiView::EntryPosition(int index) const {
  const TEntry* entry = Entry(index);
  // Position, row, column and image rect are read as stored on the entry, and as zero values for a
  // missing index.
  return entry ? TPoint{entry->x, entry->y} : TPoint{};
}

int TPxMultiView::EntryRow(int index) const {
  const TEntry* entry = Entry(index);
  return entry ? entry->row : 0;
}

int TPxMultiView::EntryColumn(int index) const {
  const TEntry* entry = Entry(index);
  return entry ? entry->column : 0;
}

TRect TPxMultiView::EntryImageRect(int index) const {
  const TEntry* entry = Entry(index);
  return entry ? entry->imageRect : TRect{};
}

const TPxImageRecord* TPxMultiView::EntryImage(int index) const {
  const TEntry* entry = Entry(index);
  // The image and thumbnail records are returned without taking lock_.
  return entry ? entry->image : nullptr;
}

const TPxImageRecord* TPxMultiView::EntryThumbnail(int index) const {
  const TEntry* entry = Entry(index);
  return entry ? entry->thumbnail : nullptr;
}

}  // namespace quill
