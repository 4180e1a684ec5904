/*
 * Checks TPxBitmap's layout and storage. The rules covered are rows padded to four bytes with the
 * top row first, Fill in each format, the alpha channel as an 8-bit grey bitmap of the same size,
 * copies that own their pixels, and the wrapping of bottom-up memory. It then checks DrawTo
 * blending with its weight, rounding and clipping. Last comes the memory budget: pixels over it
 * live in a temporary file removed from its folder at once, and an allocation that fits neither
 * memory nor disk raises a descriptive error. Bad sizes and formats are refused.
 */
#include "common/pxbitmap.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "system/errors.h"
#include "system/sysfacts.h"
#include "system/tempfile.h"

namespace quill {
namespace {

TEST(PxBitmap, RowsArePaddedToFourBytes) {
  struct Case {
    TPxPixelFormat format;
    int width;
    size_t stride;
  };
  // The row length is the row's bits rounded up to 32-bit words. For example 33 one-bit pixels
  // take two words (8 bytes), and 827 × 3 = 2481 bytes becomes 2484.
  const Case cases[] = {
      {pxpf1Bit, 1, 4},      {pxpf1Bit, 33, 8},     {pxpf1Bit, 31, 4},
      {pxpf8Palette, 1, 4},  {pxpf8Palette, 5, 8},  {pxpf8Palette, 10, 12},
      {pxpf24RGB, 1, 4},     {pxpf24RGB, 3, 12},    {pxpf24RGB, 5, 16},    {pxpf24RGB, 827, 2484},
      {pxpf32RGB, 3, 12},    {pxpf32RGB, 7, 28},
  };
  for (const Case& c : cases) {
    TPxBitmap bitmap(c.width, 3, c.format);
    EXPECT_EQ(bitmap.RowLength(), c.stride) << "format " << int(c.format) << " width " << c.width;
    // Two rows further down lie exactly two row lengths higher in memory, so rows are stored top
    // first.
    EXPECT_EQ(bitmap.Scanline(2) - bitmap.Scanline(0), static_cast<ptrdiff_t>(2 * c.stride));
  }
}

TEST(PxBitmap, NewPixelsAreZeroAndRowZeroIsTheTop) {
  TPxBitmap bitmap(5, 4, pxpf24RGB);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(bitmap.PixelRGB(x, y), (TRGB{0, 0, 0}));
  // TRGB is listed blue first, so red 200 comes last in the expected value.
  bitmap.Scanline(0)[2] = 200;  // red of the top-left pixel
  EXPECT_EQ(bitmap.PixelRGB(0, 0), (TRGB{0, 0, 200}));
}

TEST(PxBitmap, FillWritesTheColourInEveryFormat) {
  const TColor orange = RGBColor(255, 128, 0);
  for (TPxPixelFormat f : {pxpf24RGB, pxpf32RGB, pxpf48RGB}) {
    TPxBitmap bitmap(3, 2, f);
    bitmap.Fill(orange);
    // Orange (255,128,0) reads back as {0,128,255} in the same blue-first order for 24, 32 and 48
    // bits.
    EXPECT_EQ(bitmap.PixelRGB(2, 1), (TRGB{0, 128, 255})) << int(f);
  }
  TPxBitmap grey(3, 2, pxpf8Grey);
  grey.Fill(clWhite);
  EXPECT_EQ(grey.Scanline(1)[2], 255);
  // Nine 1-bit pixels span two bytes, so pixel 8 tests the second byte.
  TPxBitmap bilevel(9, 2, pxpf1Bit);
  bilevel.Fill(clWhite);
  EXPECT_EQ(bilevel.PixelRGB(8, 1), (TRGB{255, 255, 255}));
}

TEST(PxBitmap, AlphaChannelIsAnOpaqueGreyBitmapOfTheSameSize) {
  TPxBitmap bitmap(7, 3, pxpf24RGB);
  EXPECT_FALSE(bitmap.HasAlphaChannel());
  // The first call creates the channel, opaque (255) and marked Full.
  TPxBitmap& alpha = bitmap.AlphaChannel();
  EXPECT_EQ(alpha.Width(), 7);
  EXPECT_EQ(alpha.Height(), 3);
  EXPECT_EQ(alpha.PixelFormat(), pxpf8Grey);
  EXPECT_TRUE(alpha.Full());
  EXPECT_EQ(alpha.Scanline(2)[6], 255);
  alpha.Scanline(1)[1] = 10;
  // Writing a pixel does not update Full; SyncFull rescans the pixels.
  alpha.SyncFull();
  EXPECT_FALSE(alpha.Full());
  // Resizing keeps the channel, opaque again.
  bitmap.Allocate(4, 4, pxpf24RGB);
  ASSERT_TRUE(bitmap.HasAlphaChannel());
  EXPECT_EQ(bitmap.AlphaChannel().Width(), 4);
  EXPECT_TRUE(bitmap.AlphaChannel().Full());
  bitmap.RemoveAlphaChannel();
  EXPECT_FALSE(bitmap.HasAlphaChannel());
}

TEST(PxBitmap, AGivenAlphaChannelIsTakenOverWhenItFits) {
  TPxBitmap bitmap(5, 2, pxpf24RGB);
  TPxBitmap alpha(5, 2, pxpf8Grey);
  alpha.Scanline(1)[4] = 99;
  alpha.SetFull(false);
  // The buffer address is kept to show that the move took over the pixels.
  const uint8_t* pixels = alpha.Bits();
  bitmap.SetAlphaChannel(std::move(alpha));
  ASSERT_TRUE(bitmap.HasAlphaChannel());
  EXPECT_EQ(bitmap.AlphaChannelOrNull()->Bits(), pixels);  // not copied
  EXPECT_EQ(bitmap.AlphaChannelOrNull()->Scanline(1)[4], 99);
  EXPECT_FALSE(bitmap.AlphaChannelOrNull()->Full());
  // Another size or format is refused, and the channel stays as it was.
  for (TPxBitmap wrong : {TPxBitmap(2, 5, pxpf8Grey), TPxBitmap(5, 2, pxpf24RGB)}) {
    EXPECT_THROW(bitmap.SetAlphaChannel(std::move(wrong)), EQuillError);
    EXPECT_EQ(bitmap.AlphaChannelOrNull()->Bits(), pixels);
  }
}

TEST(PxBitmap, AllocatingForOverwriteClearsTheRowsPadding) {
  // Memory just freed comes back from the heap as it was left: all ones.
  for (int round = 0; round < 3; ++round) {
    {
      TPxBitmap dirty(5, 9, pxpf24RGB);
      std::memset(dirty.Bits(), 0xFF, dirty.ByteSize());
    }
    TPxBitmap bitmap;
    // Five 24-bit pixels fill 15 bytes of a 16-byte row, so byte 15 of each row is padding that
    // must read 0.
    bitmap.AllocateForOverwrite(5, 9, pxpf24RGB);
    ASSERT_EQ(bitmap.RowLength(), 16u);
    for (int y = 0; y < 9; ++y) EXPECT_EQ(bitmap.Scanline(y)[15], 0) << y;
  }
}

TEST(PxBitmap, CopiesShareNothing) {
  TPxBitmap source(4, 4, pxpf24RGB);
  source.Fill(clRed);
  source.AlphaChannel().Scanline(0)[0] = 7;
  TPxBitmap copy(source);
  copy.Fill(clBlue);
  // Changing the copy's pixels and alpha must leave both of the source's untouched.
  copy.AlphaChannel().Scanline(0)[0] = 9;
  EXPECT_EQ(source.PixelRGB(0, 0), ToRGB(clRed));
  EXPECT_EQ(source.AlphaChannel().Scanline(0)[0], 7);
}

TEST(PxBitmap, RowsWrappedBottomUpReadTopFirstAndCopyTopFirst) {
  // Three rows of 2 × 24-bit pixels, 8 bytes each with padding, stored
  // bottom row first: row 2, row 1, row 0.
  std::vector<uint8_t> rows(24);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i);
  // 2 pixels × 3 bytes = 6 bytes, padded to 8. Row 0 is the last block at offset 16, and each row
  // down steps back 8 bytes.
  const TPxBitmap wrapped = TPxBitmap::WrapBottomUp(rows.data(), 2, 3, pxpf24RGB);
  EXPECT_EQ(wrapped.Storage(), pxstExternal);
  EXPECT_EQ(wrapped.RowStep(), -8);
  EXPECT_EQ(wrapped.Scanline(0), rows.data() + 16);
  EXPECT_EQ(wrapped.Scanline(2), rows.data());
  EXPECT_EQ(wrapped.PixelRGB(0, 0), (TRGB{16, 17, 18}));

