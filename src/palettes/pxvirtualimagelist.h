#pragma once
// TPxVirtualImageList: an image store that keeps the pixels of many pictures
// in one temporary file and only a few of them in memory.
//
// Each stored image is a record with one block of the file. A block holds,
// for an image w pixels wide, h high, of b bits per pixel, with every row
// padded to ((w × b + 31) div 32) × 4 bytes:
//   1. the h pixel rows, from the bottom row to the top row;
//   2. for the 8-bit palette format only, the 256 palette entries, 3 bytes
//      each in blue, green, red order;
//   3. with an alpha channel, one byte that is non-zero when the channel is
//      fully opaque, then the h alpha rows (8 bits per pixel), bottom first.
//
// A record's block is mapped into memory, read-only, while in use; the least
// recently used are unmapped once more than CacheLimit() are mapped, so at
// most CacheLimit() + 1 blocks occupy memory, plus the bitmaps lent out. The
// mappings share the file's pages and read them in as they are touched;
// images move between bitmaps and the file by positional reads and writes,
// which the system copies fastest, so a block is in the file as soon as it is
// stored. A changed image is written to a new block before its old block is
// released, so that a failed write never damages what was stored. A new image
// handed over whole (Add of an rvalue) is written by a background thread
// instead, so that a reader can decode the next picture meanwhile. Until it
// is written the image is read from memory, and the next image handed over
// waits for it, so at most one image more is in memory (held a little
// longer while a reader has pointers into it). Code that needs an image
// borrows it as a TPxBitmap (CheckOut) and gives it back (CheckIn),
// optionally writing its changes into the store.
//
// A picture read from a file whose bytes decode to it again (a JPEG
// photograph) may be stored as those bytes instead: its block then holds the
// encoded bytes, about a tenth of the pixels, and the pixels are decoded when
// they are wanted. The picture handed over stays in memory as the decoded
// pixels of the block, and the decoded pixels of at most DecodedLimit() such
// records are held at a time; a record whose pixels were let go decodes its
// bytes again when next read. Storing changed pixels into such a record
// gives it a block of pixels like any other.
//
// A stored image may also be shared, read-only, with another thread
// (ShareImage): the bitmap handed out reads the block in a mapping of its
// own, and the block is pinned until that bitmap is let go. A pinned block is
// never rewritten, so the shared image stays as it was when it was shared,
// whatever the owner does to the record meanwhile; a pinned block that is
// released waits aside, neither reused nor cut off the file, until it is
// unpinned.
//
// Records are handles owned by the store; a record that is not (or no longer)
// the store's, or a null record, is ignored and reading queries then answer
// 0 or null. The store has no lock: its owner serialises the calls (the pins
// alone have one, since a shared bitmap may be let go on any thread).
#include <cstdint>
#include <future>
#include <list>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/pxbitmap.h"
#include "palettes/pxfilebuffer.h"

namespace quill {

class TPxImageRecord;

// A stretch of the file released by a freed record.
struct TPxFreeBlock {
  uint64_t position = 0;
  uint64_t size = 0;
  friend bool operator==(const TPxFreeBlock&, const TPxFreeBlock&) = default;
};

// The bytes a picture decodes from, and the decoder that does so. Decoding
// must give the picture exactly and touch nothing else, so that it may run
// whenever (and on whichever thread) the store's owner reads.
struct TPxEncodedImage {
  using TDecode = bool (*)(std::span<const uint8_t> bytes, TPxBitmap& bitmap);
  std::vector<uint8_t> Bytes;
  TDecode Decode = nullptr;
};

class TPxVirtualImageList {
 public:
  static constexpr uint64_t kInitialFileSize = 262144;
  static constexpr int kDefaultCacheLimit = 10;
  // Records stored as encoded bytes whose decoded pixels are held at once.
  static constexpr int kDecodedLimit = 2;
  // The largest picture stored as encoded bytes: larger ones, whose pixels
  // are not to be held in memory beside others, are stored as pixels.
  static constexpr uint64_t kLargestDecodedImage = 128 << 20;

