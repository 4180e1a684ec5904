#include "palettes/pxvirtualimagelist.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "output/pagesaving.h"
#include "output/pximagewriter.h"
#include "system/errors.h"
#include "system/tempfile.h"

namespace quill {
namespace {

// A bitmap whose every byte (padding included), palette entry and alpha value
// depends on `seed`, so that two images of a test never look alike.
TPxBitmap Picture(int width, int height, TPxPixelFormat format, int seed, bool alpha = false) {
  TPxBitmap bitmap(width, height, format);
  for (int y = 0; y < height; ++y)
    for (size_t i = 0; i < bitmap.RowLength(); ++i)
      bitmap.Scanline(y)[i] = static_cast<uint8_t>(seed * 31 + y * 7 + static_cast<int>(i) * 3);
  if (format == pxpf8Palette)
    for (int i = 0; i < 256; ++i)
      bitmap.Palette()[i] = TRGB{uint8_t(i + seed), uint8_t(255 - i), uint8_t(i * 5 + seed)};
  if (alpha) {
    TPxBitmap& channel = bitmap.AlphaChannel();
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) channel.Scanline(y)[x] = static_cast<uint8_t>(seed + x * y);
    channel.SetFull(false);
  }
  return bitmap;
}

void ExpectSameImage(const TPxBitmap& actual, const TPxBitmap& expected) {
  ASSERT_EQ(actual.Width(), expected.Width());
  ASSERT_EQ(actual.Height(), expected.Height());
  ASSERT_EQ(actual.PixelFormat(), expected.PixelFormat());
  for (int y = 0; y < expected.Height(); ++y)
    ASSERT_EQ(std::memcmp(actual.Scanline(y), expected.Scanline(y), expected.RowLength()), 0) << "row " << y;
  if (expected.PixelFormat() == pxpf8Palette) {
    EXPECT_EQ(actual.Palette(), expected.Palette());
  }
  ASSERT_EQ(actual.HasAlphaChannel(), expected.HasAlphaChannel());
  if (const TPxBitmap* alpha = expected.AlphaChannelOrNull()) {
    EXPECT_EQ(actual.AlphaChannelOrNull()->Full(), alpha->Full());
    ExpectSameImage(*actual.AlphaChannelOrNull(), *alpha);
  }
}

void ExpectStored(TPxVirtualImageList& store, const TPxImageRecord* record, const TPxBitmap& expected) {
  TPxBitmap back;
  store.ReadInto(record, back);
  ExpectSameImage(back, expected);
}

// Each test stores its temporary files in a folder of its own.
class Store : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = testing::TempDir() + "/quill-store-" + std::to_string(::getpid());
    ASSERT_EQ(::mkdir(folder_.c_str(), 0700), 0);
    platform::SetTemporaryDirectoryOverride(folder_);
  }
  void TearDown() override {
    platform::SetTemporaryDirectoryOverride("");
    EXPECT_EQ(::rmdir(folder_.c_str()), 0) << "the folder is left empty";
  }
  std::string folder_;
};

TEST_F(Store, CreatesAnUnlinkedTemporaryFileOfTheInitialSize) {
  TPxVirtualImageList store("ILIST");
  EXPECT_TRUE(store.UsesDisk());
  EXPECT_TRUE(store.CreationError().empty());
  const std::string& name = store.FileName();
  const std::string head = folder_ + "/ILIST-";
  ASSERT_EQ(name.size(), head.size() + 12) << name;
  EXPECT_EQ(name.compare(0, head.size(), head), 0) << name;
  EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
  struct stat info;
  EXPECT_NE(::stat(name.c_str(), &info), 0) << "unlinked at creation";
  EXPECT_EQ(store.FileSize(), 262144u);
  EXPECT_EQ(store.EndOfData(), 0u);
  EXPECT_EQ(store.GrowthStep(), 262144u);
  EXPECT_EQ(store.CacheLimit(), 10);
}

TEST_F(Store, BlockHoldsRowsBottomUpThenPaletteThenOpaqueFlagAndAlphaRows) {
  struct Case {
    int width, height;
    TPxPixelFormat format;
    bool alpha;
    uint64_t size;
  };
  const Case cases[] = {
      {100, 100, pxpf24RGB, false, 30000},      // rows of 300 bytes
      {10, 10, pxpf8Palette, false, 888},       // 10 rows of 12 bytes + 768
      {10, 10, pxpf8Palette, true, 888 + 121},  // + flag + 10 alpha rows of 12
      {33, 2, pxpf1Bit, false, 16},             // rows of 8 bytes
      {5, 3, pxpf24RGB, true, 48 + 1 + 24},
      {7, 4, pxpf48RGB, false, 176},
  };
  TPxVirtualImageList store("ILIST");
  int seed = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " format " << int(c.format));
    const TPxBitmap picture = Picture(c.width, c.height, c.format, ++seed, c.alpha);
    EXPECT_EQ(TPxVirtualImageList::RequiredBlockSize(picture), c.size);
    const TPxImageRecord* record = store.Add(picture);
    EXPECT_EQ(store.BlockSize(record), c.size);

    // The bottom row starts the block; the top row ends the pixel rows.
    const size_t stride = picture.RowLength();
    const uint8_t* start = store.PixelPointer(record, c.height - 1);
    for (int row = 0; row < c.height; ++row) {
      const uint8_t* stored = store.PixelPointer(record, row);
      ASSERT_EQ(stored, start + (c.height - 1 - row) * stride);
      ASSERT_EQ(std::memcmp(stored, picture.Scanline(row), stride), 0);
    }
    const uint8_t* after = start + c.height * stride;
    const TRGB* palette = store.PalettePointer(record);
    if (c.format == pxpf8Palette) {
      ASSERT_EQ(reinterpret_cast<const uint8_t*>(palette), after);
      EXPECT_EQ(std::memcmp(palette, picture.Palette().data(), 768), 0);
      after += 768;
    } else {
      EXPECT_EQ(palette, nullptr);
    }
    if (c.alpha) {
      EXPECT_EQ(after[0], 0) << "the opaque flag is clear";
      const TPxBitmap& alpha = *picture.AlphaChannelOrNull();
      for (int row = 0; row < c.height; ++row) {
        const uint8_t* stored = store.AlphaPointer(record, row);
        ASSERT_EQ(stored, after + 1 + (c.height - 1 - row) * alpha.RowLength());
        ASSERT_EQ(std::memcmp(stored, alpha.Scanline(row), alpha.RowLength()), 0);
      }
    } else {
      EXPECT_EQ(store.AlphaPointer(record, 0), nullptr);
    }
    ExpectStored(store, record, picture);
  }
}

