#include "palettes/pxvirtualimagelist.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <future>
#include <iterator>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>

#include "system/errors.h"
#include "system/sysfacts.h"

namespace quill {

// One stored image: its block and the shape of the image in it.
class TPxImageRecord {
 public:
  uint64_t position = 0;
  uint64_t size = 0;
  // The block in memory while mapped, and its place in the mapped list.
  std::optional<TPxMappedBlock> block;
  std::list<TPxImageRecord*>::iterator mappedEntry;
  TPxMapMode mode = pxmmWrite;
  bool onLoan = false;
  int firstUserValue = 0;
  int secondUserValue = 0;
  int width = 0;
  int height = 0;
  int bitsPerPixel = 0;
  TPxPixelFormat format = pxpfNone;
  bool hasAlpha = false;
  // The image, kept in memory because its background write failed.
  std::shared_ptr<const TPxBitmap> unwritten;
  // Set when the block holds encoded bytes; their pixels while decoded
  // (only while the block is mapped).
  TPxEncodedImage::TDecode decode = nullptr;
  std::unique_ptr<TPxBitmap> decoded;
};

namespace {

constexpr uint64_t kPaletteBytes = 256 * sizeof(TRGB);
static_assert(kPaletteBytes == 768);

// Where the parts of an image lie in its block.
struct TBlockLayout {
  int height = 0;
  size_t rowBytes = 0;
  size_t alphaRowBytes = 0;
  bool palette = false;
  bool alpha = false;

  uint64_t PixelBytes() const { return rowBytes * static_cast<uint64_t>(height); }
  uint64_t PaletteOffset() const { return PixelBytes(); }
  uint64_t OpaqueFlagOffset() const { return PixelBytes() + (palette ? kPaletteBytes : 0); }
  uint64_t AlphaOffset() const { return OpaqueFlagOffset() + 1; }
  uint64_t Size() const {
    return alpha ? AlphaOffset() + alphaRowBytes * static_cast<uint64_t>(height) : OpaqueFlagOffset();
  }
  // Block offset of image row `row` (0 = top): rows are stored bottom first.
  uint64_t RowOffset(int row) const { return rowBytes * static_cast<uint64_t>(height - 1 - row); }
  uint64_t AlphaRowOffset(int row) const {
    return AlphaOffset() + alphaRowBytes * static_cast<uint64_t>(height - 1 - row);
  }
};

TBlockLayout LayoutOf(int width, int height, TPxPixelFormat format, bool alpha) {
  TBlockLayout layout;
  layout.height = std::max(height, 0);
  layout.rowBytes = RowStride(std::max(width, 0), BitsPerPixel(format));
  layout.alphaRowBytes = RowStride(std::max(width, 0), 8);
  layout.palette = format == pxpf8Palette;
  layout.alpha = alpha;
  return layout;
}

TBlockLayout LayoutOf(const TPxBitmap& bitmap) {
  return LayoutOf(bitmap.Width(), bitmap.Height(), bitmap.PixelFormat(), bitmap.HasAlphaChannel());
}

TBlockLayout LayoutOf(const TPxImageRecord& record) {
  return LayoutOf(record.width, record.height, record.format, record.hasAlpha);
}

// The bitmap's rows, palette and alpha channel in block order, gathered
// straight from the bitmap; `opaque` holds the flag byte the pieces point to.
std::vector<TWritePiece> BlockPieces(const TPxBitmap& bitmap, uint8_t& opaque) {
  const TBlockLayout layout = LayoutOf(bitmap);
  std::vector<TWritePiece> pieces;
  for (int row = layout.height - 1; row >= 0; --row)
    pieces.push_back({bitmap.Scanline(row), layout.rowBytes});
  if (layout.palette) pieces.push_back({bitmap.Palette().data(), kPaletteBytes});
  if (const TPxBitmap* alpha = bitmap.AlphaChannelOrNull()) {
    opaque = alpha->Full() ? 1 : 0;
    pieces.push_back({&opaque, 1});
    for (int row = layout.height - 1; row >= 0; --row)
      pieces.push_back({alpha->Scanline(row), layout.alphaRowBytes});
  }
  return pieces;
}

// Stores the bitmap in the block at `position`.
void WriteImage(TPxFileBuffer& buffer, uint64_t position, const TPxBitmap& bitmap) {
  uint8_t opaque = 0;
  buffer.Write(position, BlockPieces(bitmap, opaque));
}

// The same from a background thread; see TPxFileBuffer::WriteWithin.
void WriteImageWithin(const TPxFileBuffer& buffer, uint64_t position, const TPxBitmap& bitmap) {
  uint8_t opaque = 0;
  buffer.WriteWithin(position, BlockPieces(bitmap, opaque));
}

// What reading the stored image gives, from an image kept in memory: the
// same pixels, without the alpha channel when it is fully opaque.
void CopyImage(const TPxBitmap& image, TPxBitmap& bitmap) {
  bitmap = image;
  if (const TPxBitmap* alpha = bitmap.AlphaChannelOrNull(); alpha != nullptr && alpha->Full())
    bitmap.RemoveAlphaChannel();
}

// Reads a record's block back into a bitmap of its size and format.
void ReadImage(const TPxFileBuffer& buffer, const TPxImageRecord& record, TPxBitmap& bitmap) {
  const TBlockLayout layout = LayoutOf(record);
  std::vector<TReadPiece> pieces;
  for (int row = layout.height - 1; row >= 0; --row)
    pieces.push_back({bitmap.Scanline(row), layout.rowBytes});
  if (layout.palette) pieces.push_back({bitmap.Palette().data(), kPaletteBytes});
  uint8_t opaque = 1;
  if (layout.alpha) pieces.push_back({&opaque, 1});
  buffer.Read(record.position, pieces);
  // A fully opaque channel is as good as none.
  if (opaque != 0) {
    bitmap.RemoveAlphaChannel();
    return;
  }
  TPxBitmap& alpha = bitmap.AlphaChannel();
  pieces.clear();
  for (int row = layout.height - 1; row >= 0; --row)
    pieces.push_back({alpha.Scanline(row), layout.alphaRowBytes});
  buffer.Read(record.position + layout.AlphaOffset(), pieces);
  alpha.SetFull(false);
}

void TakeShape(TPxImageRecord& record, const TPxBitmap& bitmap) {
  record.width = bitmap.Width();
  record.height = bitmap.Height();
  record.bitsPerPixel = bitmap.BitCount();
  record.format = bitmap.PixelFormat();
  record.hasAlpha = bitmap.HasAlphaChannel();
}

}  // namespace

// --- sharing ----------------------------------------------------------------

// How many shared images read each block, by the block's position. Images
// are shared on the owner's thread and let go on any.
class TPxVirtualImageList::TPins {
 public:
  void Pin(uint64_t position) {
    std::lock_guard guard(lock_);
    ++counts_[position];
  }
  void Unpin(uint64_t position) {
    std::lock_guard guard(lock_);
    if (--counts_[position] == 0) counts_.erase(position);
  }
  bool IsPinned(uint64_t position) const {
    std::lock_guard guard(lock_);
    return counts_.contains(position);
  }