  // Creates the store and its temporary file "<prefix>-XXXXXXXX.tmp" of
  // kInitialFileSize bytes. Without `useDisk`, or when the file cannot be
  // created, the blocks are kept in memory instead (UsesDisk() is then false).
  explicit TPxVirtualImageList(std::string prefix, bool useDisk = true);
  // Frees every record, loan and mapped block and closes (so deletes) the file.
  ~TPxVirtualImageList();
  TPxVirtualImageList(const TPxVirtualImageList&) = delete;
  TPxVirtualImageList& operator=(const TPxVirtualImageList&) = delete;

  // --- storing and reading -----------------------------------------------
  // Stores a copy of `bitmap` (pixels, palette and alpha channel) in a new
  // block. Throws EInOutError when the file cannot grow (disk full); the
  // store is then as before.
  TPxImageRecord* Add(const TPxBitmap& bitmap);
  // Stores `bitmap` as above, taking it over. The block is reserved at once,
  // so a full disk throws here with the store as before; the bytes are then
  // written by a background thread while the caller goes on. Should that
  // write fail, the image stays in memory and is read from there, so it is
  // never lost. A bitmap over someone else's pixels (Wrap) is written at
  // once, as above.
  TPxImageRecord* Add(TPxBitmap&& bitmap);
  // Stores `bitmap`, which `encoded` decodes to, as the encoded bytes and
  // keeps the bitmap as their decoded pixels; a bitmap of more than
  // kLargestDecodedImage bytes is stored as Add does. Throws EInOutError
  // when the file cannot grow, with the store as before. Reading the
  // record's pixels once they were let go decodes the bytes again and
  // throws EInOutError when that fails (the record stays as it was, to be
  // read again).
  TPxImageRecord* Add(TPxBitmap&& bitmap, TPxEncodedImage encoded);
  // Waits until the background write, if one is under way, has ended.
  void FinishWriting();
  // Copies the stored image into `bitmap`, which takes the stored size and
  // format; its alpha channel is removed when the stored one is missing or
  // fully opaque.
  void ReadInto(const TPxImageRecord* record, TPxBitmap& bitmap);
  // The stored image itself when the store holds it in memory (the decoded
  // pixels of an encoded record, or an image not yet written) and it reads
  // the same as ReadInto gives it, so that a caller may read it without a
  // copy; valid until the next call that stores, reads or frees. Null when
  // it is to be read with ReadInto.
  const TPxBitmap* StoredImageInMemory(const TPxImageRecord* record);
  // The stored image as it is now, for reading on any thread, without a copy:
  // a bitmap over a mapping of the record's block that pins the block until
  // the last owner lets go of it (on any thread; the store may be gone by
  // then). Null when the image is not (or not only) in its block: an unknown
  // or empty record, an image kept in memory because its background write
  // failed, a picture kept as encoded bytes, an alpha channel that is not fully opaque, or a block that
  // cannot be mapped; ReadInto then gives a copy. Waits for the record's
  // background write first.
  std::shared_ptr<const TPxBitmap> ShareImage(const TPxImageRecord* record);
  // The pictures of records kept as encoded bytes whose pixels are not held,
  // decoded side by side, one thread each, and not held: for a caller that
  // reads each once, such as the thumbnails of the cells a palette shows.
  // Each reads as ReadInto would give it. A record in another state, or
  // whose bytes do not decode to its stored shape, gives an empty bitmap.
  std::vector<TPxBitmap> DecodeSideBySide(std::span<const TPxImageRecord* const> records);
  // Gives the stored image to `bitmap`, as ReadInto does, and frees the
  // record; decoded pixels held in memory are handed over, not copied.
  void Take(const TPxImageRecord* record, TPxBitmap& bitmap);
  // Lends the image as a bitmap owned by the store; lending the same record
  // again returns the same bitmap and counts up. Null for an unknown record.
  TPxBitmap* CheckOut(const TPxImageRecord* record);
  // Gives a lent bitmap back: with `writeBack` its content is stored into the
  // record first, in a new block, and the old block is released. The bitmap
  // is destroyed when the last borrower gives it back. A bitmap or record not
  // on loan is ignored. When writing back fails (EInOutError) the loan and
  // the stored image stay as they were.
  void CheckIn(const TPxBitmap* bitmap, bool writeBack);
  void CheckIn(const TPxImageRecord* record, bool writeBack);
  // Releases the record and its block, ending any loan of it. Freeing the
  // last record empties the file back to one growth step.
  void Free(const TPxImageRecord* record);
  // Grows the file by `count` blocks of width × height pixels of
  // `bitsPerPixel` bits in one step, for a caller about to add that many.
  void Reserve(int width, int height, int count, int bitsPerPixel);
  // The room left for the store: the free space of its file's folder, or,
  // for a store kept in memory, the free physical memory. Nothing when it
  // cannot be read.
  std::optional<uint64_t> FreeSpace() const;
  // Makes FreeSpace() answer `bytes` instead, for tests that need a folder
  // with little room; nothing returns to the real figure.
  void SetFreeSpaceForTesting(std::optional<uint64_t> bytes) { freeSpaceForTesting_ = bytes; }