TEST_F(Store, TwelveImagesWithLimitTenKeepElevenMappedAndTheOldestInTheFile) {
  TPxVirtualImageList store("ILIST");
  std::vector<TPxBitmap> pictures;
  std::vector<const TPxImageRecord*> records;
  for (int i = 0; i < 12; ++i) {
    pictures.push_back(Picture(100, 100, pxpf24RGB, i));
    records.push_back(store.Add(pictures.back()));
    EXPECT_EQ(store.BlockPosition(records.back()), 30000u * i);
    EXPECT_EQ(store.MappingMode(records.back()), pxmmWrite);
  }
  EXPECT_EQ(store.MappedCount(), 11);
  EXPECT_FALSE(store.IsMapped(records[0]));
  for (int i = 1; i < 12; ++i) EXPECT_TRUE(store.IsMapped(records[i])) << i;

  // Reading the first image back maps it again, for reading, and unmaps the
  // least recently used other block; its pixels came back from the file.
  ExpectStored(store, records[0], pictures[0]);
  EXPECT_TRUE(store.IsMapped(records[0]));
  EXPECT_EQ(store.MappingMode(records[0]), pxmmRead);
  EXPECT_FALSE(store.IsMapped(records[1]));
  EXPECT_EQ(store.MappedCount(), 11);

  // Every image survives being unmapped and mapped again.
  for (int i = 0; i < 12; ++i) ExpectStored(store, records[i], pictures[i]);
}

TEST_F(Store, LowerCacheLimitsMapFewerBlocks) {
  TPxVirtualImageList store("ICACHE");
  store.SetCacheLimit(0);
  const TPxImageRecord* first = store.Add(Picture(8, 8, pxpf24RGB, 1));
  const TPxImageRecord* second = store.Add(Picture(8, 8, pxpf24RGB, 2));
  EXPECT_EQ(store.MappedCount(), 1);
  EXPECT_TRUE(store.IsMapped(second));
  EXPECT_FALSE(store.IsMapped(first));

  store.SetCacheLimit(5);
  for (int i = 0; i < 8; ++i) store.Add(Picture(8, 8, pxpf24RGB, i));
  EXPECT_EQ(store.MappedCount(), 6);
  store.SetCacheLimit(2);
  EXPECT_EQ(store.MappedCount(), 3) << "lowering the limit unmaps at once";
}

TEST_F(Store, AppendingGrowsTheFileByOneStepThatFollowsLargeImages) {
  TPxVirtualImageList store("ILIST");
  store.Add(Picture(1000, 1000, pxpf24RGB, 1));
  EXPECT_EQ(store.GrowthStep(), 3000000u);
  EXPECT_EQ(store.FileSize(), 3262144u);
  EXPECT_EQ(store.EndOfData(), 3000000u);

  // The same size again: the step stays, the file grows by it once more.
  store.Add(Picture(1000, 1000, pxpf24RGB, 2));
  EXPECT_EQ(store.GrowthStep(), 3000000u);
  EXPECT_EQ(store.FileSize(), 6262144u);

  // A still larger image widens the step by the previous request.
  store.Add(Picture(1000, 1001, pxpf24RGB, 3));
  EXPECT_EQ(store.GrowthStep(), 3003000u + 3000000u);
  EXPECT_EQ(store.FileSize(), 6262144u + 6003000u);
  EXPECT_EQ(store.EndOfData(), 9003000u);

  // Reserving grows the file in one step; the next images need no growth.
  store.Reserve(100, 100, 4, 24);
  EXPECT_EQ(store.FileSize(), 12265144u + 120000u);
}

TEST_F(Store, SmallImagesShareTheFirstGrowthStep) {
  TPxVirtualImageList store("ICACHE");
  for (int i = 0; i < 8; ++i) store.Add(Picture(100, 100, pxpf24RGB, i));  // 240000 bytes
  EXPECT_EQ(store.FileSize(), 262144u);
  store.Add(Picture(100, 100, pxpf24RGB, 9));
  EXPECT_EQ(store.FileSize(), 524288u);
  EXPECT_EQ(store.GrowthStep(), 262144u);
}

TEST_F(Store, FreeingTheOnlyRecordResetsTheFile) {
  TPxVirtualImageList store("ILIST");
  const TPxImageRecord* big = store.Add(Picture(1000, 1000, pxpf24RGB, 1));
  store.Free(big);
  EXPECT_EQ(store.RecordCount(), 0);
  EXPECT_EQ(store.MappedCount(), 0);
  EXPECT_TRUE(store.FreeBlocks().empty());
  EXPECT_EQ(store.EndOfData(), 0u);
  EXPECT_EQ(store.FileSize(), 3000000u) << "cut back to one growth step";

  const TPxBitmap picture = Picture(20, 10, pxpf8Grey, 2);
  const TPxImageRecord* record = store.Add(picture);
  EXPECT_EQ(store.BlockPosition(record), 0u);
  ExpectStored(store, record, picture);
}

