#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "imagefixtures.h"
#include "insertfixture.h"
#include "imageformats/decoding.h"
#include "imageformats/registry.h"
#include "common/picturehash.h"
#include "palettes/pxmultiio.h"
#include "palettes/pxmultiview.h"
#include "palettes/pxoriginalfile.h"
#include "platform/control/testhost.h"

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

// The pixel limit of a lower setting, for the length of a test.
struct TPixelLimit {
  explicit TPixelLimit(uint64_t pixels) { SetMaxImagePixels(pixels); }
  ~TPixelLimit() { SetMaxImagePixels(kDefaultMaxImagePixels); }
};

TEST_F(InsertFromFile, AGifFrameThatWouldGrowTheCanvasPastThePixelLimitEndsTheFile) {
  // The canvas grows to take a frame placed past the logical screen; it may
  // not grow past the limit any picture keeps to (here 100 × 100). The
  // frames before the refused one stay.
  const TPixelLimit limit(100 * 100);
  Insert(Write("far.gif", fixtures::Gif(1, 1, 4,
                                        {{0, 0, 1, 1, 1, 0, 3},
                                         {59, 59, 1, 1, 1, 0, 2},      // 60 × 60: within the limit
                                         {20, 200, 1, 1, 1, 0, 1},     // 60 × 201: past it
                                         {0, 0, 1, 1, 1, 0, 3}})));
  ASSERT_EQ(view_.EntryCount(), 2);
  EXPECT_FALSE(io().Aborting());
  EXPECT_EQ(view_.EntryWidth(1), 60);
  EXPECT_EQ(view_.EntryHeight(1), 60);
  EXPECT_EQ(Entry(1).PixelRGB(59, 59), fixtures::GifColor(2));
  EXPECT_EQ(finished_, 1);
}

// The frames of a file are stored only while the store's folder has room
// for them: the frames that fit are kept, and the I/O says how many of how
// many that was.
TEST_F(InsertFromFile, FramesAreKeptWhileTheStoresFolderHasRoomForThem) {
  // Grey pages of 10 × 10 are stored as 24-bit rows of 32 bytes; GIF frames
  // of 10 × 10 as the canvas with its alpha: 320 + 1 + 10 × 12 bytes.
  const uint64_t page = 320, frame = 441;
  const std::vector<fixtures::GifFrame> five(5, {0, 0, 10, 10, 1, 10, 2});
  struct Case {
    const char* name;
    Bytes bytes;
    uint64_t room;
    int kept;
  };
  const Case cases[] = {
      {"pages.tif", fixtures::Tiff(10, 10, 5), 3 * page + page - 1, 3},
      {"pages.tif", fixtures::Tiff(10, 10, 5), 5 * page, 5},
      {"pages.tif", fixtures::Tiff(10, 10, 5), page - 1, 0},
      {"frames.gif", fixtures::Gif(10, 10, 4, five), 2 * frame, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " with room for " + std::to_string(c.room) + " bytes");
    view_.RemoveAllEntries();
    view_.ImageStore().SetFreeSpaceForTesting(c.room);
    Insert(Write(c.name, c.bytes));
    EXPECT_EQ(view_.EntryCount(), c.kept);
    EXPECT_EQ(io().Aborting(), c.kept == 0);
    if (c.kept < 5) {
      ASSERT_TRUE(io().ShortRead().has_value());
      EXPECT_EQ(*io().ShortRead(), (TPxShortRead{c.kept, 5}));
    } else {
      EXPECT_FALSE(io().ShortRead().has_value());
    }
  }
  // The next read starts afresh.
  view_.ImageStore().SetFreeSpaceForTesting(std::nullopt);
  Insert(Write("one.png", fixtures::Png(4, 4, PNG_COLOR_TYPE_RGB, 8)));
  EXPECT_FALSE(io().ShortRead().has_value());
}

