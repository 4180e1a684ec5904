#include "imageformats/hdphoto.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "output/pximagewriter.h"
#include "imageformats/registry.h"
#include "imageformats/imageio.h"
#include "scratchfolder.h"
#include "system/childprocess.h"

namespace quill {
namespace {

using Bytes = std::vector<uint8_t>;

// A 24-bit page of smooth gradients with a hard-edged box.
TPxBitmap Gradient(int width, int height) {
  TPxBitmap page(width, height, pxpf24RGB);
  for (int y = 0; y < height; ++y) {
    uint8_t* row = page.Scanline(y);
    for (int x = 0; x < width; ++x) {
      const bool box = x > width / 4 && x < width / 2 && y > height / 4 && y < height / 2;
      row[3 * x] = box ? 40 : static_cast<uint8_t>(255 * x / (width - 1));
      row[3 * x + 1] = box ? 200 : static_cast<uint8_t>(255 * y / (height - 1));
      row[3 * x + 2] = box ? 90 : static_cast<uint8_t>((x + y) * 255 / (width + height - 2));
    }
  }
  return page;
}

class HdPhoto : public TScratchFolderTest {
 protected:
  HdPhoto() : TScratchFolderTest("quill-hdphoto-") {}
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  Bytes ReadAll(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  void WriteAll(const std::string& name, const Bytes& bytes) const {
    std::ofstream(Path(name), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<std::streamsize>(bytes.size()));
  }
};

TEST_F(HdPhoto, WrittenAndReadBackWithinItsLoss) {
  const TPxBitmap page = Gradient(67, 45);  // not a whole number of 16-pixel blocks
  for (const char* name : {"page.wdp", "page.hdp"}) {
    TIOParamsVals params;
    params.DpiX = params.DpiY = 150;
    ASSERT_TRUE(WriteImageFile(page, params, Path(name))) << name;
    EXPECT_EQ(FindFileFormat(Path(name)), ioHDP) << name;

    TPxImageIO io;
    ASSERT_TRUE(io.LoadFromFile(Path(name))) << name;
    const TPxBitmap& read = io.Bitmap();
    EXPECT_EQ(io.Params().FileType, ioHDP);
    EXPECT_EQ(io.Params().DpiX, 150);
    EXPECT_EQ(io.Params().DpiY, 150);
    ASSERT_EQ(read.PixelFormat(), pxpf24RGB);
    ASSERT_EQ(read.Width(), 67);
    ASSERT_EQ(read.Height(), 45);
    double sum = 0;
    int largest = 0;
    for (int y = 0; y < 45; ++y)
      for (int x = 0; x < 67 * 3; ++x) {
        const int d = std::abs(int(read.Scanline(y)[x]) - int(page.Scanline(y)[x]));
        sum += d;
        largest = std::max(largest, d);
      }
    EXPECT_LT(sum / (67 * 45 * 3), 2.0) << name;
    EXPECT_LE(largest, 24) << name;
    // The box keeps its colour (blue, green, red as stored).
    EXPECT_NEAR(read.Scanline(15)[3 * 25], 40, 4);
    EXPECT_NEAR(read.Scanline(15)[3 * 25 + 1], 200, 4);
    EXPECT_NEAR(read.Scanline(15)[3 * 25 + 2], 90, 4);
  }
}

TEST_F(HdPhoto, DamagedFilesFailWithoutHarm) {
  ASSERT_TRUE(WriteImageFile(Gradient(64, 48), TIOParamsVals{}, Path("good.wdp")));
  const Bytes good = ReadAll("good.wdp");
  ASSERT_GT(good.size(), 200u);
  // Cut files and scrambled coded data: each fails (the palette then shows
  // its placeholder) or, for scrambled data the library accepts, gives a
  // picture of the right size; the program goes on either way.
  Bytes scrambled = good;
  for (size_t i = scrambled.size() / 3; i < scrambled.size(); i += 7) scrambled[i] ^= 0x5A;
  struct Case {
    const char* name;
    Bytes bytes;
    bool mayDecode;
  };
  const std::vector<Case> cases = {
      {"header.wdp", Bytes(good.begin(), good.begin() + 40), false},
      {"half.wdp", Bytes(good.begin(), good.begin() + static_cast<long>(good.size() / 2)), false},
      {"scrambled.wdp", scrambled, true},
  };
  for (const Case& c : cases) {
    WriteAll(c.name, c.bytes);
    TPxImageIO io;
    const bool ok = io.LoadFromFile(Path(c.name));
    if (!c.mayDecode) {
      EXPECT_FALSE(ok) << c.name;
    }
    EXPECT_EQ(io.Aborting(), !ok) << c.name;
    if (ok) {
      EXPECT_EQ(io.Bitmap().Width(), 64) << c.name;
      EXPECT_EQ(io.Bitmap().Height(), 48) << c.name;
    } else {
      EXPECT_TRUE(io.Bitmap().IsEmpty()) << c.name;
    }
  }
}

TEST_F(HdPhoto, ACrashInsideTheLibraryCostsOnlyThePicture) {
  // A mutation of a file jxrlib wrote, found by the fuzz target, on which
  // the library dereferences a wild pointer when it runs in-process.
  TPxImageIO io;
  const uint64_t faults = platform::ContainedFaults();
  EXPECT_FALSE(io.LoadFromFile(QUILL_FUZZ_CORPUS "/hdphoto/library_segfault"));
  EXPECT_TRUE(io.Aborting());
  EXPECT_EQ(platform::ContainedFaults(), faults + 1);
  // And the next picture reads as ever.
  ASSERT_TRUE(WriteImageFile(Gradient(16, 16), TIOParamsVals{}, Path("next.wdp")));
  EXPECT_TRUE(io.LoadFromFile(Path("next.wdp")));
}

TEST_F(HdPhoto, APictureBeyondThePixelLimitIsRefused) {
  ASSERT_TRUE(WriteImageFile(Gradient(64, 48), TIOParamsVals{}, Path("page.wdp")));
  const uint64_t saved = MaxImagePixels();
  SetMaxImagePixels(64 * 47);
  TPxImageIO io;
  EXPECT_FALSE(io.LoadFromFile(Path("page.wdp")));
  SetMaxImagePixels(saved);
  EXPECT_TRUE(io.LoadFromFile(Path("page.wdp")));
}

}  // namespace
}  // namespace quill
