// Reading DICOM files and films: the decoders alone, then through the
// palette's InsertFromFile.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imagefixtures.h"
#include "insertfixture.h"
#include "mediafixtures.h"
#include "imageformats/dicom.h"
#include "imageformats/registry.h"
#include "palettes/pxmultiio.h"
#include "palettes/pxmultiview.h"
#include "platform/control/testhost.h"
#include "system/childprocess.h"

namespace quill {
namespace {

using fixtures::Bytes;
using fixtures::DicomFile;

// The grey value of every pixel of a 24-bit frame, row by row; -1 where a
// pixel is not grey.
std::vector<int> Greys(const TPxBitmap& bitmap) {
  std::vector<int> out;
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) {
      const TRGB c = bitmap.PixelRGB(x, y);
      out.push_back(c.r == c.g && c.g == c.b ? c.r : -1);
    }
  return out;
}

TRGB Rgb(int r, int g, int b) {
  return TRGB{static_cast<uint8_t>(b), static_cast<uint8_t>(g), static_cast<uint8_t>(r)};
}

bool Decode(const Bytes& bytes, int frame, TPxBitmap& bitmap, TIOParamsVals& params) {
  TPxReadStream stream({bytes.data(), bytes.size()});
  params.ImageIndex = frame;
  return ReadDicom(stream, bitmap, params);
}

// Three frames of 16-bit CT values with intercept -1024 and window 40/400.
// Stored values: 1024 + the rescaled value wanted, frame f adding 50 × f;
// a side larger than 3 repeats the nine values.
DicomFile CtSeries(int side = 3) {
  DicomFile dicom;
  dicom.width = dicom.height = side;
  dicom.frames = 3;
  dicom.intercept = -1024;
  dicom.window = "40\\400";
  const int rescaled[9] = {-200, -160, -159, 0, 40, 100, 238, 239, 300};
  for (int f = 0; f < 3; ++f)
    for (int i = 0; i < side * side; ++i) dicom.samplesData.push_back(1024 + rescaled[i % 9] + 50 * f);
  return dicom;
}

TEST(DicomWindow, FollowsTheLinearWindowOfTheFile) {
  // Centre 40, width 400: 0 up to -160, 255 above 239, linear between.
  struct Case {
    double value;
    int expected;
  } cases[] = {{-1000, 0}, {-160, 0}, {-159, 1}, {0, 102}, {40, 128}, {100, 166}, {238, 254}, {239, 255}, {2000, 255}};
  for (const Case& c : cases) EXPECT_EQ(DicomWindow(c.value, 40, 400), c.expected) << c.value;
  // A window one wide is a threshold at its centre.
  EXPECT_EQ(DicomWindow(99, 100, 1), 0);
  EXPECT_EQ(DicomWindow(100, 100, 1), 255);
}

TEST(ReadDicom, EveryFrameIsRescaledThenWindowed) {
  const Bytes file = fixtures::Dicom(CtSeries());
  ASSERT_FALSE(file.empty());
  const std::vector<int> expected[3] = {
      {0, 0, 1, 102, 128, 166, 254, 255, 255},
      // + 50: -150 -110 -109 50 90 150 288 289 350
      {6, 32, 33, 134, 160, 198, 255, 255, 255},
      // + 100: -100 -60 -59 100 140 200 338 339 400
      {38, 64, 65, 166, 192, 230, 255, 255, 255},
  };
  for (int f = 0; f < 3; ++f) {
    TPxBitmap bitmap;
    TIOParamsVals params;
    ASSERT_TRUE(Decode(file, f, bitmap, params)) << f;
    EXPECT_EQ(params.ImageCount, 3);
    EXPECT_EQ(bitmap.PixelFormat(), pxpf24RGB);
    EXPECT_EQ(Greys(bitmap), expected[f]) << "frame " << f;
    EXPECT_EQ(params.DpiX, 300);
  }
  TPxBitmap bitmap;
  TIOParamsVals params;
  EXPECT_FALSE(Decode(file, 3, bitmap, params));
}

TEST(ReadDicom, GreyWithoutAWindowSpansTheStoredRangeAndMonochrome1IsInverted) {
  struct Case {
    const char* what;
    int bits;
    bool isSigned;
    const char* photometric;
    std::vector<int32_t> stored;
    std::vector<int> expected;
  } cases[] = {
      {"8-bit", 8, false, "MONOCHROME2", {10, 61, 112, 163, 214, 265 - 255}, {0, 64, 128, 191, 255, 0}},
      {"16-bit, far below the full range", 16, false, "MONOCHROME2", {1000, 1255, 1510, 1000, 1000, 1000},
       {0, 128, 255, 0, 0, 0}},
      {"signed 16-bit", 16, true, "MONOCHROME2", {-100, 0, 155, -100, -100, -100}, {0, 100, 255, 0, 0, 0}},
      {"MONOCHROME1", 8, false, "MONOCHROME1", {0, 51, 255, 0, 0, 0}, {255, 204, 0, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    DicomFile dicom;
    dicom.width = 3;
    dicom.height = 2;
    dicom.bitsAllocated = c.bits;
    dicom.isSigned = c.isSigned;
    dicom.photometric = c.photometric;
    dicom.samplesData = c.stored;
    TPxBitmap bitmap;
    TIOParamsVals params;
    ASSERT_TRUE(Decode(fixtures::Dicom(dicom), 0, bitmap, params)) << c.what;
    EXPECT_EQ(params.ImageCount, 1);
    EXPECT_EQ(Greys(bitmap), c.expected) << c.what;
  }
}

TEST(ReadDicom, ColourFramesKeepTheirColours) {
  DicomFile rgb;
  rgb.width = 2;
  rgb.height = 1;
  rgb.samples = 3;
  rgb.bitsAllocated = 8;
  rgb.photometric = "RGB";
  rgb.samplesData = {255, 0, 0, 10, 200, 30};
  DicomFile planar = rgb;
  planar.planar = true;
  planar.samplesData = {255, 10, 0, 200, 0, 30};
  DicomFile palette;
  palette.width = 2;
  palette.height = 1;
  palette.bitsAllocated = 8;
  palette.photometric = "PALETTE COLOR";
  palette.samplesData = {10, 200};
  DicomFile ybr = rgb;
  ybr.photometric = "YBR_FULL";
  ybr.samplesData = {128, 128, 128, 76, 85, 255};
  for (const DicomFile& dicom : {rgb, planar, palette, ybr}) {
    TPxBitmap bitmap;
    TIOParamsVals params;
    ASSERT_TRUE(Decode(fixtures::Dicom(dicom), 0, bitmap, params)) << dicom.photometric;
    if (dicom.photometric == "YBR_FULL") {
      // Full-range YCbCr: grey stays grey; Y 76, Cb 85, Cr 255 is red.
      EXPECT_EQ(bitmap.PixelRGB(0, 0), Rgb(128, 128, 128));
      EXPECT_EQ(bitmap.PixelRGB(1, 0), Rgb(254, 0, 0));
    } else if (dicom.photometric == "PALETTE COLOR") {
      EXPECT_EQ(bitmap.PixelRGB(0, 0), Rgb(10, 245, 20));
      EXPECT_EQ(bitmap.PixelRGB(1, 0), Rgb(200, 55, 144));
    } else {
      EXPECT_EQ(bitmap.PixelRGB(0, 0), Rgb(255, 0, 0)) << dicom.planar;
      EXPECT_EQ(bitmap.PixelRGB(1, 0), Rgb(10, 200, 30)) << dicom.planar;
    }
  }
}

TEST(ReadDicom, CompressedTransferSyntaxesDecodeLikeTheUncompressedFile) {
  // (The library's JPEG 2000 encoder cannot write a 3 × 3 picture.)
  const DicomFile plain = CtSeries(16);
  std::vector<std::vector<int>> reference;
  for (int f = 0; f < 3; ++f) {
    TPxBitmap bitmap;
    TIOParamsVals params;
    ASSERT_TRUE(Decode(fixtures::Dicom(plain), f, bitmap, params));
    reference.push_back(Greys(bitmap));
  }
  for (const char* compression : {"rle", "jpeg-lossless", "jpeg2000-lossless"}) {
    DicomFile dicom = plain;
    dicom.compression = compression;
    const Bytes file = fixtures::Dicom(dicom);
    ASSERT_FALSE(file.empty()) << compression;
    for (int f = 0; f < 3; ++f) {
      TPxBitmap bitmap;
      TIOParamsVals params;
      ASSERT_TRUE(Decode(file, f, bitmap, params)) << compression << " frame " << f;
      EXPECT_EQ(Greys(bitmap), reference[f]) << compression << " frame " << f;
    }
  }
  // Baseline JPEG is lossy: an 8-bit flat frame comes back near its value.
  DicomFile lossy;
  lossy.width = lossy.height = 16;
  lossy.bitsAllocated = 8;
  lossy.samplesData.assign(256, 90);
  lossy.samplesData[0] = 0;
  lossy.samplesData[255] = 255;
  lossy.compression = "jpeg-baseline";
  TPxBitmap bitmap;
  TIOParamsVals params;
  ASSERT_TRUE(Decode(fixtures::Dicom(lossy), 0, bitmap, params));
  EXPECT_NEAR(bitmap.PixelRGB(8, 8).r, 90, 12);
}

TEST(ReadDicom, DamagedFilesFailCleanly) {
  const Bytes file = fixtures::Dicom(CtSeries());
  for (size_t cut : {size_t{0}, size_t{100}, size_t{132}, size_t{300}, file.size() / 2}) {
    const Bytes part(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut));
    TPxBitmap bitmap;
    TIOParamsVals params;
    EXPECT_FALSE(Decode(part, 0, bitmap, params)) << cut;
  }
}

class InsertMedia : public fixtures::PaletteInsertTest {
 protected:
  InsertMedia() : PaletteInsertTest("media") {}
  void SetUp() override {
    io().OnProgress = [this](TPxMultiIO*, int percent) { progress_.push_back(percent); };
  }

  std::string Path(const std::string& name) const { return folder_.Path(name); }
  Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<int> progress_;
};

TEST_F(InsertMedia, EveryDicomFrameIsAnEntryAndContentBeatsTheName) {
  const Bytes file = fixtures::Dicom(CtSeries());
  Insert(Write("series.dcm", file));
  Insert(Write("series.jpg", file));
  ASSERT_EQ(view_.EntryCount(), 6);
  EXPECT_FALSE(io().Aborting());
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(io().EntryParams(i)->FileType, ioDICOM) << i;
    EXPECT_EQ(io().EntryParams(i)->ImageIndex, i % 3) << i;
    EXPECT_EQ(Entry(i).PixelFormat(), pxpf24RGB);
    EXPECT_EQ(Entry(i).Width(), 3);
  }
  // Frame 2's value 100 + 100 through the window.
  EXPECT_EQ(Entry(5).PixelRGB(2, 1).r, 230);
  EXPECT_EQ(progress_, (std::vector<int>{0, 33, 66, 0, 33, 66}));

  // Cut inside the last frame: the two frames before it stay.
  Insert(Write("cut.dcm", Bytes(file.begin(), file.end() - 6)));
  EXPECT_EQ(view_.EntryCount(), 8);
  EXPECT_FALSE(io().Aborting());
  // Cut inside the header: nothing.
  Insert(Write("stub.dcm", Bytes(file.begin(), file.begin() + 200)));
  EXPECT_EQ(view_.EntryCount(), 8);
  EXPECT_TRUE(io().Aborting());
}

// Each frame is decoded by the helper program, started afresh. One that is
// killed while it decodes a frame fails that frame: the file ends there as
// for a damaged frame (the frames before it stay), and the fault is
// counted; the next file reads as ever.
TEST_F(InsertMedia, AKilledDecodingOfAFrameEndsTheFileThere) {
  const std::string helper = platform::HelperProgram();
  // A stand-in for the helper that dies of a fault on frame 1 and runs the real
  // one otherwise (its arguments: the CPU limit, the task, the frame).
  const std::string killer = Path("killed-on-frame-1");
  {
    std::ofstream script(killer);
    script << "#!/bin/sh\n"
           << "[ \"$4\" = 1 ] && kill -SEGV $$\n"
           << "exec '" << helper << "' \"$@\"\n";
  }
  ASSERT_EQ(::chmod(killer.c_str(), 0700), 0);
  platform::SetHelperProgram(killer);
  const uint64_t faults = platform::ContainedFaults();
  Insert(Write("series.dcm", fixtures::Dicom(CtSeries())));
  platform::SetHelperProgram("");
  EXPECT_EQ(view_.EntryCount(), 1);
  EXPECT_FALSE(io().Aborting());
  EXPECT_EQ(platform::ContainedFaults(), faults + 1);
  Insert(Write("again.dcm", fixtures::Dicom(CtSeries())));
  EXPECT_EQ(view_.EntryCount(), 4);
}

// Where the four letters of a RIFF chunk's tag first appear.
size_t FindTag(const Bytes& bytes, const std::string& tag) {
  const std::string text(bytes.begin(), bytes.end());
  const size_t at = text.find(tag);
  return at == std::string::npos ? bytes.size() : at;
}

// Frame j of a test film is luma 20 + 20 j in studio range, so its grey in
// full range is (luma - 16) × 255 / 219.
int FilmGrey(int j) { return (20 + 20 * j - 16) * 255 / 219; }

class InsertFilm : public InsertMedia, public ::testing::WithParamInterface<const char*> {};

TEST_P(InsertFilm, EveryFrameIsAnEntryInOrder) {
  const std::string container = GetParam();
  const std::string name = container == "avi" ? "clip.avi" : "clip.mpg";
  ASSERT_TRUE(fixtures::WriteFilm(Path(name), container, 64, 48, 10));
  Insert(Path(name));
  ASSERT_EQ(view_.EntryCount(), 10);
  EXPECT_FALSE(io().Aborting());
  for (int j = 0; j < 10; ++j) {
    const TPxBitmap frame = Entry(j);
    EXPECT_EQ(frame.Width(), 64);
    EXPECT_EQ(frame.Height(), 48);
    EXPECT_EQ(frame.PixelFormat(), pxpf24RGB);
    EXPECT_NEAR(frame.PixelRGB(40, 20).g, FilmGrey(j), 6) << j;
    EXPECT_EQ(io().EntryParams(j)->DpiX, 300);
    EXPECT_EQ(io().EntryParams(j)->DpiY, 300);
    EXPECT_EQ(io().EntryParams(j)->FileType, container == "avi" ? ioAVI : 0);
  }
  EXPECT_EQ(progress_.back(), 90);
}

TEST_P(InsertFilm, ACutFilmKeepsTheFramesBeforeTheCut) {
  const std::string container = GetParam();
  ASSERT_TRUE(fixtures::WriteFilm(Path("whole"), container, 64, 48, 10));
  const Bytes whole = ReadAll(Path("whole"));
  const std::string name = container == "avi" ? "cut.avi" : "cut.mpg";
  // An AVI's frames follow a long header: cut it inside its frame list.
  size_t cut = whole.size() * 6 / 10;
  if (container == "avi") {
    const size_t movi = FindTag(whole, "movi"), index = FindTag(whole, "idx1");
    ASSERT_LT(movi, index);
    cut = movi + (index - movi) * 6 / 10;
  }
  Insert(Write(name, Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut))));
  EXPECT_GT(view_.EntryCount(), 0);
  EXPECT_LT(view_.EntryCount(), 10);
  EXPECT_FALSE(io().Aborting());
  for (int j = 0; j < view_.EntryCount(); ++j) EXPECT_EQ(Entry(j).Width(), 64);
  // Only the container's first bytes: nothing, and no crash.
  Insert(Write("stub-" + name, Bytes(whole.begin(), whole.begin() + 40)));
  EXPECT_TRUE(io().Aborting());
}