// Files of many frames are read in one pass; between frames, whatever the
// kind, the host is asked for Esc, which ends the read there, keeping the
// frames read, and the progress counts the frames.
TEST_F(InsertFromFile, EscBetweenTheFramesOfAnyMultiFrameFileKeepsWhatWasRead) {
  const std::vector<fixtures::GifFrame> gifFrames = {
      {0, 0, 4, 4, 1, 10, 1}, {0, 0, 4, 4, 1, 10, 2}, {0, 0, 4, 4, 1, 10, 3}, {0, 0, 4, 4, 1, 10, 4}};
  const std::vector<std::pair<std::string, Bytes>> files = {
      {"pages.tif", fixtures::Tiff(6, 5, 4)},
      {"frames.gif", fixtures::Gif(4, 4, 0, gifFrames)},
      {"images.ico", fixtures::Icon({16, 24, 32, 48})},
      {"pages.dcx", fixtures::Dcx({fixtures::Pcx(5, 3, 8, 3), fixtures::Pcx(5, 3, 8, 3), fixtures::Pcx(5, 3, 8, 3),
                                   fixtures::Pcx(5, 3, 8, 3)})},
  };
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    view_.RemoveAllEntries();
    progress_.clear();
    TTestHost host(view_, 300, 200);
    host.escapeAtPoll = 2;
    Insert(Write(name, bytes));
    EXPECT_EQ(view_.EntryCount(), 2);
    EXPECT_EQ(host.escapePolls, 2);
    EXPECT_FALSE(io().Aborting());
    EXPECT_EQ(progress_, (std::vector<int>{0, 25}));
    EXPECT_EQ(io().LoadingFrames(), 0);
  }
  // Without Esc every frame is read, the progress following them.
  view_.RemoveAllEntries();
  progress_.clear();
  TTestHost host(view_, 300, 200);
  Insert(Write("all.gif", fixtures::Gif(4, 4, 0, gifFrames)));
  EXPECT_EQ(view_.EntryCount(), 4);
  EXPECT_EQ(host.escapePolls, 3);  // between the frames
  EXPECT_EQ(progress_, (std::vector<int>{0, 25, 50, 75}));
  for (int j = 0; j < 4; ++j) EXPECT_EQ(Entry(j).PixelRGB(1, 1), fixtures::GifColor(j + 1));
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

// A named pipe opened for reading waits until someone writes. A watchdog
// lets a reader that waits go after 20 seconds, by opening the pipe's other
// end, and tells that it had to.
class TPipeWatchdog {
 public:
  explicit TPipeWatchdog(std::string pipe)
      : pipe_(std::move(pipe)), thread_([this] {
          std::unique_lock lock(mutex_);
          if (wake_.wait_for(lock, std::chrono::seconds(20), [this] { return done_; })) return;
          while (!done_) {
            lock.unlock();
            // Succeeds only while a reader waits in its open.
            const int fd = ::open(pipe_.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
              released_ = true;
              ::close(fd);
            }
            lock.lock();
            wake_.wait_for(lock, std::chrono::milliseconds(10), [this] { return done_; });
          }
        }) {}
  ~TPipeWatchdog() { Stop(); }
  // Ends the watch; true when a reader had to be let go.
  bool Stop() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
    return released_;
  }

 private:
  std::string pipe_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool done_ = false;
  std::atomic<bool> released_{false};
  std::thread thread_;
};

TEST_F(InsertFromFile, ANamedPipeIsRefusedWithoutWaitingForAWriter) {
  // Named as a picture the single-image read knows, as a multi-frame format,
  // and as nothing: none is opened for reading, so none waits.
  for (const std::string name : {"pipe.jpg", "pipe.gif", "pipe"}) {
    SCOPED_TRACE(name);
    const std::string path = folder_.Path(name);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const int before = view_.EntryCount();
    TPipeWatchdog watchdog(path);
    Insert(path);
    EXPECT_FALSE(watchdog.Stop()) << "the read waited for a writer";
    EXPECT_TRUE(io().Aborting());
    // A known picture extension keeps its entry with the placeholder, as
    // any file that cannot be read does.
    EXPECT_EQ(view_.EntryCount() - before, name == "pipe.jpg" ? 1 : 0);
  }
}