TEST_F(Store, FreedBlocksAreReusedFirstFitWholeOrByTheirFront) {
  TPxVirtualImageList store("ILIST");
  const TPxBitmap kept = Picture(100, 100, pxpf24RGB, 9);
  const TPxImageRecord* a = store.Add(Picture(100, 100, pxpf24RGB, 1));  // 0
  const TPxImageRecord* b = store.Add(kept);                             // 30000
  const TPxImageRecord* c = store.Add(Picture(100, 100, pxpf24RGB, 3));  // 60000
  store.Free(a);
  store.Free(c);
  EXPECT_EQ(store.FreeBlocks(), (std::vector<TPxFreeBlock>{{0, 30000}, {60000, 30000}}));

  // The same byte size takes the first freed block exactly.
  const TPxBitmap same = Picture(40, 250, pxpf24RGB, 4);  // 120 × 250 = 30000
  const TPxImageRecord* exact = store.Add(same);
  EXPECT_EQ(store.BlockPosition(exact), 0u);
  EXPECT_EQ(store.FreeBlocks(), (std::vector<TPxFreeBlock>{{60000, 30000}}));

  // A smaller image takes the front of a freed block and leaves the rest.
  const TPxBitmap small = Picture(10, 10, pxpf8Palette, 5);  // 888
  const TPxImageRecord* front = store.Add(small);
  EXPECT_EQ(store.BlockPosition(front), 60000u);
  EXPECT_EQ(store.FreeBlocks(), (std::vector<TPxFreeBlock>{{60888, 29112}}));

  // A larger one does not fit and goes to the end of the data.
  const TPxImageRecord* larger = store.Add(Picture(101, 100, pxpf24RGB, 6));
  EXPECT_EQ(store.BlockPosition(larger), 90000u);

  ExpectStored(store, b, kept);
  ExpectStored(store, exact, same);
  ExpectStored(store, front, small);
}

TEST_F(Store, FreeBlocksMergeWhenTheEarlierEntryEndsWhereTheNextBegins) {
  TPxVirtualImageList store("ILIST");
  std::vector<const TPxImageRecord*> r;
  for (int i = 0; i < 5; ++i) r.push_back(store.Add(Picture(100, 100, pxpf24RGB, i)));
  // Released in file order, blocks 1 and 2 merge; 4 then 3 stay apart, since
  // only an entry that ends where the following one begins is merged.
  store.Free(r[1]);
  store.Free(r[2]);
  store.Free(r[4]);
  store.Free(r[3]);
  const TPxImageRecord* wide = store.Add(Picture(200, 100, pxpf24RGB, 7));  // 60000
  EXPECT_EQ(store.BlockPosition(wide), 30000u);
  EXPECT_EQ(store.FreeBlocks(), (std::vector<TPxFreeBlock>{{120000, 30000}, {90000, 30000}}));
  const TPxImageRecord* wider = store.Add(Picture(200, 100, pxpf24RGB, 8));
  EXPECT_EQ(store.BlockPosition(wider), 150000u) << "the two halves do not merge in reverse order";
}

TEST_F(Store, CheckOutLendsOneBitmapAndCheckInWithoutWriteBackKeepsTheStoredImage) {
  TPxVirtualImageList store("ILIST");
  const TPxBitmap picture = Picture(30, 20, pxpf24RGB, 1);
  const TPxImageRecord* record = store.Add(picture);

  TPxBitmap* lent = store.CheckOut(record);
  ASSERT_NE(lent, nullptr);
  ExpectSameImage(*lent, picture);
  EXPECT_EQ(store.CheckOut(record), lent) << "a second borrower gets the same bitmap";
  EXPECT_TRUE(store.IsOnLoan(record));

  // While on loan, size and pixel queries answer from the lent bitmap.
  lent->Allocate(12, 7, pxpf8Grey);
  EXPECT_EQ(store.Width(record), 12);
  EXPECT_EQ(store.Height(record), 7);
  EXPECT_EQ(store.PixelFormat(record), pxpf8Grey);
  EXPECT_EQ(store.PixelPointer(record, 3), lent->Scanline(3));

  store.CheckIn(lent, false);
  EXPECT_TRUE(store.IsOnLoan(record)) << "one borrower is left";
  store.CheckIn(record, false);
  EXPECT_FALSE(store.IsOnLoan(record));
  EXPECT_EQ(store.Width(record), 30);
  ExpectStored(store, record, picture);

  // Giving back what is not on loan does nothing.
  store.CheckIn(record, true);
  TPxBitmap stranger = picture;
  store.CheckIn(&stranger, true);
  ExpectStored(store, record, picture);
}

TEST_F(Store, CheckInWithWriteBackStoresTheChangesInANewBlockAndReleasesTheOld) {
  TPxVirtualImageList store("ILIST");
  const TPxImageRecord* record = store.Add(Picture(30, 20, pxpf24RGB, 1));
  const TPxImageRecord* neighbour = store.Add(Picture(30, 20, pxpf24RGB, 2));

  // Every write back takes a block of its own first fit, the old block still
  // being in use, and then releases the old block. Blocks of 30 × 20 pixels
  // take 1840 bytes: the neighbour ends at 3680.
  struct Change {
    TPxBitmap bitmap;
    uint64_t position;
    std::vector<TPxFreeBlock> freeAfter;
  };
  const Change changes[] = {
      {Picture(30, 20, pxpf24RGB, 3), 3680, {{0, 1840}}},                     // same shape: appended
      {Picture(40, 20, pxpf24RGB, 4), 5520, {{0, 1840}, {3680, 1840}}},       // wider (2400): appended
      {Picture(40, 20, pxpf24RGB, 5, true), 7920, {{0, 1840}, {3680, 1840}, {5520, 2400}}},  // alpha (3201)
      {Picture(40, 20, pxpf8Grey, 6, true), 0, {{1601, 239}, {3680, 4240}, {7920, 3201}}},  // 8 bits (1601)
      // A palette (2369): the merged blocks from 3680 on.
      {Picture(40, 20, pxpf8Palette, 7, true), 3680, {{1601, 239}, {6049, 5072}, {0, 1601}}},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(int(change.bitmap.PixelFormat()));
    TPxBitmap* lent = store.CheckOut(record);
    *lent = change.bitmap;
    store.CheckIn(lent, true);
    EXPECT_FALSE(store.IsOnLoan(record));
    EXPECT_EQ(store.BlockPosition(record), change.position);
    EXPECT_EQ(store.BlockSize(record), TPxVirtualImageList::RequiredBlockSize(change.bitmap));
    EXPECT_EQ(store.FreeBlocks(), change.freeAfter);
    EXPECT_EQ(store.HasAlpha(record), change.bitmap.HasAlphaChannel());
    ExpectStored(store, record, change.bitmap);
  }
  ExpectStored(store, neighbour, Picture(30, 20, pxpf24RGB, 2));
}