TEST_P(InsertFilm, EscBetweenFramesStopsTheLoadKeepingWhatWasRead) {
  const std::string container = GetParam();
  ASSERT_TRUE(fixtures::WriteFilm(Path("clip"), container, 64, 48, 10));
  TTestHost host(view_, 300, 200);
  host.escapeAtPoll = 3;
  Insert(Path("clip"));
  EXPECT_EQ(view_.EntryCount(), 3);
  EXPECT_EQ(host.escapePolls, 3);
  EXPECT_FALSE(io().Aborting());
  EXPECT_NEAR(Entry(2).PixelRGB(40, 20).g, FilmGrey(2), 6);
}

INSTANTIATE_TEST_SUITE_P(Containers, InsertFilm, ::testing::Values("avi", "mpeg"));

TEST_F(InsertMedia, AFilmLongerThanTheRoomLeftAddsNothing) {
  ASSERT_TRUE(fixtures::WriteFilm(Path("clip.avi"), "avi", 64, 48, 10));
  Bytes avi = ReadAll(Path("clip.avi"));
  // The stream header's length (frames) becomes four thousand million:
  // 64 × 48 × 3 bytes each is far more than any disk here holds.
  const size_t strh = FindTag(avi, "strh");
  ASSERT_LT(strh, avi.size());
  for (int k = 0; k < 4; ++k) avi[strh + 8 + 32 + k] = 0x70;  // dwLength
  const uint64_t fileSize = view_.ImageStore().FileSize();
  Insert(Write("long.avi", avi));
  EXPECT_EQ(view_.EntryCount(), 0);
  EXPECT_TRUE(io().Aborting());
  EXPECT_EQ(view_.ImageStore().FileSize(), fileSize);
}

TEST_F(InsertMedia, TextAndSoundAddNothing) {
  std::string text;
  while (text.size() < 1024) text += "Nothing here is a picture, a film or a sound.\n";
  Insert(Write("notes.txt", Bytes(text.begin(), text.begin() + 1024)));
  EXPECT_EQ(view_.EntryCount(), 0);
  EXPECT_TRUE(io().Aborting());
  Insert(Write("tone.wav", fixtures::Wav(8000)));
  EXPECT_EQ(view_.EntryCount(), 0);
  EXPECT_TRUE(io().Aborting());
}

}  // namespace
}  // namespace quill