// A JPEG photograph is kept in the store as its file's bytes; its pixels,
// let go as more pictures come in, decode again to the picture read (the
// hash taken when it was read). Other formats keep their pixels.
TEST_F(InsertFromFile, AJpegIsKeptAsItsFileBytesAndDecodesAgainToThePictureRead) {
  std::vector<Bytes> jpegs;
  for (int i = 0; i < 4; ++i) {
    jpegs.push_back(fixtures::Jpeg(40 + i, 30, [i](int x, int y) {
      return TRGB{static_cast<uint8_t>(7 * x + i), static_cast<uint8_t>(9 * y), static_cast<uint8_t>(60 * i)};
    }));
    Insert(Write("photo" + std::to_string(i) + ".jpg", jpegs.back()));
  }
  Insert(Write("alpha.png", fixtures::PalettePngWithTransparency(9, 7)));
  ASSERT_EQ(view_.EntryCount(), 5);
  TPxVirtualImageList& store = view_.ImageStore();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(store.IsEncoded(view_.EntryImage(i)));
    EXPECT_EQ(store.BlockSize(view_.EntryImage(i)), jpegs[i].size());
  }
  EXPECT_FALSE(store.IsEncoded(view_.EntryImage(4)));
  EXPECT_FALSE(store.IsDecoded(view_.EntryImage(0)));
  for (int i = 0; i < 4; ++i) {
    const TPxBitmap picture = Entry(i);
    EXPECT_EQ(picture.Width(), 40 + i);
    EXPECT_EQ(PictureHash(picture), view_.EntryOriginal(i)->PixelHash) << i;
  }
}

// --- reading a list of files with the pictures decoded ahead --------------------

// What an entry holds, everything the reading gives it.
struct TReadEntry {
  int Width = 0, Height = 0;
  TPxPixelFormat Format = pxpf24RGB;
  uint64_t Pixels = 0;
  TIOParamsVals Params;
  TColor Background = clBlack;
  int Delay = 0;
  std::string OriginalPath;
  uint64_t OriginalPixels = 0;
  friend bool operator==(const TReadEntry&, const TReadEntry&) = default;
};