TEST_F(Store, AFullyOpaqueOrMissingAlphaChannelIsReadBackAsNone) {
  TPxVirtualImageList store("ILIST");
  TPxBitmap opaque = Picture(6, 4, pxpf24RGB, 1);
  opaque.AlphaChannel();  // fully opaque
  const TPxImageRecord* withOpaqueAlpha = store.Add(opaque);
  const TPxImageRecord* withoutAlpha = store.Add(Picture(6, 4, pxpf24RGB, 2));
  EXPECT_TRUE(store.HasAlpha(withOpaqueAlpha));

  for (const TPxImageRecord* record : {withOpaqueAlpha, withoutAlpha}) {
    TPxBitmap target = Picture(6, 4, pxpf24RGB, 3, true);
    store.ReadInto(record, target);
    EXPECT_FALSE(target.HasAlphaChannel());
  }
}

TEST_F(Store, UnknownAndFreedRecordsAreIgnored) {
  TPxVirtualImageList store("ILIST");
  const TPxImageRecord* record = store.Add(Picture(4, 4, pxpf24RGB, 1));
  store.SetFirstUserValue(record, 640);
  store.SetSecondUserValue(record, 480);
  EXPECT_EQ(store.FirstUserValue(record), 640);
  EXPECT_EQ(store.SecondUserValue(record), 480);
  store.CheckOut(record);
  store.Free(record);  // ends the loan too
  EXPECT_EQ(store.RecordCount(), 0);

  for (const TPxImageRecord* gone : {record, static_cast<const TPxImageRecord*>(nullptr)}) {
    EXPECT_EQ(store.CheckOut(gone), nullptr);
    EXPECT_EQ(store.Width(gone), 0);
    EXPECT_EQ(store.FirstUserValue(gone), 0);
    EXPECT_EQ(store.PixelPointer(gone, 0), nullptr);
    TPxBitmap untouched = Picture(3, 3, pxpf8Grey, 5);
    store.ReadInto(gone, untouched);
    ExpectSameImage(untouched, Picture(3, 3, pxpf8Grey, 5));
    store.Free(gone);
  }
}

TEST_F(Store, EmptyImagesAreStoredToo) {
  TPxVirtualImageList store("ILIST");
  const TPxImageRecord* empty = store.Add(TPxBitmap());
  const TPxImageRecord* paletteOnly = store.Add(TPxBitmap(0, 0, pxpf8Palette));
  EXPECT_EQ(store.BlockSize(empty), 0u);
  EXPECT_EQ(store.BlockSize(paletteOnly), 768u);
  TPxBitmap back = Picture(2, 2, pxpf24RGB, 1);
  store.ReadInto(empty, back);
  EXPECT_TRUE(back.IsEmpty());
  EXPECT_EQ(store.PixelPointer(empty, 0), nullptr);
}

TEST_F(Store, KeepsItsBlocksInMemoryWhenTheTemporaryFolderIsUnusable) {
  platform::SetTemporaryDirectoryOverride(folder_ + "/missing");
  TPxVirtualImageList store("ILIST");
  EXPECT_FALSE(store.UsesDisk());
  EXPECT_EQ(store.CreationError().rfind("Unable to create " + folder_ + "/missing/ILIST-", 0), 0u)
      << store.CreationError();
  EXPECT_EQ(store.FileSize(), 262144u);

  store.SetCacheLimit(2);
  std::vector<const TPxImageRecord*> records;
  for (int i = 0; i < 20; ++i) records.push_back(store.Add(Picture(64, 48, pxpf24RGB, i, i % 3 == 0)));
  store.Free(records[5]);
  const TPxImageRecord* reused = store.Add(Picture(64, 48, pxpf24RGB, 99));
  for (int i = 0; i < 20; ++i)
    if (i != 5) ExpectStored(store, records[i], Picture(64, 48, pxpf24RGB, i, i % 3 == 0));
  ExpectStored(store, reused, Picture(64, 48, pxpf24RGB, 99));

  TPxVirtualImageList inMemory("ICACHE", false);
  EXPECT_FALSE(inMemory.UsesDisk());
  EXPECT_TRUE(inMemory.CreationError().empty());
}

// Limits the size of files this process may write, as a full disk would.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);  // fail the write instead of killing us
    ::getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limit = previous_;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};

TEST_F(Store, AFullDiskRaisesAndLeavesEveryEarlierEntryIntact) {
  TPxVirtualImageList store("ILIST");
  store.SetCacheLimit(1);
  FileSizeLimit limit(1500000);
  std::vector<TPxBitmap> pictures;
  std::vector<const TPxImageRecord*> records;
  bool full = false;
  for (int i = 0; i < 20 && !full; ++i) {
    TPxBitmap picture = Picture(300, 200, pxpf24RGB, i);  // 180000 bytes
    const uint64_t endBefore = store.EndOfData(), fileBefore = store.FileSize();
    try {
      records.push_back(store.Add(picture));
      pictures.push_back(std::move(picture));
    } catch (const EInOutError&) {
      full = true;
      EXPECT_EQ(store.EndOfData(), endBefore);
      EXPECT_EQ(store.FileSize(), fileBefore);
    }
  }
  ASSERT_TRUE(full) << "the limit was never reached";
  ASSERT_GE(records.size(), 5u);
  EXPECT_EQ(store.RecordCount(), static_cast<int>(records.size()));
  for (size_t i = 0; i < records.size(); ++i) ExpectStored(store, records[i], pictures[i]);

  // Writing back an image that grew fails the same way: the loan and the
  // stored image stay as they were.
  TPxBitmap* lent = store.CheckOut(records[0]);
  *lent = Picture(600, 400, pxpf24RGB, 50);
  EXPECT_THROW(store.CheckIn(lent, true), EInOutError);
  EXPECT_TRUE(store.IsOnLoan(records[0]));
  store.CheckIn(lent, false);
  for (size_t i = 0; i < records.size(); ++i) ExpectStored(store, records[i], pictures[i]);

  // Space freed inside the file is used again.
  store.Free(records[1]);
  const TPxBitmap again = Picture(300, 200, pxpf24RGB, 77);
  ExpectStored(store, store.Add(again), again);
}