  // --- one record ----------------------------------------------------------
  // Size, format and alpha presence: of the lent bitmap while on loan.
  int Width(const TPxImageRecord* record) const;
  int Height(const TPxImageRecord* record) const;
  TPxPixelFormat PixelFormat(const TPxImageRecord* record) const;
  bool HasAlpha(const TPxImageRecord* record) const;
  bool IsOnLoan(const TPxImageRecord* record) const;

  // Pointers into the image: pixel row `row` (0 = top), the 256-entry palette
  // (8-bit palette format only) and alpha row `row`. They map the block for
  // reading, or point into the lent bitmap while the record is on loan, and
  // stay valid until the next call that stores, reads or frees. Null when
  // there is no such row, palette or alpha channel.
  const uint8_t* PixelPointer(const TPxImageRecord* record, int row);
  const TRGB* PalettePointer(const TPxImageRecord* record);
  const uint8_t* AlphaPointer(const TPxImageRecord* record, int row);

  // Two integers kept for the owner (a palette keeps the width and height of
  // the bitmap it stored there).
  int FirstUserValue(const TPxImageRecord* record) const;
  void SetFirstUserValue(const TPxImageRecord* record, int value);
  int SecondUserValue(const TPxImageRecord* record) const;
  void SetSecondUserValue(const TPxImageRecord* record, int value);

  // Whether the record's block holds encoded bytes, and whether their
  // decoded pixels are in memory.
  bool IsEncoded(const TPxImageRecord* record) const;
  bool IsDecoded(const TPxImageRecord* record) const;

  // Where the block is, and what it was last mapped for (pxmmWrite when it
  // was stored, pxmmRead once read).
  uint64_t BlockPosition(const TPxImageRecord* record) const;
  uint64_t BlockSize(const TPxImageRecord* record) const;
  bool IsMapped(const TPxImageRecord* record) const;
  TPxMapMode MappingMode(const TPxImageRecord* record) const;

  // Bytes of the block that stores `bitmap`.
  static uint64_t RequiredBlockSize(const TPxBitmap& bitmap);

  // --- the store -------------------------------------------------------------
  // Blocks allowed mapped before the least recently used are unmapped; one
  // more than this may be mapped at once. Lowering it unmaps at once.
  int CacheLimit() const { return cacheLimit_; }
  void SetCacheLimit(int limit);

  static constexpr int DecodedLimit() { return kDecodedLimit; }
  int DecodedCount() const { return decodedCount_; }
  int RecordCount() const { return static_cast<int>(records_.size()); }
  int MappedCount() const { return static_cast<int>(mapped_.size()); }
  uint64_t FileSize() const { return buffer_.Size(); }
  uint64_t EndOfData() const { return endOfData_; }
  uint64_t GrowthStep() const { return growthStep_; }
  const std::vector<TPxFreeBlock>& FreeBlocks() const { return freeBlocks_; }
  // Released blocks that shared images still read: they join FreeBlocks()
  // once unpinned, when the store next allocates or empties.
  const std::vector<TPxFreeBlock>& PinnedFreeBlocks() const { return pinnedFree_; }
  const std::string& Prefix() const { return prefix_; }
  const std::string& FileName() const { return buffer_.FileName(); }
  // False when the blocks are kept in memory; CreationError() then tells why
  // the temporary file could not be created (empty when no disk was asked).
  bool UsesDisk() const { return buffer_.UsesDisk(); }
  const std::string& CreationError() const { return buffer_.CreationError(); }