std::vector<TReadEntry> EntriesOf(TPxMultiView& view) {
  std::vector<TReadEntry> entries;
  for (int i = 0; i < view.EntryCount(); ++i) {
    TPxBitmap bitmap;
    view.CopyEntryBitmap(i, bitmap);
    TReadEntry e;
    e.Width = bitmap.Width();
    e.Height = bitmap.Height();
    e.Format = bitmap.PixelFormat();
    e.Pixels = PictureHash(bitmap);
    e.Params = *view.MultiIO().EntryParams(i);
    e.Background = view.EntryBackground(i);
    e.Delay = view.EntryDelay(i);
    if (const std::shared_ptr<const TPxOriginalFile> original = view.EntryOriginal(i)) {
      e.OriginalPath = original->Path;
      e.OriginalPixels = original->PixelHash;
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

class ReadAhead : public ::testing::Test {
 protected:
  ReadAhead() : folder_("readahead") {
    for (TPxMultiView* view : {&oneByOne_, &ahead_}) {
      view->SetThumbWidth(110);
      view->SetThumbHeight(110);
    }
  }

  // A mix of what a user may choose at once: photographs, multi-frame
  // files, files that fail, one that adds nothing, names that lie about
  // their content. Returns their paths in order.
  std::vector<std::string> WriteMix() {
    const std::vector<fixtures::GifFrame> gifFrames = {
        {0, 0, 4, 4, 1, 10, 1}, {0, 0, 4, 4, 1, 0, 2}, {0, 0, 4, 4, 1, 20, 3}, {0, 0, 4, 4, 1, 10, 4}};
    const Bytes jpeg = fixtures::Jpeg(24, 16, fixtures::Pattern);
    const auto shade = [](int x, int y) { return TRGB{static_cast<uint8_t>(9 * x), static_cast<uint8_t>(5 * y), 77}; };
    std::vector<std::string> paths = {
        folder_.Write("first.jpg", jpeg),
        folder_.Write("alpha.png", fixtures::PalettePngWithTransparency(9, 7)),
        folder_.Write("frames.gif", fixtures::Gif(4, 4, 0, gifFrames)),
        folder_.Write("cut.jpg", Bytes(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2))),
        folder_.Path("missing.png"),
        folder_.Write("pages.tif", fixtures::Tiff(6, 5, 3)),
        folder_.Write("noise.bin", Bytes(200, 3)),
        folder_.Write("photo.gif", fixtures::Jpeg(30, 20, shade, 2, 40)),
        folder_.Write("bilevel.bmp", fixtures::Bmp(9, 4, 1)),
        folder_.Write("two.ico", fixtures::Icon({16, 32})),
        folder_.Write("grey.pgm", fixtures::Pnm(5, 7, 3)),
        folder_.Write("vector.wmf", Bytes(100, 0)),
        folder_.Write("last.jpg", fixtures::Jpeg(17, 33, shade)),
    };
    return paths;
  }

  // Reads the files into `view`, as the window does: each with nothing
  // selected, after `between` has run for its index. Returns whether each
  // read failed.
  static std::vector<bool> OneByOne(TPxMultiView& view, const std::vector<std::string>& paths,
                                    const std::function<void(TPxMultiView&, size_t)>& between) {
    std::vector<bool> failed;
    for (size_t i = 0; i < paths.size(); ++i) {
      between(view, i);
      view.ClearSelection();
      view.MultiIO().InsertFromFile(paths[i]);
      failed.push_back(view.MultiIO().Aborting());
    }
    return failed;
  }
  static std::vector<bool> Ahead(TPxMultiView& view, const std::vector<std::string>& paths, int threads,
                                 const std::function<void(TPxMultiView&, size_t)>& between) {
    std::vector<bool> failed;
    TPxReadAhead reading(view.MultiIO(), paths, threads);
    for (size_t i = 0; i < paths.size(); ++i) {
      between(view, i);
      EXPECT_EQ(reading.NextFile(), paths[i]);
      view.ClearSelection();
      reading.InsertNext();
      failed.push_back(view.MultiIO().Aborting());
    }
    EXPECT_TRUE(reading.AtEnd());
    return failed;
  }

  fixtures::ScratchFolder folder_;
  TPxMultiView oneByOne_;
  TPxMultiView ahead_;
};

// The entries after reading ahead are those of reading the files one after
// another: the same order, pictures, records, backgrounds, delays and
// original files, and the same failures, on any number of threads, also
// when the palette changes between files in ways that change how the next
// pictures are read.
TEST_F(ReadAhead, EntriesAreThoseOfReadingTheFilesOneAfterAnother) {
  const std::vector<std::string> paths = WriteMix();
  const auto nothing = [](TPxMultiView&, size_t) {};
  const std::vector<bool> failed = OneByOne(oneByOne_, paths, nothing);
  const std::vector<TReadEntry> expected = EntriesOf(oneByOne_);
  ASSERT_EQ(expected.size(), 1u + 1 + 4 + 1 + 1 + 3 + 1 + 1 + 2 + 1 + 1 + 1);
  EXPECT_EQ(failed, (std::vector<bool>{false, false, false, true, true, false, true, false, false, false, false, true, false}));
  for (int threads : {1, 2, 3, 8}) {
    SCOPED_TRACE(threads);
    ahead_.RemoveAllEntries();
    EXPECT_EQ(Ahead(ahead_, paths, threads, nothing), failed);
    EXPECT_EQ(EntriesOf(ahead_), expected);
  }

  // Midway the palette's colour changes, which new entries take as the
  // colour behind their pictures, and an entry is removed.
  const auto change = [](TPxMultiView& view, size_t file) {
    if (file == 1) view.SetBackground(clYellow);
    if (file == 8) view.RemoveEntry(0);
  };
  TPxMultiView changedOneByOne, changedAhead;
  for (TPxMultiView* view : {&changedOneByOne, &changedAhead}) {
    view->SetThumbWidth(110);
    view->SetThumbHeight(110);
  }
  OneByOne(changedOneByOne, paths, change);
  const std::vector<TReadEntry> changed = EntriesOf(changedOneByOne);
  ASSERT_NE(changed, expected);
  Ahead(changedAhead, paths, 2, change);
  EXPECT_EQ(EntriesOf(changedAhead), changed);
}

// Esc between the frames of a file in the middle of the list ends that
// file, keeping its frames read so far; the files after it follow in order,
// as when the files are read one after another.
TEST_F(ReadAhead, EscMidwayKeepsTheEntriesReadSoFarInOrder) {
  const std::vector<std::string> paths = WriteMix();
  TTestHost oneByOneHost(oneByOne_, 300, 200), aheadHost(ahead_, 300, 200);
  const auto escInTheGif = [](TTestHost& host) {
    return [&host](TPxMultiView&, size_t file) {
      host.escapeAtPoll = file == 2 ? host.escapePolls + 2 : 0;
    };
  };
  OneByOne(oneByOne_, paths, escInTheGif(oneByOneHost));
  Ahead(ahead_, paths, 2, escInTheGif(aheadHost));
  const std::vector<TReadEntry> expected = EntriesOf(oneByOne_);
  EXPECT_EQ(EntriesOf(ahead_), expected);
  // The first two files, two of the GIF's four frames, then the rest.
  ASSERT_EQ(expected.size(), 2u + 2 + 1 + 1 + 3 + 1 + 1 + 2 + 1 + 1 + 1);
  EXPECT_EQ(expected[0].Params.FileName, paths[0]);
  EXPECT_EQ(expected[2].Params.FileName, paths[2]);
  EXPECT_EQ(expected[3].Params.FileName, paths[2]);
  EXPECT_EQ(expected[3].Params.ImageIndex, 1);
  EXPECT_EQ(expected[4].Params.FileName, paths[3]);
  EXPECT_EQ(expected.back().Params.FileName, paths.back());
}

// A picture whose decoding ahead failed is read again in its turn (it may
// have failed only for want of the memory the others held): a damaged file
// made whole before its turn comes in whole, as when read in turn.
TEST_F(ReadAhead, APictureThatFailedAheadIsReadAgainInItsTurn) {
  const Bytes jpeg = fixtures::Jpeg(24, 16, fixtures::Pattern);
  const std::vector<std::string> paths = {folder_.Write("one.jpg", jpeg), folder_.Write("two.jpg", jpeg),
                                          folder_.Write("mended.jpg", Bytes(jpeg.begin(), jpeg.begin() + 40))};
  const auto mend = [&](TPxMultiView&, size_t file) {
    if (file != 2) return;
    // Replaced whole, so a reader sees the old file or the new one.
    folder_.Write("mended.new", jpeg);
    std::filesystem::rename(folder_.Path("mended.new"), paths[2]);
  };
  EXPECT_EQ(Ahead(ahead_, paths, 3, mend), (std::vector<bool>{false, false, false}));
  ASSERT_EQ(ahead_.EntryCount(), 3);
  EXPECT_EQ(ahead_.EntryWidth(2), 24);
}

// Leaving a list part-way waits for the pictures under way and touches the
// palette no more, even when the palette has gone first.
TEST_F(ReadAhead, LeavingPartWayTouchesNothingMore) {
  const std::vector<std::string> paths = WriteMix();
  auto view = std::make_unique<TPxMultiView>();
  {
    TPxReadAhead reading(view->MultiIO(), paths, 3);
    view->ClearSelection();
    reading.InsertNext();
    EXPECT_EQ(view->EntryCount(), 1);
    view.reset();
  }
  SUCCEED();
}

}  // namespace
}  // namespace quill