// The disk fills up at every point of a write back in turn, so that the write
// stops after some of the image's bytes reached the file: whatever block the
// store chose, the record then still holds its old image, and the other
// records theirs; a write back that went through holds the new image.
TEST_F(Store, AWriteBackThatFailsPartWayLeavesTheStoredImageIntact) {
  struct Change {
    const char* what;
    TPxBitmap bitmap;
  };
  const Change changes[] = {
      {"same shape", Picture(40, 30, pxpf24RGB, 10)},       // 3600 bytes, as before
      {"smaller", Picture(30, 30, pxpf24RGB, 11)},          // 2760: fits where the old one was
      {"gains alpha", Picture(40, 30, pxpf24RGB, 12, true)},  // 4801
  };
  const TPxBitmap old = Picture(40, 30, pxpf24RGB, 1), neighbour = Picture(40, 30, pxpf24RGB, 2);
  for (const Change& change : changes) {
    int failed = 0, succeeded = 0;
    for (rlim_t limit = 64; limit < 3 * 3600 + 4801; limit += 397) {
      SCOPED_TRACE(testing::Message() << change.what << ", disk full at byte " << limit);
      TPxVirtualImageList store("ILIST");
      const TPxImageRecord* record = store.Add(old);  // at 0
      const TPxImageRecord* next = store.Add(neighbour);  // at 3600
      TPxBitmap* lent = store.CheckOut(record);
      *lent = change.bitmap;
      bool threw = false;
      {
        FileSizeLimit full(limit);
        try {
          store.CheckIn(lent, true);
        } catch (const EInOutError&) {
          threw = true;
        }
      }
      if (threw) {
        ++failed;
        EXPECT_TRUE(store.IsOnLoan(record)) << "the borrower keeps the changed bitmap";
        store.CheckIn(lent, false);
        ExpectStored(store, record, old);
      } else {
        ++succeeded;
        ExpectStored(store, record, change.bitmap);
      }
      ExpectStored(store, next, neighbour);
      // With room again the same change goes through.
      if (threw) {
        lent = store.CheckOut(record);
        *lent = change.bitmap;
        store.CheckIn(lent, true);
        ExpectStored(store, record, change.bitmap);
        ExpectStored(store, next, neighbour);
      }
    }
    EXPECT_GT(failed, 0) << change.what;
    EXPECT_GT(succeeded, 0) << change.what;
  }
}

// An image handed over is written by a background thread. Read before that
// write is collected it comes from memory, afterwards from its block, and
// both are the image; freeing it or closing the store meanwhile waits for
// the write.
TEST_F(Store, AnImageHandedOverReadsTheSameFromMemoryAndFromItsBlock) {
  TPxVirtualImageList store("ILIST");
  const TPxBitmap expected = Picture(500, 400, pxpf24RGB, 3, true);
  const TPxImageRecord* record = store.Add(TPxBitmap(expected));
  EXPECT_EQ(store.Width(record), 500);
  EXPECT_EQ(store.HasAlpha(record), true);
  ExpectStored(store, record, expected);
  store.FinishWriting();
  ExpectStored(store, record, expected);
  EXPECT_EQ(std::memcmp(store.PixelPointer(record, 0), expected.Scanline(0), expected.RowLength()), 0);

  // The next image handed over waits for the one before; each lands in its
  // own block.
  const TPxBitmap second = Picture(300, 200, pxpf8Palette, 4);
  const TPxImageRecord* next = store.Add(TPxBitmap(second));
  const TPxImageRecord* third = store.Add(Picture(300, 200, pxpf24RGB, 5));
  store.Free(third);
  ExpectStored(store, next, second);
  ExpectStored(store, record, expected);
  store.Add(Picture(300, 200, pxpf24RGB, 6));
}

// A bitmap over someone else's pixels is written before Add returns, since
// its owner may change or free them right after.
TEST_F(Store, AWrappedBitmapHandedOverIsStoredAtOnce) {
  TPxVirtualImageList store("ILIST");
  const TPxBitmap expected = Picture(256, 100, pxpf24RGB, 8);
  std::vector<uint8_t> pixels(expected.Bits(), expected.Bits() + expected.ByteSize());
  TPxBitmap wrapped = TPxBitmap::Wrap(pixels.data(), 256, 100, pxpf24RGB);
  const TPxImageRecord* record = store.Add(std::move(wrapped));
  std::fill(pixels.begin(), pixels.end(), uint8_t{0});
  ExpectStored(store, record, expected);
}

// When the background write fails (here the file may not grow past its
// first kilobyte, as if the disk failed), the image stays in memory and
// every way of reading it gives it; written back, it reaches the file.
TEST_F(Store, AnImageWhoseBackgroundWriteFailsIsKeptInMemory) {
  TPxVirtualImageList store("ILIST");
  const TPxBitmap expected = Picture(200, 100, pxpf24RGB, 9, true);
  store.Reserve(200, 100, 2, 32);  // the room is there, so Add itself succeeds
  const TPxImageRecord* record;
  {
    FileSizeLimit broken(1024);
    record = store.Add(TPxBitmap(expected));
    store.FinishWriting();
  }
  ExpectStored(store, record, expected);
  EXPECT_EQ(std::memcmp(store.PixelPointer(record, 99), expected.Scanline(99), expected.RowLength()), 0);
  EXPECT_EQ(std::memcmp(store.AlphaPointer(record, 5), expected.AlphaChannelOrNull()->Scanline(5), 200), 0);
  ExpectSameImage(*store.CheckOut(record), expected);
  store.CheckIn(record, true);
  EXPECT_FALSE(store.IsOnLoan(record));
  store.SetCacheLimit(0);  // no mapping of the block survives from before
  EXPECT_EQ(std::memcmp(store.PixelPointer(record, 99), expected.Scanline(99), expected.RowLength()), 0);
  ExpectStored(store, record, expected);
}