 private:
  mutable std::mutex lock_;
  std::unordered_map<uint64_t, int> counts_;
};

// A shared image: the bitmap over its own mapping of the block, and the pin,
// released once the mapping is gone.
struct TPxVirtualImageList::TSharedBlock {
  struct TPin {
    TPin(std::shared_ptr<TPins> all, uint64_t at) : pins(std::move(all)), position(at) { pins->Pin(position); }
    TPin(const TPin&) = delete;
    TPin& operator=(const TPin&) = delete;
    ~TPin() { pins->Unpin(position); }
    std::shared_ptr<TPins> pins;
    uint64_t position;
  };

  TSharedBlock(std::shared_ptr<TPins> pins, uint64_t position, TPxMappedBlock mapped)
      : pin(std::move(pins), position), block(std::move(mapped)) {}
  TSharedBlock(const TSharedBlock&) = delete;
  TSharedBlock& operator=(const TSharedBlock&) = delete;

  TPin pin;
  TPxMappedBlock block;
  TPxBitmap bitmap;
};

std::shared_ptr<const TPxBitmap> TPxVirtualImageList::ShareImage(const TPxImageRecord* handle) {
  TPxImageRecord* record = Find(handle);
  if (record == nullptr) return nullptr;
  Settle();
  FinishWritingOf(*record);
  if (record->unwritten || record->decode || record->width <= 0 || record->height <= 0) return nullptr;
  const TBlockLayout layout = LayoutOf(*record);
  std::optional<TPxMappedBlock> block;
  try {
    block.emplace(buffer_.Map(record->position, record->size));
  } catch (const EOutOfResources&) {
    return nullptr;  // no address space for it: a copy may still be had
  }
  auto shared = std::make_shared<TSharedBlock>(pins_, record->position, std::move(*block));
  const uint8_t* bytes = shared->block.Data();
  // A fully opaque channel is as good as none; any other is read as a copy.
  if (layout.alpha && bytes[layout.OpaqueFlagOffset()] == 0) return nullptr;
  shared->bitmap = TPxBitmap::WrapBottomUp(bytes, record->width, record->height, record->format);
  if (layout.palette) std::memcpy(shared->bitmap.Palette().data(), bytes + layout.PaletteOffset(), kPaletteBytes);
  return std::shared_ptr<const TPxBitmap>(shared, &shared->bitmap);
}

// --- creation ---------------------------------------------------------------

TPxVirtualImageList::TPxVirtualImageList(std::string prefix, bool useDisk)
    : prefix_(std::move(prefix)), buffer_(prefix_, useDisk, kInitialFileSize), pins_(std::make_shared<TPins>()) {}

// The background write uses the file, so it ends before the file is closed.
TPxVirtualImageList::~TPxVirtualImageList() { FinishWriting(); }

// --- records and loans ------------------------------------------------------

TPxImageRecord* TPxVirtualImageList::Find(const TPxImageRecord* record) const {
  if (record == nullptr) return nullptr;
  const auto found = records_.find(record);
  return found == records_.end() ? nullptr : found->second.get();
}

TPxVirtualImageList::TLoan* TPxVirtualImageList::FindLoan(const TPxImageRecord* record) {
  for (TLoan& loan : loans_)
    if (loan.record == record) return &loan;
  return nullptr;
}

TPxVirtualImageList::TLoan* TPxVirtualImageList::FindLoan(const TPxBitmap* bitmap) {
  for (TLoan& loan : loans_)
    if (loan.bitmap.get() == bitmap) return &loan;
  return nullptr;
}

void TPxVirtualImageList::EndLoan(const TPxImageRecord* record) {
  std::erase_if(loans_, [&](const TLoan& loan) { return loan.record == record; });
  if (TPxImageRecord* found = Find(record)) found->onLoan = false;
}

// --- allocation -------------------------------------------------------------

uint64_t TPxVirtualImageList::RequiredBlockSize(const TPxBitmap& bitmap) { return LayoutOf(bitmap).Size(); }

void TPxVirtualImageList::MergeFreeBlocks() {
  // One pass suffices: merging never changes where an earlier entry ends.
  for (size_t i = 0; i + 1 < freeBlocks_.size();) {
    TPxFreeBlock& block = freeBlocks_[i];
    const TPxFreeBlock& next = freeBlocks_[i + 1];
    if (block.position + block.size == next.position) {
      block.size += next.size;
      freeBlocks_.erase(freeBlocks_.begin() + static_cast<ptrdiff_t>(i) + 1);
    } else {
      ++i;
    }
  }
}

uint64_t TPxVirtualImageList::Allocate(uint64_t size) {
  MergeFreeBlocks();
  // First fit among the freed blocks, taking the front of a larger one.
  for (auto block = freeBlocks_.begin(); block != freeBlocks_.end(); ++block) {
    if (block->size < size) continue;
    const uint64_t position = block->position;
    if (block->size == size) {
      freeBlocks_.erase(block);
    } else {
      block->position += size;
      block->size -= size;
    }
    return position;
  }
  // Otherwise at the end of the data. A request larger than the growth step
  // widens the step, so that appending a large image grows the file once.
  uint64_t growthStep = growthStep_;
  if (size > growthStep) growthStep = size + lastRequest_;
  if (endOfData_ + size > buffer_.Size()) buffer_.SetSize(buffer_.Size() + growthStep);
  growthStep_ = growthStep;
  lastRequest_ = size;
  const uint64_t position = endOfData_;
  endOfData_ += size;
  return position;
}

TPxVirtualImageList::TAllocationState TPxVirtualImageList::SaveAllocationState() const {
  return TAllocationState{freeBlocks_, endOfData_, growthStep_, lastRequest_};
}

void TPxVirtualImageList::RestoreAllocationState(TAllocationState state) {
  freeBlocks_ = std::move(state.freeBlocks);
  endOfData_ = state.endOfData;
  growthStep_ = state.growthStep;
  lastRequest_ = state.lastRequest;
}

void TPxVirtualImageList::StoreInNewBlock(TPxImageRecord& record, const TPxBitmap& bitmap) {
  PlaceInNewBlock(record, RequiredBlockSize(bitmap), [&] {
    WriteImage(buffer_, record.position, bitmap);
    TakeShape(record, bitmap);
  });
}

template <typename Write>
void TPxVirtualImageList::PlaceInNewBlock(TPxImageRecord& record, uint64_t size, const Write& write) {
  // The old block is released by the caller: its write must have ended.
  FinishWritingOf(record);
  ReleaseUnpinned();
  TAllocationState saved = SaveAllocationState();
  const uint64_t oldPosition = record.position, oldSize = record.size;
  const TPxEncodedImage::TDecode oldDecode = record.decode;
  // A mapping of the old block must not stand for the new one, nor must its
  // decoder: the new block holds pixels unless `write` says otherwise.
  Unmap(record);
  record.decode = nullptr;
  try {
    record.position = Allocate(size);
    record.size = size;
    Map(record, pxmmWrite);
    write();
  } catch (...) {
    Unmap(record);
    RestoreAllocationState(std::move(saved));
    record.position = oldPosition;
    record.size = oldSize;
    record.decode = oldDecode;
    throw;
  }
  record.unwritten.reset();
}

// --- background writing -----------------------------------------------------

void TPxVirtualImageList::StartWriting(TPxImageRecord& record, uint64_t position, TPxBitmap&& bitmap) {
  auto image = std::make_shared<const TPxBitmap>(std::move(bitmap));
  const TPxFileBuffer& buffer = buffer_;
  try {
    // The thread lets go of the image as soon as it is written, so that it
    // is freed then unless a reader still holds it; a failed write hands it
    // back.
    auto result = std::async(std::launch::async, [&buffer, position, image]() mutable {
      std::shared_ptr<const TPxBitmap> held = std::move(image);
      try {
        WriteImageWithin(buffer, position, *held);
        return std::shared_ptr<const TPxBitmap>();
      } catch (...) {
        return held;
      }
    });
    writing_ = TBackgroundWrite{&record, image, std::move(result)};
  } catch (const std::system_error&) {
    // No thread to be had: the image is written here and now.
    WriteImage(buffer_, position, *image);
  }
}

void TPxVirtualImageList::FinishWriting() {
  if (!writing_) return;
  TBackgroundWrite write = std::move(*writing_);
  writing_.reset();
  // A failed write leaves the image in memory, where it is read from.
  if (std::shared_ptr<const TPxBitmap> failed = write.result.get()) write.record->unwritten = std::move(failed);
}

void TPxVirtualImageList::FinishWritingOf(const TPxImageRecord& record) {
  if (writing_ && writing_->record == &record) FinishWriting();
}

void TPxVirtualImageList::Settle() {
  pinned_.reset();
  if (writing_ && writing_->result.wait_for(std::chrono::seconds(0)) == std::future_status::ready) FinishWriting();
}

// --- mapping ----------------------------------------------------------------

void TPxVirtualImageList::Map(TPxImageRecord& record, TPxMapMode mode) {
  // Every block is mapped read-only, whatever the mode: the images are
  // written to the file by positional writes, never through a mapping. So a
  // block already mapped only changes its mode and becomes the most
  // recently used.
  record.mode = mode;
  if (record.block) {
    mapped_.splice(mapped_.end(), mapped_, record.mappedEntry);
  } else {
    UnmapDownTo(cacheLimit_);
    TPxMappedBlock block = buffer_.Map(record.position, record.size);
    record.mappedEntry = mapped_.insert(mapped_.end(), &record);
    record.block.emplace(std::move(block));
  }
  if (record.decode && !record.decoded) Decode(record);
}

namespace {

// Decodes an encoded record's bytes; the pixels must be the very picture
// stored, and anything else is a failed read. Reads only what stays fixed
// while the record lives, so it may run on any thread.
bool DecodeStored(const TPxImageRecord& record, std::span<const uint8_t> bytes, TPxBitmap& decoded) {
  return record.decode(bytes, decoded) && decoded.Width() == record.width && decoded.Height() == record.height &&
         decoded.PixelFormat() == record.format && decoded.HasAlphaChannel() == record.hasAlpha;
}

}  // namespace

void TPxVirtualImageList::Decode(TPxImageRecord& record) {
  MakeRoomToDecode();
  auto decoded = std::make_unique<TPxBitmap>();
  // A failed read leaves the record as it was.
  if (!DecodeStored(record, std::span<const uint8_t>(record.block->Data(), record.size), *decoded))
    throw EInOutError("A stored picture could not be decoded again.");
  record.decoded = std::move(decoded);
  ++decodedCount_;
}

std::vector<TPxBitmap> TPxVirtualImageList::DecodeSideBySide(std::span<const TPxImageRecord* const> handles) {
  Settle();
  std::vector<TPxBitmap> pictures(handles.size());
  // Each record's block is mapped anew here, on the calling thread, and
  // stays mapped until every decoding has ended.
  std::vector<TPxMappedBlock> blocks;
  blocks.reserve(handles.size());
  std::vector<std::future<void>> decodings;
  const auto decode = [](const TPxImageRecord* record, std::span<const uint8_t> bytes, TPxBitmap* picture) {
    try {
      if (DecodeStored(*record, bytes, *picture)) {
        // ReadInto drops a fully opaque alpha channel.
        if (const TPxBitmap* alpha = picture->AlphaChannelOrNull(); alpha != nullptr && alpha->Full())
          picture->RemoveAlphaChannel();
        return;
      }
    } catch (const std::exception&) {
      // Out of memory, say: as a picture that does not decode.
    }
    picture->Free();
  };
  for (size_t i = 0; i < handles.size(); ++i) {
    TPxImageRecord* record = Find(handles[i]);
    if (record == nullptr || !record->decode || record->decoded || UnwrittenImage(*record) != nullptr) continue;
    try {
      blocks.push_back(buffer_.Map(record->position, record->size));
      const std::span<const uint8_t> bytes(blocks.back().Data(), record->size);
      decodings.push_back(std::async(std::launch::async, decode, record, bytes, &pictures[i]));
    } catch (const std::exception&) {
      // A block that cannot be mapped, or no thread to be had: the picture
      // is left for the caller to read as usual.
    }
  }
  for (std::future<void>& decoding : decodings) decoding.get();
  return pictures;
}

void TPxVirtualImageList::MakeRoomToDecode() {
  for (auto it = mapped_.begin(); it != mapped_.end() && decodedCount_ >= kDecodedLimit;) {
    TPxImageRecord& oldest = **it++;
    if (oldest.decoded) Unmap(oldest);
  }
}

void TPxVirtualImageList::Unmap(TPxImageRecord& record) {
  if (!record.block) return;
  // Nothing to write: the block's bytes went to the file when they were
  // stored, and decoded pixels come from them again.
  record.block.reset();
  if (record.decoded) {
    record.decoded.reset();
    --decodedCount_;
  }
  mapped_.erase(record.mappedEntry);
}

void TPxVirtualImageList::UnmapDownTo(int count) {
  while (static_cast<int>(mapped_.size()) > count) Unmap(*mapped_.front());
}

void TPxVirtualImageList::SetCacheLimit(int limit) {
  cacheLimit_ = std::max(limit, 0);
  UnmapDownTo(cacheLimit_ + 1);
}

// --- storing and reading ----------------------------------------------------

TPxImageRecord* TPxVirtualImageList::Add(const TPxBitmap& bitmap) {
  Settle();
  auto owned = std::make_unique<TPxImageRecord>();
  TPxImageRecord* record = owned.get();
  records_.emplace(record, std::move(owned));
  try {
    StoreInNewBlock(*record, bitmap);
  } catch (...) {
    records_.erase(record);
    throw;
  }
  return record;
}

TPxImageRecord* TPxVirtualImageList::Add(TPxBitmap&& bitmap) {
  if (bitmap.Storage() == pxstExternal) return Add(std::as_const(bitmap));
  // One write at a time: the previous image must be in the file first.
  Settle();
  FinishWriting();
  auto owned = std::make_unique<TPxImageRecord>();
  TPxImageRecord* record = owned.get();
  records_.emplace(record, std::move(owned));
  try {
    PlaceInNewBlock(*record, RequiredBlockSize(bitmap), [&] {
      TakeShape(*record, bitmap);
      StartWriting(*record, record->position, std::move(bitmap));
    });
  } catch (...) {
    records_.erase(record);
    throw;
  }
  return record;
}

TPxImageRecord* TPxVirtualImageList::Add(TPxBitmap&& bitmap, TPxEncodedImage encoded) {
  if (encoded.Bytes.empty() || encoded.Decode == nullptr || RequiredBlockSize(bitmap) > kLargestDecodedImage)
    return Add(std::move(bitmap));
  Settle();
  auto owned = std::make_unique<TPxImageRecord>();
  TPxImageRecord* record = owned.get();
  records_.emplace(record, std::move(owned));
  try {
    PlaceInNewBlock(*record, encoded.Bytes.size(), [&] {
      buffer_.Write(record->position, std::array{TWritePiece{encoded.Bytes.data(), encoded.Bytes.size()}});
      TakeShape(*record, bitmap);
      // The picture handed over is what the bytes decode to: it is kept as
      // their pixels rather than decoded again.
      MakeRoomToDecode();
      record->decode = encoded.Decode;
      record->decoded = std::make_unique<TPxBitmap>(std::move(bitmap));
      ++decodedCount_;
    });
  } catch (...) {
    records_.erase(record);
    throw;
  }
  return record;
}

void TPxVirtualImageList::ReadInto(const TPxImageRecord* handle, TPxBitmap& bitmap) {
  TPxImageRecord* record = Find(handle);
  if (record == nullptr) return;
  Settle();
  if (const TPxBitmap* image = UnwrittenImage(*record)) return CopyImage(*image, bitmap);
  Map(*record, pxmmRead);
  if (record->decoded) return CopyImage(*record->decoded, bitmap);
  if (bitmap.Width() != record->width || bitmap.Height() != record->height ||
      bitmap.PixelFormat() != record->format)
    bitmap.Allocate(record->width, record->height, record->format);
  ReadImage(buffer_, *record, bitmap);
}

void TPxVirtualImageList::Take(const TPxImageRecord* handle, TPxBitmap& bitmap) {
  TPxImageRecord* record = Find(handle);
  if (record == nullptr) return;
  Settle();
  if (record->decoded)
    bitmap = std::move(*record->decoded);
  else
    ReadInto(record, bitmap);
  Free(record);
}

const TPxBitmap* TPxVirtualImageList::StoredImageInMemory(const TPxImageRecord* handle) {
  TPxImageRecord* record = Find(handle);
  if (record == nullptr) return nullptr;
  Settle();
  const TPxBitmap* image = UnwrittenImage(*record);
  if (image == nullptr && record->decode) {
    Map(*record, pxmmRead);
    image = record->decoded.get();
  }
  // ReadInto drops a fully opaque alpha channel; such an image is copied.
  const TPxBitmap* alpha = image != nullptr ? image->AlphaChannelOrNull() : nullptr;
  return alpha != nullptr && alpha->Full() ? nullptr : image;
}

TPxBitmap* TPxVirtualImageList::CheckOut(const TPxImageRecord* handle) {
  TPxImageRecord* record = Find(handle);
  if (record == nullptr) return nullptr;
  Map(*record, pxmmRead);
  if (TLoan* loan = FindLoan(record)) {
    ++loan->count;
    return loan->bitmap.get();
  }
  auto bitmap = std::make_unique<TPxBitmap>();
  ReadInto(record, *bitmap);
  loans_.push_back(TLoan{record, std::move(bitmap), 1});
  record->onLoan = true;
  return loans_.back().bitmap.get();
}

void TPxVirtualImageList::CheckIn(const TPxBitmap* bitmap, bool writeBack) {
  TLoan* loan = bitmap != nullptr ? FindLoan(bitmap) : nullptr;
  if (loan == nullptr) return;
  // Written before the count drops: when writing fails the borrower still
  // holds the bitmap and nothing is lost.
  if (writeBack) WriteBack(*loan->record, *loan->bitmap);
  if (--loan->count == 0) EndLoan(loan->record);
}

void TPxVirtualImageList::CheckIn(const TPxImageRecord* record, bool writeBack) {
  if (TLoan* loan = FindLoan(record)) CheckIn(loan->bitmap.get(), writeBack);
}

void TPxVirtualImageList::WriteBack(TPxImageRecord& record, const TPxBitmap& bitmap) {
  // The changed image always goes to another block, and the old one is
  // released only once the new one is written: a write that fails part-way
  // (a full disk, an I/O error) then leaves the stored image as it was,
  // which writing over the old block could not.
  const uint64_t oldPosition = record.position, oldSize = record.size;
  StoreInNewBlock(record, bitmap);
  Release(oldPosition, oldSize);
}

void TPxVirtualImageList::Release(uint64_t position, uint64_t size) {
  if (size == 0) return;
  if (pins_->IsPinned(position))
    pinnedFree_.push_back({position, size});
  else
    freeBlocks_.push_back({position, size});
}

void TPxVirtualImageList::ReleaseUnpinned() {
  std::erase_if(pinnedFree_, [&](const TPxFreeBlock& block) {
    if (pins_->IsPinned(block.position)) return false;
    freeBlocks_.push_back(block);
    return true;
  });
}

void TPxVirtualImageList::Free(const TPxImageRecord* handle) {
  TPxImageRecord* record = Find(handle);
  if (record == nullptr) return;
  // The block must not be reused, or the file cut back, under the write.
  Settle();
  FinishWritingOf(*record);
  Release(record->position, record->size);
  EndLoan(record);
  Unmap(*record);
  records_.erase(record);
  if (records_.empty()) CutBack();
}

void TPxVirtualImageList::CutBack() {
  // Blocks still read by shared images keep their place in the file; the
  // file is cut back when the store next empties without them.
  ReleaseUnpinned();
  if (!pinnedFree_.empty()) return;
  freeBlocks_.clear();
  endOfData_ = 0;
  try {
    buffer_.SetSize(growthStep_);
  } catch (const EInOutError&) {
    // The file keeps its size: nothing is stored, and it is reused as it is.
  }
}

void TPxVirtualImageList::Reserve(int width, int height, int count, int bitsPerPixel) {
  if (width <= 0 || height <= 0 || count <= 0 || bitsPerPixel <= 0) return;
  const uint64_t blockSize = RowStride(width, bitsPerPixel) * static_cast<uint64_t>(height);
  buffer_.SetSize(buffer_.Size() + blockSize * static_cast<uint64_t>(count));
}

std::optional<uint64_t> TPxVirtualImageList::FreeSpace() const {
  if (freeSpaceForTesting_) return freeSpaceForTesting_;
  if (!buffer_.UsesDisk()) return platform::AvailablePhysicalMemory();
  return platform::FreeDiskSpace(std::filesystem::path(buffer_.FileName()).parent_path().string());
}

// --- queries ----------------------------------------------------------------

const TPxBitmap* TPxVirtualImageList::LentBitmap(const TPxImageRecord* record) const {
  for (const TLoan& loan : loans_)
    if (loan.record == record) return loan.bitmap.get();
  return nullptr;
}

const TPxBitmap* TPxVirtualImageList::ImageInMemory(TPxImageRecord& record) {
  if (const TPxBitmap* lent = LentBitmap(&record)) return lent;
  if (const TPxBitmap* unwritten = UnwrittenImage(record)) return unwritten;
  if (!record.decode) return nullptr;
  Map(record, pxmmRead);
  return record.decoded.get();
}

const TPxBitmap* TPxVirtualImageList::UnwrittenImage(TPxImageRecord& record) {
  if (writing_ && writing_->record == &record) {
    if ((pinned_ = writing_->image.lock())) return pinned_.get();
    // Written and let go: from now on it is read from its block.
    FinishWriting();
  }
  return record.unwritten.get();
}

int TPxVirtualImageList::Width(const TPxImageRecord* handle) const {
  const TPxImageRecord* record = Find(handle);
  if (record == nullptr) return 0;
  const TPxBitmap* lent = LentBitmap(record);
  return lent != nullptr ? lent->Width() : record->width;
}

int TPxVirtualImageList::Height(const TPxImageRecord* handle) const {
  const TPxImageRecord* record = Find(handle);
  if (record == nullptr) return 0;
  const TPxBitmap* lent = LentBitmap(record);
  return lent != nullptr ? lent->Height() : record->height;
}

TPxPixelFormat TPxVirtualImageList::PixelFormat(const TPxImageRecord* handle) const {
  const TPxImageRecord* record = Find(handle);
  if (record == nullptr) return pxpfNone;
  const TPxBitmap* lent = LentBitmap(record);
  return lent != nullptr ? lent->PixelFormat() : record->format;
}

bool TPxVirtualImageList::HasAlpha(const TPxImageRecord* handle) const {
  const TPxImageRecord* record = Find(handle);
  if (record == nullptr) return false;
  const TPxBitmap* lent = LentBitmap(record);
  return lent != nullptr ? lent->HasAlphaChannel() : record->hasAlpha;
}

bool TPxVirtualImageList::IsOnLoan(const TPxImageRecord* handle) const {
  const TPxImageRecord* record = Find(handle);
  return record != nullptr && record->onLoan;
}

const uint8_t* TPxVirtualImageList::PixelPointer(const TPxImageRecord* handle, int row) {
  TPxImageRecord* record = Find(handle);
  if (record == nullptr) return nullptr;
  Settle();
  if (const TPxBitmap* lent = ImageInMemory(*record)) {
    if (row < 0 || row >= lent->Height() || lent->Width() <= 0) return nullptr;
    return lent->Scanline(row);
  }
  if (row < 0 || row >= record->height || record->width <= 0) return nullptr;
  Map(*record, pxmmRead);
  return record->block->Data() + LayoutOf(*record).RowOffset(row);
}

const TRGB* TPxVirtualImageList::PalettePointer(const TPxImageRecord* handle) {
  TPxImageRecord* record = Find(handle);
  if (record == nullptr) return nullptr;
  Settle();
  if (const TPxBitmap* lent = ImageInMemory(*record))
    return lent->PixelFormat() == pxpf8Palette ? lent->Palette().data() : nullptr;
  if (record->format != pxpf8Palette) return nullptr;
  Map(*record, pxmmRead);
  return reinterpret_cast<const TRGB*>(record->block->Data() + LayoutOf(*record).PaletteOffset());
}

const uint8_t* TPxVirtualImageList::AlphaPointer(const TPxImageRecord* handle, int row) {
  TPxImageRecord* record = Find(handle);
  if (record == nullptr) return nullptr;
  Settle();
  if (const TPxBitmap* lent = ImageInMemory(*record)) {
    const TPxBitmap* alpha = lent->AlphaChannelOrNull();
    if (alpha == nullptr || row < 0 || row >= alpha->Height() || alpha->Width() <= 0) return nullptr;
    return alpha->Scanline(row);
  }
  if (!record->hasAlpha || row < 0 || row >= record->height || record->width <= 0) return nullptr;
  Map(*record, pxmmRead);
  return record->block->Data() + LayoutOf(*record).AlphaRowOffset(row);
}

int TPxVirtualImageList::FirstUserValue(const TPxImageRecord* handle) const {
  const TPxImageRecord* record = Find(handle);
  return record != nullptr ? record->firstUserValue : 0;
}

void TPxVirtualImageList::SetFirstUserValue(const TPxImageRecord* handle, int value) {
  if (TPxImageRecord* record = Find(handle)) record->firstUserValue = value;
}

int TPxVirtualImageList::SecondUserValue(const TPxImageRecord* handle) const {
  const TPxImageRecord* record = Find(handle);
  return record != nullptr ? record->secondUserValue : 0;
}

void TPxVirtualImageList::SetSecondUserValue(const TPxImageRecord* handle, int value) {
  if (TPxImageRecord* record = Find(handle)) record->secondUserValue = value;
}

uint64_t TPxVirtualImageList::BlockPosition(const TPxImageRecord* handle) const {
  const TPxImageRecord* record = Find(handle);
  return record != nullptr ? record->position : 0;
}

uint64_t TPxVirtualImageList::BlockSize(const TPxImageRecord* handle) const {
  const TPxImageRecord* record = Find(handle);
  return record != nullptr ? record->size : 0;
}

bool TPxVirtualImageList::IsEncoded(const TPxImageRecord* handle) const {
  const TPxImageRecord* record = Find(handle);
  return record != nullptr && record->decode != nullptr;
}

bool TPxVirtualImageList::IsDecoded(const TPxImageRecord* handle) const {
  const TPxImageRecord* record = Find(handle);
  return record != nullptr && record->decoded != nullptr;
}

bool TPxVirtualImageList::IsMapped(const TPxImageRecord* handle) const {
  const TPxImageRecord* record = Find(handle);
  return record != nullptr && record->block.has_value();
}

TPxMapMode TPxVirtualImageList::MappingMode(const TPxImageRecord* handle) const {
  const TPxImageRecord* record = Find(handle);
  return record != nullptr ? record->mode : pxmmRead;
}

}  // namespace quill