 private:
  // The blocks shared images read, shared with their bitmaps, and one
  // shared image.
  class TPins;
  struct TSharedBlock;
  struct TLoan {
    TPxImageRecord* record;
    std::unique_ptr<TPxBitmap> bitmap;
    int count;
  };
  // The write of a handed-over image on a background thread. The thread
  // holds the image until it is written; its result is the image back when
  // the write failed, else nothing.
  struct TBackgroundWrite {
    TPxImageRecord* record;
    std::weak_ptr<const TPxBitmap> image;
    std::future<std::shared_ptr<const TPxBitmap>> result;
  };
  // The allocation fields, saved so that a failed allocation changes nothing.
  struct TAllocationState {
    std::vector<TPxFreeBlock> freeBlocks;
    uint64_t endOfData;
    uint64_t growthStep;
    uint64_t lastRequest;
  };

  TPxImageRecord* Find(const TPxImageRecord* record) const;
  TLoan* FindLoan(const TPxImageRecord* record);
  TLoan* FindLoan(const TPxBitmap* bitmap);
  const TPxBitmap* LentBitmap(const TPxImageRecord* record) const;
  // The image the record is read from in memory rather than from its
  // block: the lent bitmap, else its UnwrittenImage, else the decoded pixels
  // of an encoded record. Null when the block is to be read.
  const TPxBitmap* ImageInMemory(TPxImageRecord& record);
  // The image being written in the background (pinned until the next call
  // that stores, reads or frees), or the image whose background write
  // failed; null once the block holds it.
  const TPxBitmap* UnwrittenImage(TPxImageRecord& record);
  void EndLoan(const TPxImageRecord* record);

  uint64_t Allocate(uint64_t size);
  void MergeFreeBlocks();
  TAllocationState SaveAllocationState() const;
  void RestoreAllocationState(TAllocationState state);
  // Gives the record a new block, mapped for writing, and stores the bitmap
  // in it; on failure the record and the allocation are as before. The old
  // block is left to the caller.
  void StoreInNewBlock(TPxImageRecord& record, const TPxBitmap& bitmap);
  // The same, with `write` putting `size` bytes into the new block and
  // giving the record its shape.
  template <typename Write>
  void PlaceInNewBlock(TPxImageRecord& record, uint64_t size, const Write& write);
  // Hands the bitmap to a background thread that writes it at `position`.
  void StartWriting(TPxImageRecord& record, uint64_t position, TPxBitmap&& bitmap);
  // Waits for the background write when it is the record's.
  void FinishWritingOf(const TPxImageRecord& record);
  // Lets go of the image pinned for the last reader, and collects the
  // background write when it has ended.
  void Settle();

  // Maps the record's block; an encoded record's bytes are decoded then,
  // unless their pixels are held already.
  void Map(TPxImageRecord& record, TPxMapMode mode);
  void Decode(TPxImageRecord& record);
  // Lets go of decoded pixels, least recently used first, until fewer than
  // kDecodedLimit are held.
  void MakeRoomToDecode();
  void Unmap(TPxImageRecord& record);
  void UnmapDownTo(int count);

  void WriteBack(TPxImageRecord& record, const TPxBitmap& bitmap);
  // Makes a block free, or sets it aside while it is pinned.
  void Release(uint64_t position, uint64_t size);
  // Frees the blocks set aside that are no longer pinned.
  void ReleaseUnpinned();
  void CutBack();

  std::string prefix_;
  // Declared before the records so that it outlives every mapped block.
  TPxFileBuffer buffer_;
  uint64_t endOfData_ = 0;
  uint64_t growthStep_ = kInitialFileSize;
  uint64_t lastRequest_ = 0;
  std::unordered_map<const TPxImageRecord*, std::unique_ptr<TPxImageRecord>> records_;
  std::vector<TPxFreeBlock> freeBlocks_;
  std::vector<TPxFreeBlock> pinnedFree_;
  std::shared_ptr<TPins> pins_;
  // Records whose block is mapped, least recently used first.
  std::list<TPxImageRecord*> mapped_;
  int cacheLimit_ = kDefaultCacheLimit;
  int decodedCount_ = 0;
  std::vector<TLoan> loans_;
  std::optional<TBackgroundWrite> writing_;
  std::shared_ptr<const TPxBitmap> pinned_;
  std::optional<uint64_t> freeSpaceForTesting_;
};

}  // namespace quill