// --- sharing with other threads ----------------------------------------------

// A shared image is the block itself, read in place (rows bottom up), and
// reads as ReadInto does, from a store on disk or in memory, in every format.
TEST_F(Store, ASharedImageReadsItsBlockInPlaceInEveryFormat) {
  for (const bool useDisk : {true, false}) {
    TPxVirtualImageList store("ILIST", useDisk);
    for (const TPxPixelFormat format : {pxpf1Bit, pxpf8Grey, pxpf8Palette, pxpf24RGB, pxpf32RGB}) {
      const TPxBitmap picture = Picture(37, 11, format, format);
      TPxBitmap opaque = picture;
      opaque.AlphaChannel();  // fully opaque: as good as none
      for (const TPxImageRecord* record : {store.Add(picture), store.Add(TPxBitmap(picture)), store.Add(opaque)}) {
        const std::shared_ptr<const TPxBitmap> shared = store.ShareImage(record);
        ASSERT_NE(shared, nullptr) << format;
        EXPECT_EQ(shared->Storage(), pxstExternal);
        EXPECT_LT(shared->RowStep(), 0);
        ExpectSameImage(*shared, picture);
      }
    }
  }
}

// Images that are not (only) in their block are not shared: the caller
// copies them with ReadInto.
TEST_F(Store, ImagesNotWhollyInTheirBlockAreNotShared) {
  TPxVirtualImageList store("ILIST");
  EXPECT_EQ(store.ShareImage(nullptr), nullptr);
  EXPECT_EQ(store.ShareImage(store.Add(TPxBitmap())), nullptr) << "empty";
  EXPECT_EQ(store.ShareImage(store.Add(Picture(20, 10, pxpf24RGB, 1, true))), nullptr) << "alpha, not opaque";
  store.Reserve(200, 100, 2, 32);
  const TPxImageRecord* unwritten;
  {
    FileSizeLimit broken(1024);
    unwritten = store.Add(Picture(200, 100, pxpf24RGB, 2));
    store.FinishWriting();
  }
  EXPECT_EQ(store.ShareImage(unwritten), nullptr) << "kept in memory";
  const TPxImageRecord* freed = store.Add(Picture(20, 10, pxpf24RGB, 3));
  store.Free(freed);
  EXPECT_EQ(store.ShareImage(freed), nullptr);
}

// A record changed or freed while its image is shared leaves its block
// pinned: no new image takes it until the shared image is let go, on
// whatever thread.
TEST_F(Store, ASharedImageKeepsItsBlockUntilLetGo) {
  TPxVirtualImageList store("ILIST");
  const TPxBitmap first = Picture(100, 100, pxpf24RGB, 1), second = Picture(100, 100, pxpf24RGB, 2);
  const TPxImageRecord* a = store.Add(first);   // 0
  const TPxImageRecord* b = store.Add(second);  // 30000
  std::shared_ptr<const TPxBitmap> sharedA = store.ShareImage(a);
  std::shared_ptr<const TPxBitmap> sharedB = store.ShareImage(b);
  store.ShareImage(b);  // shared and let go at once: pins nothing

  store.CheckOut(a)->Fill(clRed);
  store.CheckIn(a, true);  // to 60000
  store.Free(b);
  EXPECT_EQ(store.PinnedFreeBlocks(), (std::vector<TPxFreeBlock>{{0, 30000}, {30000, 30000}}));
  EXPECT_TRUE(store.FreeBlocks().empty());
  const TPxImageRecord* c = store.Add(Picture(100, 100, pxpf24RGB, 3));
  EXPECT_EQ(store.BlockPosition(c), 90000u);
  ExpectSameImage(*sharedA, first);
  ExpectSameImage(*sharedB, second);

  std::thread([&] { sharedA.reset(); }).join();
  const TPxImageRecord* d = store.Add(Picture(100, 100, pxpf24RGB, 4));
  EXPECT_EQ(store.BlockPosition(d), 0u);
  EXPECT_EQ(store.PinnedFreeBlocks(), (std::vector<TPxFreeBlock>{{30000, 30000}}));
  ExpectSameImage(*sharedB, second);
}

// Emptied while an image is shared, the store keeps that block in its file;
// the file is cut back when it empties without one. A shared image outlives
// its store.
TEST_F(Store, AStoreEmptiedWhileAnImageIsSharedKeepsTheBlockInItsFile) {
  const TPxBitmap picture = Picture(1000, 1000, pxpf24RGB, 1);
  std::shared_ptr<const TPxBitmap> outliving;
  {
    TPxVirtualImageList store("ILIST");
    const TPxImageRecord* record = store.Add(picture);
    std::shared_ptr<const TPxBitmap> shared = store.ShareImage(record);
    store.Free(record);
    EXPECT_EQ(store.EndOfData(), 3000000u);
    const TPxImageRecord* small = store.Add(Picture(20, 10, pxpf8Grey, 2));
    EXPECT_EQ(store.BlockPosition(small), 3000000u);
    ExpectSameImage(*shared, picture);
    shared.reset();
    store.Free(small);
    EXPECT_EQ(store.EndOfData(), 0u);
    EXPECT_TRUE(store.FreeBlocks().empty());
    EXPECT_TRUE(store.PinnedFreeBlocks().empty());
    outliving = store.ShareImage(store.Add(picture));
  }
  ExpectSameImage(*outliving, picture);
}