  const TPxBitmap copy(wrapped);
  // A copy gets its own memory in top-down order, so copy row y equals the wrapped bytes at 8 × (2
  // − y).
  EXPECT_EQ(copy.RowStep(), 8);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(std::memcmp(copy.Scanline(y), rows.data() + 8 * (2 - y), 8), 0) << y;
}

// --- blending ---------------------------------------------------------------

TEST(PxBitmapBlend, FullyCoveredWhiteOverBlackGives254) {
  TPxBitmap white(2, 2, pxpf24RGB);
  white.Fill(clWhite);
  white.AlphaChannel();  // opaque alpha: w = 255, not a plain copy
  TPxBitmap black(2, 2, pxpf24RGB);
  // With w = 255: 0 + floor(255 × 255 / 256) = floor(254.004) = 254.
  white.DrawTo(black, 0, 0, 255);
  EXPECT_EQ(black.PixelRGB(1, 1), (TRGB{254, 254, 254}));
}

TEST(PxBitmapBlend, OpaqueSourceWithoutAlphaIsCopied) {
  TPxBitmap white(2, 2, pxpf24RGB);
  white.Fill(clWhite);
  TPxBitmap black(2, 2, pxpf24RGB);
  // Without an alpha channel at full opacity the pixels are copied, so white stays 255.
  white.DrawTo(black, 0, 0, 255);
  EXPECT_EQ(black.PixelRGB(1, 1), (TRGB{255, 255, 255}));
}

TEST(PxBitmapBlend, WeightIsTheSmallerOfOpacityAndAlpha) {
  // d + floor(w (s − d) / 256), also when s < d (floor, not truncation).
  struct Case {
    int opacity, alpha;
    uint8_t s, d, expected;
  };
  const Case cases[] = {
      {128, 255, 200, 100, 150},  // w = 128: 100 + floor(128·100/256)
      {255, 64, 200, 100, 125},   // w = 64
      {255, 0, 200, 100, 100},    // transparent pixel leaves the destination
      {128, 255, 0, 255, 127},    // 255 + floor(128·(−255)/256) = 255 − 128
      {1, 255, 0, 255, 254},      // floor(−255/256) = −1
      {0, 255, 0, 255, 255},      // opacity 0 draws nothing
  };
  for (const Case& c : cases) {
    TPxBitmap source(1, 1, pxpf24RGB);
    source.Fill(RGBColor(c.s, c.s, c.s));
    source.AlphaChannel().Scanline(0)[0] = static_cast<uint8_t>(c.alpha);
    TPxBitmap dest(1, 1, pxpf24RGB);
    dest.Fill(RGBColor(c.d, c.d, c.d));
    source.DrawTo(dest, 0, 0, c.opacity);
    // Source and destination are grey, so checking the green value is enough.
    EXPECT_EQ(dest.PixelRGB(0, 0).g, c.expected) << "opacity " << c.opacity << " alpha " << c.alpha;
  }
}

TEST(PxBitmapBlend, IsClippedToTheDestination) {
  TPxBitmap source(3, 3, pxpf24RGB);
  source.Fill(clWhite);
  TPxBitmap dest(4, 4, pxpf24RGB);
  // Placed at (2, −1), the 3 × 3 source covers columns 2–3 and rows 0–1 of the destination. Column
  // 1 and row 2 stay black.
  source.DrawTo(dest, 2, -1);
  EXPECT_EQ(dest.PixelRGB(1, 0), (TRGB{0, 0, 0}));
  EXPECT_EQ(dest.PixelRGB(2, 0), (TRGB{255, 255, 255}));
  EXPECT_EQ(dest.PixelRGB(3, 1), (TRGB{255, 255, 255}));
  EXPECT_EQ(dest.PixelRGB(3, 2), (TRGB{0, 0, 0}));
  source.DrawTo(dest, -10, 10);  // entirely outside: nothing, no fault
}

TEST(PxBitmapBlend, OnlyOntoColourBitmaps) {
  TPxBitmap source(1, 1, pxpf24RGB);
  TPxBitmap grey(1, 1, pxpf8Grey);
  // Drawing onto an 8-bit grey bitmap throws EQuillError.
  EXPECT_THROW(source.DrawTo(grey, 0, 0), EQuillError);
}

// --- memory budget ----------------------------------------------------------

TEST(PxBitmapBudget, DefaultIsTotalMemoryOverOnePointThree) {
  struct Case {
    std::optional<uint64_t> total;
    uint64_t budget;
  };
  const Case cases[] = {
      {13, 10},                                 // exactly 13 / 1.3
      {1'300'000'000, 1'000'000'000},
      {13'000'000'000, 10'000'000'000},
      {1000, 769},                              // 769.23… truncated
      {8ull << 30, 6'607'641'993},              // 8 GiB: 6 607 641 993.8…
      {0, 0},
      {std::nullopt, 32ull * 1024 * 1024},      // the total cannot be read
  };
  for (const Case& c : cases) {
    // The trace names the total, or "unknown", for each case that fails.
    SCOPED_TRACE(c.total ? std::to_string(*c.total) : std::string("unknown"));
    EXPECT_EQ(TPxBitmap::MemoryBudgetFor(c.total), c.budget);
  }
  // The default follows the rule for this machine, and new bitmaps take it.
  EXPECT_EQ(TPxBitmap::DefaultMemoryBudget(), TPxBitmap::MemoryBudgetFor(platform::TotalPhysicalMemory()));
  TPxBitmap bitmap;
  EXPECT_EQ(bitmap.MemoryBudget(), TPxBitmap::DefaultMemoryBudget());
}

TEST(PxBitmapBudget, PixelsOverTheBudgetLiveInATemporaryFileAndReadBackIdentical) {
  TPxBitmap bitmap;
  bitmap.SetMemoryBudget(1000);
  // 101 × 3 = 303 bytes is padded to 304, and 37 rows make 11248 bytes, well over the budget of
  // 1000.
  bitmap.Allocate(101, 37, pxpf24RGB);  // 37 × 304 bytes
  EXPECT_EQ(bitmap.Storage(), pxstTemporaryFile);
  for (int y = 0; y < bitmap.Height(); ++y)
    for (size_t i = 0; i < bitmap.RowLength(); ++i) bitmap.Scanline(y)[i] = static_cast<uint8_t>(y * 31 + i);
  TPxBitmap copy(bitmap);
  EXPECT_EQ(copy.Storage(), pxstTemporaryFile) << "a copy keeps the source's budget";
  copy.SetMemoryBudget(TPxBitmap::DefaultMemoryBudget());
  TPxBitmap inMemory;
  // Assign copies the pixels but keeps the target's default budget, so they land in memory.
  // Comparing them through Bits reads the file-backed pixels directly.
  inMemory.Assign(bitmap);
  EXPECT_EQ(inMemory.Storage(), pxstMemory);
  EXPECT_EQ(std::memcmp(inMemory.Bits(), bitmap.Bits(), bitmap.ByteSize()), 0);
  // The alpha channel follows the budget of its bitmap.
  EXPECT_EQ(bitmap.AlphaChannel().Storage(), pxstTemporaryFile);
}

TEST(PxBitmapBudget, TheTemporaryFileIsUnlinkedAtOnce) {
  // The folder name carries the process id, and mkdir fails if the folder already exists, so the
  // folder starts empty.
  const std::string folder = testing::TempDir() + "/quill-img-" + std::to_string(::getpid());
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  platform::SetTemporaryDirectoryOverride(folder);
  {
    TPxBitmap bitmap;
    // A budget of 0 sends any non-empty allocation to a file.
    bitmap.SetMemoryBudget(0);
    bitmap.Allocate(64, 64, pxpf24RGB);
    EXPECT_EQ(bitmap.Storage(), pxstTemporaryFile);
    // rmdir succeeds only on an empty folder, so the file has left the folder while the bitmap
    // still uses its pixels.
    EXPECT_EQ(::rmdir(folder.c_str()), 0) << "the folder holds no file";
  }
  // Clearing the override restores the normal temporary folder for later tests.
  platform::SetTemporaryDirectoryOverride("");
}

TEST(PxBitmapBudget, NeitherMemoryNorDiskRaisesAClearError) {
  // The folder does not exist and the budget is 0, so neither disk nor memory can take the pixels.
  platform::SetTemporaryDirectoryOverride("/nonexistent/quillmere");
  TPxBitmap bitmap;
  bitmap.SetMemoryBudget(0);
  try {
    bitmap.Allocate(300, 200, pxpf24RGB);
    FAIL() << "no error";
  } catch (const EOutOfResources& error) {
    EXPECT_STREQ(error.what(), "Not enough memory or temporary disk space for a bitmap of 300 x 200 pixels of 24 bits");
  }
  platform::SetTemporaryDirectoryOverride("");
  // The failed Allocate must leave the bitmap empty.
  EXPECT_TRUE(bitmap.IsEmpty()) << "a failed allocation leaves the bitmap as it was";
}

TEST(PxBitmap, RejectsNegativeAndAbsurdSizes) {
  TPxBitmap bitmap;
  EXPECT_THROW(bitmap.Allocate(-1, 5, pxpf24RGB), EQuillError);
  // A height of 2^24 rows counts as absurd even at width 5.
  EXPECT_THROW(bitmap.Allocate(5, 1 << 24, pxpf24RGB), EQuillError);
  EXPECT_THROW(bitmap.Allocate(5, 5, pxpfNone), EQuillError);
  // A 0 × 0 size is accepted and gives an empty bitmap.
  bitmap.Allocate(0, 0, pxpf24RGB);
  EXPECT_TRUE(bitmap.IsEmpty());
}

}  // namespace
}  // namespace quill
