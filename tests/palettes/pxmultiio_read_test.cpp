#include <gtest/gtest.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "imagefixtures.h"
#include "insertfixture.h"
#include "palettes/pximageformats.h"
#include "palettes/pxmultiio.h"
#include "palettes/pxmultiview.h"

namespace quill {
namespace {

using fixtures::Bytes;

class InsertFromFile : public fixtures::PaletteInsertTest {
 protected:
  InsertFromFile() : PaletteInsertTest("insert") {}
  void SetUp() override {
    view_.SetThumbWidth(110);
    view_.SetThumbHeight(110);
    io().OnProgress = [this](TPxMultiIO*, int percent) { progress_.push_back(percent); };
    io().OnFinishWork = [this](TPxMultiIO*) { ++finished_; };
  }

  std::vector<int> progress_;
  int finished_ = 0;
};

TEST_F(InsertFromFile, ContentDecidesAndEveryEntryKeepsItsParameters) {
  Insert(Write("photo.png", fixtures::Jpeg(24, 16, fixtures::Pattern)));
  ASSERT_EQ(view_.EntryCount(), 1);
  EXPECT_FALSE(io().Aborting());
  EXPECT_EQ(io().EntryParams(0)->FileType, ioJPEG);
  EXPECT_EQ(io().EntryParams(0)->FileName, folder_.Path("photo.png"));
  EXPECT_EQ(io().EntryParams(0)->Width, 24);
  EXPECT_EQ(view_.EntryWidth(0), 24);
  EXPECT_EQ(finished_, 1);

  // Camera raw by content under a TIFF name, and a plain TIFF under a
  // camera-raw name, are both read as camera raw; a JPEG named like a GIF
  // is a JPEG.
  Insert(Write("raw.tif", fixtures::Dng(32, 32)));
  Insert(Write("plain.cr2", fixtures::Tiff(9, 7, 1)));
  Insert(Write("photo.gif", fixtures::Jpeg(8, 8, fixtures::Pattern)));
  ASSERT_EQ(view_.EntryCount(), 4);
  EXPECT_EQ(io().EntryParams(1)->FileType, ioRAW);
  EXPECT_GT(view_.EntryWidth(1), 0);
  EXPECT_EQ(io().EntryParams(2)->FileType, ioRAW);
  EXPECT_EQ(view_.EntryWidth(2), 9);
  EXPECT_EQ(io().EntryParams(3)->FileType, ioJPEG);
  EXPECT_FALSE(io().Aborting());

  // A 16-bit grey PNG is stored as 24-bit colour; bilevel pictures as 1-bit.
  Insert(Write("grey.png", fixtures::Png(9, 4, PNG_COLOR_TYPE_GRAY, 16)));
  Insert(Write("bilevel.bmp", fixtures::Bmp(9, 4, 1)));
  Insert(Write("bilevel.tif", fixtures::Tiff(9, 4, 1, 1)));
  ASSERT_EQ(view_.EntryCount(), 7);
  EXPECT_EQ(Entry(4).PixelFormat(), pxpf24RGB);
  EXPECT_EQ(Entry(5).PixelFormat(), pxpf1Bit);
  EXPECT_EQ(Entry(6).PixelFormat(), pxpf1Bit);
}

TEST_F(InsertFromFile, TiffPagesGoInAtTheSelectedIndexInPageOrder) {
  for (int i = 0; i < 5; ++i) {
    view_.AddEntryFromBitmap(TPxBitmap(10 + i, 3, pxpf24RGB));
    io().EntryParams(i)->FileName = "old " + std::to_string(i);
  }
  view_.SetSelectedIndex(1);
  io().InsertFromFile(Write("three.tif", fixtures::Tiff(9, 7, 3)));
  ASSERT_EQ(view_.EntryCount(), 8);
  EXPECT_FALSE(io().Aborting());
  for (int page = 0; page < 3; ++page) {
    EXPECT_EQ(Entry(1 + page).PixelRGB(2, 2).r, 40 * (page + 1));
    EXPECT_EQ(io().EntryParams(1 + page)->ImageIndex, page);
    EXPECT_EQ(io().EntryParams(1 + page)->FileType, ioTIFF);
    EXPECT_EQ(view_.EntryDelay(1 + page), 100);
  }
  EXPECT_EQ(view_.EntryWidth(0), 10);
  for (int old = 1; old <= 4; ++old) {
    EXPECT_EQ(view_.EntryWidth(old + 3), 10 + old);
    EXPECT_EQ(io().EntryParams(old + 3)->FileName, "old " + std::to_string(old));
  }
  EXPECT_EQ(progress_, (std::vector<int>{0, 33, 66}));
}

TEST_F(InsertFromFile, AMultiPageFileCutInsideItsLastPageKeepsTheEarlierPages) {
  const Bytes whole = fixtures::Tiff(64, 64, 3);
  // Where page 3's data starts, as libtiff itself finds it.
  const std::string full = Write("full.tif", whole);
  TIFF* tif = TIFFOpen(full.c_str(), "r");
  ASSERT_NE(tif, nullptr);
  ASSERT_TRUE(TIFFSetDirectory(tif, 2));
  uint64_t* offsets = nullptr;
  ASSERT_TRUE(TIFFGetField(tif, TIFFTAG_STRIPOFFSETS, &offsets));
  const size_t page3 = static_cast<size_t>(offsets[0]);
  TIFFClose(tif);
  Insert(Write("cut.tif", Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(page3 + 4))));
  ASSERT_EQ(view_.EntryCount(), 2);
  EXPECT_EQ(Entry(1).PixelRGB(1, 1).r, 80);
  EXPECT_EQ(finished_, 1);
}

TEST_F(InsertFromFile, AnimatedGifIsComposedAndZeroDelayRepeatsThePrevious) {
  // Frame 1 red at (0, 0) 4 × 4 with disposal 2 and delay 7; frame 2 green
  // at (5, 3) with delay 0; background white.
  Insert(Write("anim.gif", fixtures::Gif(8, 6, 4, {{0, 0, 4, 4, 2, 7, 3}, {5, 3, 2, 2, 1, 0, 2}})));
  ASSERT_EQ(view_.EntryCount(), 2);
  const TPxBitmap first = Entry(0), second = Entry(1);
  ASSERT_EQ(first.Width(), 8);
  EXPECT_EQ(first.PixelRGB(1, 1), fixtures::GifColor(3));
  EXPECT_EQ(second.PixelRGB(1, 1), (TRGB{255, 255, 255}));
  ASSERT_TRUE(second.HasAlphaChannel());
  EXPECT_EQ(second.AlphaChannelOrNull()->Scanline(1)[1], 0);
  EXPECT_EQ(second.PixelRGB(6, 4), fixtures::GifColor(2));
  EXPECT_EQ(view_.EntryDelay(0), 70);
  EXPECT_EQ(view_.EntryDelay(1), 70);
  EXPECT_EQ(view_.EntryBackground(1), RGBColor(255, 255, 255));
}

TEST_F(InsertFromFile, EveryImageOfAnIconIsAnEntryACursorIsOne) {
  Insert(Write("two.ico", fixtures::Icon({16, 32})));
  ASSERT_EQ(view_.EntryCount(), 2);
  EXPECT_EQ(view_.EntryWidth(0), 16);
  EXPECT_EQ(view_.EntryWidth(1), 32);
  Insert(Write("two.cur", fixtures::Icon({16, 32}, 2)));
  ASSERT_EQ(view_.EntryCount(), 3);
  EXPECT_EQ(io().EntryParams(2)->FileType, ioCUR);
}

TEST_F(InsertFromFile, UnknownFilesAndFormatsWithoutALoaderAddNothing) {
  for (const std::string name : {"noise.bin", "clip.avi", "scan.dcm", "riff.xyz"}) {
    const Bytes bytes = name == "riff.xyz" ? Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' ', 0, 0} : Bytes(200, 3);
    Insert(Write(name, bytes));
    EXPECT_EQ(view_.EntryCount(), 0) << name;
    EXPECT_TRUE(io().Aborting()) << name;
  }
  Insert("   ");
  EXPECT_EQ(view_.EntryCount(), 0);
  EXPECT_TRUE(io().Aborting());
}

TEST_F(InsertFromFile, AFileThatCannotBeDecodedKeepsItsEntryWithThePlaceholder) {
  const Bytes jpeg = fixtures::Jpeg(24, 16, fixtures::Pattern);
  for (const std::string name : {"cut.jpg", "missing.png", "shapes.pxv", "vector.wmf"}) {
    Bytes bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2));
    if (name == "missing.png") {
      Insert(folder_.Path(name));
    } else {
      if (name == "shapes.pxv") bytes = {'P', 'X', 'V', '1', 0, 0, 0, 0};
      if (name == "vector.wmf") bytes = Bytes(100, 0);
      Insert(Write(name, bytes));
    }
    EXPECT_TRUE(io().Aborting()) << name;
  }
  ASSERT_EQ(view_.EntryCount(), 4);
  for (int i = 0; i < 4; ++i) {
    const TPxBitmap placeholder = Entry(i);
    EXPECT_EQ(placeholder.Width(), 110);
    EXPECT_EQ(placeholder.PixelRGB(2, 2), (TRGB{255, 255, 255}));
  }
  view_.SetSelectedIndex(2);
  EXPECT_EQ(view_.SelectedIndex(), 2);
}

}  // namespace
}  // namespace quill