std::vector<char> FileBytes(const std::string& name) {
  std::ifstream file(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Pages shared with a save on two threads are saved byte for byte as they
// were when the save began, as writing them one after the other does, while
// the store goes on changing, freeing and adding images.
TEST_F(Store, PagesSharedWithABackgroundSaveAreSavedAsTheyWereWhenItBegan) {
  std::vector<TPxBitmap> pictures;
  for (int i = 0; i < 4; ++i) pictures.push_back(Picture(120 + 8 * i, 90, pxpf24RGB, i));
  for (const std::string extension : {".png", ".jpg", ".webp", ".bmp", ".tif"}) {
    std::vector<std::string> sequential, background;
    for (int i = 0; i < 4; ++i) {
      sequential.push_back(folder_ + "/one_" + std::to_string(i) + extension);
      background.push_back(folder_ + "/many_" + std::to_string(i) + extension);
      ASSERT_TRUE(WriteImageFile(pictures[i], TIOParamsVals{}, sequential[i]));
    }
    TPxVirtualImageList store("ILIST");
    std::vector<const TPxImageRecord*> records;
    std::vector<TSavedPage> pages;
    for (const TPxBitmap& picture : pictures) {
      records.push_back(store.Add(TPxBitmap(picture)));
      pages.push_back({store.ShareImage(records.back()), TIOParamsVals{}});
    }
    // Changed before the save starts, and while it runs.
    auto save = TPageSave::Images(std::move(pages), background, 2);
    store.CheckOut(records[0])->Fill(clRed);
    store.CheckIn(records[0], true);
    store.Free(records[1]);
    store.Free(records[3]);
    for (int i = 0; i < 3; ++i) store.Add(Picture(120, 90, pxpf24RGB, 10 + i));
    save->Start();
    store.Free(records[2]);
    store.Add(Picture(136, 90, pxpf24RGB, 20));
    save->Wait();
    EXPECT_TRUE(save->Complete()) << extension;
    for (int i = 0; i < 4; ++i) {
      const std::vector<char> expected = FileBytes(sequential[i]);
      EXPECT_GT(expected.size(), 100u);
      EXPECT_EQ(FileBytes(background[i]), expected) << background[i];
      ::unlink(sequential[i].c_str());
      ::unlink(background[i].c_str());
    }
  }
}

// --- pictures kept as the bytes they decode from ------------------------------

// A codec for the tests: five bytes name a picture of Picture(): its seed,
// width and height. It counts its decodings and fails when told to.
// Counted atomically: pictures may be decoded side by side.
std::atomic<int> decodings = 0;
bool decodingFails = false;

std::vector<uint8_t> Encode(int seed, int width, int height) {
  return {static_cast<uint8_t>(seed), static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8),
          static_cast<uint8_t>(height), static_cast<uint8_t>(height >> 8)};
}

bool DecodeTestBytes(std::span<const uint8_t> bytes, TPxBitmap& bitmap) {
  ++decodings;
  if (decodingFails || bytes.size() != 5) return false;
  bitmap = Picture(bytes[1] | bytes[2] << 8, bytes[3] | bytes[4] << 8, pxpf24RGB, bytes[0]);
  return true;
}

class EncodedStore : public Store {
 protected:
  void SetUp() override {
    Store::SetUp();
    decodings = 0;
    decodingFails = false;
    store = std::make_unique<TPxVirtualImageList>("ILIST");
  }
  void TearDown() override {
    store.reset();
    Store::TearDown();
  }
  // Stores the picture of `seed` as its bytes.
  const TPxImageRecord* AddEncoded(int seed, int width = 300, int height = 200) {
    return store->Add(Picture(width, height, pxpf24RGB, seed), {Encode(seed, width, height), DecodeTestBytes});
  }
  std::unique_ptr<TPxVirtualImageList> store;
};

// The block holds the bytes, not the pixels; the picture handed over is
// read as it is, without decoding, by every way of reading.
TEST_F(EncodedStore, ThePictureIsKeptAsItsBytesAndReadWithoutDecodingWhileHeld) {
  const TPxImageRecord* record = AddEncoded(3);
  const TPxBitmap expected = Picture(300, 200, pxpf24RGB, 3);
  EXPECT_TRUE(store->IsEncoded(record));
  EXPECT_TRUE(store->IsDecoded(record));
  EXPECT_EQ(store->BlockSize(record), 5u);
  EXPECT_EQ(store->EndOfData(), 5u);
  EXPECT_EQ(store->Width(record), 300);
  EXPECT_EQ(store->PixelFormat(record), pxpf24RGB);
  ExpectStored(*store, record, expected);
  EXPECT_EQ(std::memcmp(store->PixelPointer(record, 7), expected.Scanline(7), expected.RowLength()), 0);
  ExpectSameImage(*store->CheckOut(record), expected);
  store->CheckIn(record, false);
  ASSERT_NE(store->StoredImageInMemory(record), nullptr);
  ExpectSameImage(*store->StoredImageInMemory(record), expected);
  EXPECT_EQ(decodings, 0);
  EXPECT_TRUE(store->IsEncoded(record));

  // Pixels in a block are read, not shown in place.
  const TPxBitmap copied = Picture(30, 20, pxpf24RGB, 4);
  const TPxImageRecord* inBlock = store->Add(copied);
  EXPECT_EQ(store->StoredImageInMemory(inBlock), nullptr);

  // A picture too large to be held beside others is stored as pixels.
  TPxBitmap huge(11000, 4100, pxpf24RGB);
  ASSERT_GT(TPxVirtualImageList::RequiredBlockSize(huge), TPxVirtualImageList::kLargestDecodedImage);
  const TPxImageRecord* large = store->Add(std::move(huge), {Encode(6, 11000, 4100), DecodeTestBytes});
  EXPECT_FALSE(store->IsEncoded(large));
  EXPECT_EQ(store->Width(large), 11000);
}

// Only the decoded pixels of the last pictures used are held; the others
// decode their bytes again when read, once, and come back the same.
TEST_F(EncodedStore, OnlyTheLastPicturesUsedStayDecodedAndTheOthersDecodeAgain) {
  std::vector<const TPxImageRecord*> records;
  for (int seed = 1; seed <= 4; ++seed) records.push_back(AddEncoded(seed));
  ASSERT_EQ(TPxVirtualImageList::DecodedLimit(), 2);
  EXPECT_EQ(store->DecodedCount(), 2);
  EXPECT_FALSE(store->IsDecoded(records[0]));
  EXPECT_FALSE(store->IsDecoded(records[1]));
  EXPECT_TRUE(store->IsDecoded(records[3]));

  ExpectStored(*store, records[0], Picture(300, 200, pxpf24RGB, 1));
  EXPECT_EQ(decodings, 1);
  EXPECT_TRUE(store->IsDecoded(records[0]));
  EXPECT_FALSE(store->IsDecoded(records[2]));  // the least recently used let go
  for (int row : {0, 100, 199}) store->PixelPointer(records[0], row);
  store->PixelPointer(records[3], 5);
  EXPECT_EQ(decodings, 1);
  EXPECT_EQ(std::memcmp(store->PixelPointer(records[1], 9), Picture(300, 200, pxpf24RGB, 2).Scanline(9), 900), 0);
  EXPECT_EQ(decodings, 2);
  EXPECT_EQ(store->DecodedCount(), 2);

  // Unmapping lets go of the pixels too, and freeing a record its block.
  store->SetCacheLimit(0);
  EXPECT_EQ(store->DecodedCount(), 1);
  store->Free(records[1]);
  EXPECT_EQ(store->DecodedCount(), 0);
  EXPECT_EQ(store->FreeBlocks(), (std::vector<TPxFreeBlock>{{5, 5}}));
}

// Taking a picture hands its decoded pixels over, or decodes them when
// they were let go, and frees the record.
TEST_F(EncodedStore, TakingAPictureHandsItsPixelsOverAndFreesTheRecord) {
  const TPxImageRecord* first = AddEncoded(1);
  for (int seed = 2; seed <= 3; ++seed) AddEncoded(seed);
  const TPxImageRecord* last = AddEncoded(4);
  TPxBitmap taken;
  store->Take(last, taken);
  ExpectSameImage(taken, Picture(300, 200, pxpf24RGB, 4));
  EXPECT_EQ(decodings, 0);
  store->Take(first, taken);
  ExpectSameImage(taken, Picture(300, 200, pxpf24RGB, 1));
  EXPECT_EQ(decodings, 1);
  EXPECT_EQ(store->RecordCount(), 2);
  EXPECT_EQ(store->DecodedCount(), 1);
}

// Changed pixels written back go to a block of pixels like any other; the
// bytes' block is released and nothing decodes them any more.
TEST_F(EncodedStore, ChangesWrittenBackMakeItAnOrdinaryRecord) {
  const TPxImageRecord* record = AddEncoded(5);
  TPxBitmap* lent = store->CheckOut(record);
  lent->Scanline(10)[20] ^= 0xFF;
  const TPxBitmap changed = *lent;
  store->CheckIn(record, true);
  EXPECT_FALSE(store->IsEncoded(record));
  EXPECT_EQ(store->BlockSize(record), TPxVirtualImageList::RequiredBlockSize(changed));
  EXPECT_EQ(store->FreeBlocks(), (std::vector<TPxFreeBlock>{{0, 5}}));
  for (int seed = 6; seed <= 8; ++seed) AddEncoded(seed);
  ExpectStored(*store, record, changed);
  EXPECT_EQ(decodings, 0);
}

// Bytes that no longer decode, or decode to another picture, fail the read
// with an error and leave the record as it was, to be read again later.
TEST_F(EncodedStore, ADecodingThatFailsRaisesAndLeavesTheRecord) {
  const TPxImageRecord* record = AddEncoded(1);
  const TPxImageRecord* otherShape =
      store->Add(Picture(300, 200, pxpf24RGB, 2), {Encode(2, 300, 201), DecodeTestBytes});
  AddEncoded(3);
  AddEncoded(4);
  decodingFails = true;
  TPxBitmap back;
  EXPECT_THROW(store->ReadInto(record, back), EInOutError);
  EXPECT_THROW(store->PixelPointer(record, 0), EInOutError);
  decodingFails = false;
  EXPECT_THROW(store->CheckOut(otherShape), EInOutError);
  EXPECT_FALSE(store->IsOnLoan(otherShape));
  EXPECT_TRUE(store->IsEncoded(record));
  ExpectStored(*store, record, Picture(300, 200, pxpf24RGB, 1));
}

// Pictures not held are decoded side by side, each as ReadInto gives it,
// and are not held afterwards; one held, unknown, stored as pixels or not
// decoding to its stored shape gives an empty bitmap.
TEST_F(EncodedStore, PicturesNotHeldDecodeSideBySideWithoutBeingHeld) {
  const TPxImageRecord* otherShape =
      store->Add(Picture(300, 200, pxpf24RGB, 3), {Encode(3, 300, 201), DecodeTestBytes});
  const TPxImageRecord* first = AddEncoded(1);
  const TPxImageRecord* second = AddEncoded(2, 120, 80);
  const TPxImageRecord* held = AddEncoded(4);
  AddEncoded(5);
  const TPxImageRecord* pixels = store->Add(Picture(30, 20, pxpf24RGB, 6));
  ASSERT_FALSE(store->IsDecoded(first));
  ASSERT_TRUE(store->IsDecoded(held));

  const std::vector<const TPxImageRecord*> asked{first, held, otherShape, nullptr, pixels, second};
  const std::vector<TPxBitmap> pictures = store->DecodeSideBySide(asked);
  ASSERT_EQ(pictures.size(), asked.size());
  ExpectSameImage(pictures[0], Picture(300, 200, pxpf24RGB, 1));
  for (size_t i : {1, 2, 3, 4}) EXPECT_TRUE(pictures[i].IsEmpty()) << i;
  ExpectSameImage(pictures[5], Picture(120, 80, pxpf24RGB, 2));
  EXPECT_EQ(decodings.load(), 3);
  EXPECT_FALSE(store->IsDecoded(first));
  EXPECT_FALSE(store->IsDecoded(second));
  EXPECT_TRUE(store->IsDecoded(held));
}

// Its block holds no pixels to share: the image is copied instead.
TEST_F(EncodedStore, IsNotShared) { EXPECT_EQ(store->ShareImage(AddEncoded(4)), nullptr); }

}  // namespace
}  // namespace quill
