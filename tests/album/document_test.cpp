// The album document: a described album saved and opened gives the same
// objects, pictures, pages and order; a JPEG stays the JPEG it was read
// from; the size rule; an interrupted save leaves the previous file whole;
// newer and damaged documents are refused with EWorkDamaged, never a crash.
#include <gtest/gtest.h>
#include <zip.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <thread>

#include "album/document.h"
#include "album/manifest.h"
#include "album/pagerender.h"
#include "objectchecks.h"
#include "output/pximagewriter.h"
#include "imageformats/imageio.h"
#include "system/folderswap.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

// Reads the whole file; a missing file gives an empty string.
std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  // The temporary stream is closed at the end of the statement, so the bytes are on disk before
  // the caller goes on.
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A photograph-like picture: smooth colour with grain, so that JPEG keeps
// it at a realistic size.
TPxBitmap Photo(int width, int height, unsigned seed) {
  // Seeded by `seed`, so the same arguments always give the same pixels.
  std::mt19937 random(seed);
  TPxBitmap b(width, height, pxpf24RGB);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = b.Scanline(y) + 3 * x;
      const int grain = static_cast<int>(random() % 48);
      p[0] = static_cast<uint8_t>((x * 255 / width + seed * 40 + grain) & 0xFF);
      p[1] = static_cast<uint8_t>((y * 255 / height + grain) & 0xFF);
      p[2] = static_cast<uint8_t>(((x + y) * 128 / (width + height) + seed * 13 + grain) & 0xFF);
    }
  return b;
}

// A JPEG file of `picture`, and the pixels it reads back as (as the Images
// Palette reads it).
TPxBitmap WriteJpeg(const TPxBitmap& picture, const fs::path& path) {
  // Reading the file back matters because JPEG is lossy: the tests compare against these decoded
  // pixels, not against `picture`.
  EXPECT_TRUE(WriteImageFile(picture, TIOParamsVals{}, path.string()));
  TPxImageIO reader;
  reader.Params().JpegScale = 1;
  EXPECT_TRUE(reader.LoadFromFile(path.string()));
  return TPxBitmap(reader.Bitmap());
}

// Compares hashes of the pixels, not the buffers byte by byte.
bool SamePixels(const TPxBitmap& a, const TPxBitmap& b) { return PictureHash(a) == PictureHash(b); }

TWorkPaper Paper(int width, int height) {
  TWorkPaper p;
  p.PaperId = 0;
  // Millimetres are the size over 100: Paper(21000, 29700) gives 210 × 297.
  p.Millimetres = {width / 100.0, height / 100.0};
  p.PageWidth = width;
  p.PageHeight = height;
  return p;
}

TWorkEntry Entry(const TPxBitmap& bitmap, const std::string& fileName = "") {
  TWorkEntry e;
  e.Width = bitmap.Width();
  e.Height = bitmap.Height();
  e.Params.FileName = fileName;
  e.Top.Text = "caption";
  return e;
}

// A work and its images, held as the window would hand them to a save:
// entries fetched by serial, pictures by reference.
struct TMadeWork {
  TWork Work;
  std::map<std::pair<int, uint64_t>, TPxBitmap> Entries;
  std::vector<std::shared_ptr<const TPxBitmap>> Pictures;

  // The serial counts entries of both palettes together. In Described the two images get serials 1
  // and 2 and the three pages 3, 4 and 5, which is why pages are later looked up as {1, 3 + i}.
  void AddEntry(int palette, TWorkEntry entry, TPxBitmap bitmap) {
    TWorkPalette& p = palette == 0 ? Work.Images : Work.Pages;
    Entries[{palette, Entries.size() + 1}] = std::move(bitmap);
    p.Entries.push_back(std::move(entry));
  }
  // The map iterates in (palette, serial) order, so index numbers each palette's entries from 0 in
  // the order they were added. Each picture is handed over by shared pointer, and Easel.Pictures
  // gets one empty name per picture.
  TKeptSnapshot Snapshot() const {
    TKeptSnapshot s;
    s.Work = Work;
    s.Work.Easel.Pictures.assign(Pictures.size(), "");
    int index[2] = {0, 0};
    for (const auto& [key, bitmap] : Entries)
      s.Images.push_back(TKeptImage{TKeptImage::krEntry, key.first, key.second, index[key.first]++, nullptr, nullptr});
    for (size_t k = 0; k < Pictures.size(); ++k)
      s.Images.push_back(TKeptImage{TKeptImage::krPicture, 0, 0, static_cast<int>(k), Pictures[k], nullptr});
    return s;
  }
  TKeptImageFetcher Fetcher() const {
    // Captures `this`, so the TMadeWork must outlive the fetcher. A serial missing from the map
    // returns false, which the interrupted-save test uses to stop a save.
    return [this](int palette, uint64_t serial, TPxBitmap& bitmap) {
      const auto at = Entries.find({palette, serial});
      if (at == Entries.end()) return false;
      bitmap.Assign(at->second);
      return true;
    };
  }
};

class AlbumDocument : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep concurrent runs and separate tests in different
    // folders.
    folder = fs::temp_directory_path() /
             ("quill-album-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears whatever an earlier run left behind.
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  // The album the tests describe: two pictures (a JPEG shown by two
  // objects, and one made here), a text with three formats, a shadowed
  // half-transparent box, a curve, and three pages, the last flattened only.
  TMadeWork Described() {
    TMadeWork m;
    const int width = 8000, height = 6000;  // 800 × 600 page pixels
    m.Work.Paper = Paper(width, height);
    m.Work.Paper.Landscape = true;
    m.Work.PageColor = 0x00EEDDCC;
    jpegPixels = WriteJpeg(Photo(320, 240, 3), folder / "beach.jpg");
    const TPxBitmap drawn = Photo(50, 40, 9);
    m.AddEntry(0, Entry(jpegPixels, (folder / "beach.jpg").string()), jpegPixels);
    m.AddEntry(0, Entry(drawn), drawn);
    m.Pictures = {std::make_shared<const TPxBitmap>(jpegPixels), std::make_shared<const TPxBitmap>(drawn)};

    TPxVObject text;
    text.Kind = pxvkText;
    text.Frame = {20, 20, 300, 120};
    text.Text = "Sea\nSun\nSand";
    text.CharFormats = {Format("Arial", -30, fsBold, 0x0000FF, taLeftJustify),
                        Format("Times New Roman", -24, fsItalic, 0x00FF00, taCenter),
                        Format("Courier New", -20, 0, 0xFF0000, taRightJustify)};
    // One format index per character of the 12-character text: indices 0 cover "Sea\n", 1 cover
    // "Sun\n" and 2 cover "Sand".
    text.CharFormatIndices = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2};
    TPxVObject box;
    box.Kind = pxvkBox;
    box.Frame = {100, 150, 400, 350};
    box.BrushColor = 0x0033AA55;
    box.Transparency = 128;
    box.SoftShadow.SetEnabled(true);
    box.SoftShadow.SetRadius(6);
    box.SoftShadow.SetOffsetX(8);
    box.SoftShadow.SetOffsetY(5);
    box.SoftShadow.SetIntensity(70);
    TPxVObject curve;
    curve.Kind = pxvkCurve;
    curve.Frame = {450, 50, 750, 300};
    curve.CurveReferenceBox = {0, 0, 100, 100};
    curve.CurvePoints = {{0, 0}, {30, 90}, {60, 10}, {100, 100}};
    curve.PenWidth = 3;
    TPxVObject shared1;
    shared1.Kind = pxvkPicture;
    shared1.Frame = {420, 320, 739, 559};
    shared1.Picture = 0;
    TPxVObject shared2 = shared1;
    shared2.Frame = {10, 400, 169, 519};

    TWorkPageSource first;
    first.Paper = m.Work.Paper;
    first.PageColor = m.Work.PageColor;
    first.Objects = {shared1, box, text, curve, shared2};
    first.Antialias = true;
    TWorkPageSource second;
    second.Paper = m.Work.Paper;
    second.PageColor = clWhite;
    TPxVObject small;
    small.Kind = pxvkPicture;
    small.Frame = {100, 100, 199, 179};
    small.Picture = 1;
    second.Objects = {small};
    // Kept before the easel's smoothing was recorded with a page: its
    // flattened bitmap is kept beside its objects.
    for (TWorkPageSource source : {first, second}) {
      // An unset Antialias is made an explicit false before the page is drawn, so that rendering
      // gets a definite value.
      if (!source.Antialias) source.Antialias = false;
      TPxBitmap page = RenderPageSource(source, m.Pictures);
      // After drawing, the one-object second page loses its Antialias, so its recorded source has
      // no smoothing. The round-trip test expects that page to keep its flattened bitmap.
      if (source.Objects.size() == 1) source.Antialias.reset();
      TWorkEntry entry = Entry(page);
      entry.Source = source;
      m.AddEntry(1, std::move(entry), std::move(page));
    }
    const TPxBitmap flattened = Photo(800, 600, 5);
    m.AddEntry(1, Entry(flattened), flattened);
    // Index 2 is the third, flattened-only page.
    m.Work.Pages.Selection = {2};
    m.Work.Pages.Current = 2;
    // The easel holds a box over the drawn picture.
    m.Work.Easel.Objects = {TWorkObject{4, box}, TWorkObject{7, small}};
    m.Work.Easel.Selection = {7};
    return m;
  }

  fs::path folder;
  TPxBitmap jpegPixels;
};

// Several threads read the document's images at once, as a window opening
// it does: each gets the pixels a reading alone gets.
TEST_F(AlbumDocument, ImagesReadBySeveralThreadsAtOnceComeBackWhole) {
  // Each thread's result is checked against a read made by a single thread before any thread
  // starts.
  const TMadeWork made = Described();
  const fs::path path = folder / "holiday.quillmere";
  WriteAlbumDocument(path.string(), made.Snapshot(), made.Fetcher(), {});
  TAlbumReader reader(path.string());
  std::vector<std::string> names;
  std::vector<TPxBitmap> alone;
  for (const TWorkEntry& e : reader.Work().Images.Entries) {
    names.push_back(e.File);
    alone.push_back(reader.Image(e.File));
  }
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  // Four threads of 25 rounds each; an exception counts as a wrong result, so no failure escapes a
  // thread.
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int round = 0; round < 25; ++round)
        for (size_t i = 0; i < names.size(); ++i) {
          try {
            if (!SamePixels(reader.Image(names[i]), alone[i])) ++wrong;
          } catch (const std::exception&) {
            ++wrong;
          }
        }
    });
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST_F(AlbumDocument, ADescribedAlbumComesBackWithItsObjectsPicturesPagesAndOrder) {
  const TMadeWork made = Described();
  const fs::path path = folder / "holiday.quillmere";
  WriteAlbumDocument(path.string(), made.Snapshot(), made.Fetcher(), {});

  TAlbumReader reader(path.string());
  const TWork& back = reader.Work();
  EXPECT_EQ(back.Paper.PageWidth, 8000);
  EXPECT_TRUE(back.Paper.Landscape);
  EXPECT_EQ(back.PageColor, made.Work.PageColor);
  // The Images Palette: both entries, in order, with their pixels.
  ASSERT_EQ(back.Images.Entries.size(), 2u);
  EXPECT_TRUE(SamePixels(reader.Image(back.Images.Entries[0].File), jpegPixels));
  // Serial 2 of palette 0 is the picture drawn in Described.
  EXPECT_TRUE(SamePixels(reader.Image(back.Images.Entries[1].File), made.Entries.at({0, 2})));
  EXPECT_EQ(back.Images.Entries[0].Top.Text, "caption");
  // Each picture once: the JPEG entry and the objects' picture are one file.
  EXPECT_EQ(back.Images.Entries[0].File, back.Easel.Pictures[0]);
  EXPECT_EQ(back.Images.Entries[1].File, back.Easel.Pictures[1]);
  // The JPEG is stored as the bytes of its file.
  EXPECT_TRUE(back.Images.Entries[0].File.ends_with(".jpg")) << back.Images.Entries[0].File;
  const TStoredPictures& stored = reader.Stored();
  const auto jpeg = stored.find(PictureHash(jpegPixels));
  ASSERT_NE(jpeg, stored.end());
  EXPECT_EQ(*jpeg->second.Bytes, FileBytes(folder / "beach.jpg"));

  // The pages in their order: two drawn again from their objects as they
  // were flattened, the third its own bitmap.
  ASSERT_EQ(back.Pages.Entries.size(), 3u);
  const TAlbumPictures pictures = ReadAlbumPictures(reader);
  ASSERT_EQ(pictures.Pictures.size(), 2u);
  EXPECT_TRUE(SamePixels(*pictures.Pictures[0], jpegPixels));
  for (size_t i = 0; i < 3; ++i)
    EXPECT_TRUE(SamePixels(AlbumPage(reader, pictures, i), made.Entries.at({1, 3 + i}))) << "page " << i + 1;
  ASSERT_TRUE(back.Pages.Entries[0].Source.has_value());
  EXPECT_TRUE(back.Pages.Entries[0].File.empty()) << "a page with objects keeps no bitmap";
  EXPECT_FALSE(back.Pages.Entries[2].Source.has_value());
  ASSERT_TRUE(back.Pages.Entries[1].Source.has_value());
  EXPECT_FALSE(back.Pages.Entries[1].File.empty()) << "a page that cannot be drawn again keeps its bitmap";
  const std::vector<TPxVObject>& objects = back.Pages.Entries[0].Source->Objects;
  ASSERT_EQ(objects.size(), 5u);
  for (size_t i = 0; i < objects.size(); ++i)
    ExpectSameRecord(made.Work.Pages.Entries[0].Source->Objects[i], objects[i], "object " + std::to_string(i));
  EXPECT_EQ(objects[0].Picture, objects[4].Picture) << "one picture shown by two objects";
  EXPECT_EQ(back.Pages.Selection, std::vector<int>{2});
  // The easel's objects and selection.
  ASSERT_EQ(back.Easel.Objects.size(), 2u);
  EXPECT_EQ(back.Easel.Objects[1].Handle, 7);
  EXPECT_EQ(back.Easel.Selection, std::vector<int>{7});
  // The thumbnail is the first page made small.
  const TPxBitmap thumbnail = reader.Thumbnail();
  EXPECT_EQ(thumbnail.Width(), kAlbumThumbnailSize);
  // The 800 × 600 first page, made kAlbumThumbnailSize wide, is expected to be 192 high.
  EXPECT_EQ(thumbnail.Height(), 192);

  // Saved again from what was opened, the JPEG is still its file's bytes,
  // though the file is gone.
  fs::remove(folder / "beach.jpg");
  TKeptSnapshot again = made.Snapshot();
  const fs::path copy = folder / "copy.quillmere";
  // Passing the first reader's stored pictures lets the copy keep the JPEG bytes although
  // beach.jpg has been removed.
  WriteAlbumDocument(copy.string(), std::move(again), made.Fetcher(), reader.Stored());
  TAlbumReader second(copy.string());
  // The image is read first, then the stored bytes are checked.
  second.Image(second.Work().Images.Entries[0].File);
  EXPECT_EQ(*second.Stored().at(PictureHash(jpegPixels)).Bytes, *jpeg->second.Bytes);
}

TEST_F(AlbumDocument, TheMimeTypeIsTheFirstEntryStoredAsItIs) {
  const TMadeWork made = Described();
  const fs::path path = folder / "holiday.quillmere";
  WriteAlbumDocument(path.string(), made.Snapshot(), made.Fetcher(), {});
  const std::string bytes = FileBytes(path);
  // A local file header, its name "mimetype" at 30 and the type right after.
  ASSERT_GT(bytes.size(), 100u);
  // A ZIP local file header has 30 fixed bytes before the name. With "mimetype" 8 bytes long and
  // no extra field, the data starts at 38, and it is the type itself only when the entry is stored
  // uncompressed.
  EXPECT_EQ(bytes.substr(0, 4), std::string("PK\x03\x04", 4));
  EXPECT_EQ(bytes.substr(30, 8), "mimetype");
  EXPECT_EQ(bytes.substr(38, std::strlen(kAlbumMimeType)), kAlbumMimeType);
  // Others must not be able to write the saved file.
  EXPECT_EQ(fs::status(path).permissions() & fs::perms::others_write, fs::perms::none);
}

TEST_F(AlbumDocument, TwentyPhotographsAndTenPagesWeighLittleMoreThanThePhotographs) {
  TMadeWork m;
  m.Work.Paper = Paper(21000, 29700);
  uint64_t photoBytes = 0;
  for (int i = 0; i < 20; ++i) {
    const fs::path file = folder / ("photo" + std::to_string(i) + ".jpg");
    const TPxBitmap pixels = WriteJpeg(Photo(640, 480, static_cast<unsigned>(i)), file);
    photoBytes += fs::file_size(file);
    m.AddEntry(0, Entry(pixels, file.string()), pixels);
    m.Pictures.push_back(std::make_shared<const TPxBitmap>(pixels));
  }
  // Ten pages of two photographs each, as placed objects.
  for (int p = 0; p < 10; ++p) {
    TWorkPageSource source;
    source.Paper = m.Work.Paper;
    for (int k = 0; k < 2; ++k) {
      TPxVObject photo;
      photo.Kind = pxvkPicture;
      photo.Picture = 2 * p + k;
      // The two photographs sit one above the other: k = 0 takes {100, 100, 1999, 1500} and k = 1
      // takes {100, 1500, 1999, 2900}.
      photo.Frame = {100, 100 + 1400 * k, 1999, 1500 + 1400 * k};
      source.Objects.push_back(photo);
    }
    source.Antialias = true;
    // The palette's flattened page; only the first is read (thumbnail).
    TPxBitmap page(2100, 2970, pxpf24RGB);
    page.Fill(clWhite);
    TWorkEntry entry = Entry(page);
    entry.Source = source;
    m.AddEntry(1, std::move(entry), std::move(page));
  }
  const fs::path path = folder / "size.quillmere";
  WriteAlbumDocument(path.string(), m.Snapshot(), m.Fetcher(), {});
  const uint64_t size = fs::file_size(path);
  // The limit is 10% over the photographs plus 10 MiB. For 2,000,000 bytes of photographs that is
  // 2,200,000 + 10,485,760 bytes.
  EXPECT_LE(size, static_cast<uint64_t>(1.1 * static_cast<double>(photoBytes)) + 10 * (1u << 20))
      << size << " bytes for " << photoBytes << " bytes of photographs";
  // Each photograph once, as its own bytes.
  TAlbumReader reader(path.string());
  // No smaller than the photographs, because each one is kept as its own JPEG bytes.
  EXPECT_GE(size, photoBytes);
  for (const TWorkEntry& e : reader.Work().Images.Entries) EXPECT_TRUE(e.File.ends_with(".jpg")) << e.File;
}

TEST_F(AlbumDocument, AnInterruptedSaveLeavesThePreviousFileWhole) {
  const TMadeWork made = Described();
  const fs::path path = folder / "holiday.quillmere";
  WriteAlbumDocument(path.string(), made.Snapshot(), made.Fetcher(), {});
  const std::string before = FileBytes(path);
  const auto stop = [](int prepared) {
    // The save calls this with a running count; throwing on 2 stops it partway through.
    if (prepared == 2) throw EInOutError("the disk is full");
  };
  EXPECT_THROW(WriteAlbumDocument(path.string(), made.Snapshot(), made.Fetcher(), {}, stop), EInOutError);
  EXPECT_TRUE(FileBytes(path) == before);
  // An entry gone while it is saved stops the save too.
  TMadeWork changed = made;
  // Removing the drawn picture makes the fetcher return false for serial 2, and the save must end
  // with EWorkCancelled.
  changed.Entries.erase({0, 2});
  EXPECT_THROW(WriteAlbumDocument(path.string(), made.Snapshot(), changed.Fetcher(), {}), EWorkCancelled);
  EXPECT_TRUE(FileBytes(path) == before);
  // Nothing is left beside it: no hidden file, no scratch folder.
  std::vector<std::string> names;
  // Sorted so that the comparison does not depend on directory order.
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"beach.jpg", "holiday.quillmere"}));
  TAlbumReader reader(path.string());
  EXPECT_EQ(reader.Work().Pages.Entries.size(), 3u);
}

// Rewrites one entry of a document through libzip.
void ReplaceEntry(const fs::path& path, const std::string& name, const std::string& bytes) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), 0, &error);
  ASSERT_NE(archive, nullptr);
  // The extra byte keeps the allocation non-empty even for empty `bytes`. With the last argument
  // 1, libzip owns the buffer and frees it.
  void* copy = std::malloc(bytes.size() + 1);
  std::memcpy(copy, bytes.data(), bytes.size());
  zip_source_t* source = zip_source_buffer(archive, copy, bytes.size(), 1);
  const zip_int64_t index = zip_name_locate(archive, name.c_str(), 0);
  // The entry is replaced when it exists and added when it does not.
  if (index >= 0)
    ASSERT_EQ(zip_file_replace(archive, static_cast<zip_uint64_t>(index), source, 0), 0);
  else
    ASSERT_GE(zip_file_add(archive, name.c_str(), source, 0), 0);
  // Changes are written only by zip_close.
  ASSERT_EQ(zip_close(archive), 0);
}

std::string EntryText(const fs::path& path, const std::string& name) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
  zip_stat_t stat;
  // The whole entry is read in one piece, its length taken from zip_stat.
  zip_stat(archive, name.c_str(), 0, &stat);
  std::string bytes(stat.size, '\0');
  zip_file_t* file = zip_fopen(archive, name.c_str(), 0);
  zip_fread(file, bytes.data(), stat.size);
  zip_fclose(file);
  zip_discard(archive);
  return bytes;
}

TEST_F(AlbumDocument, ANewerVersionIsRefusedWithAMessage) {
  const TMadeWork made = Described();
  const fs::path path = folder / "holiday.quillmere";
  WriteAlbumDocument(path.string(), made.Snapshot(), made.Fetcher(), {});
  TJson manifest = TJson::parse(EntryText(path, "manifest.json"));
  // A version one above the current one must be refused as newer, not as damaged.
  manifest["version"] = kAlbumVersion + 1;
  ReplaceEntry(path, "manifest.json", manifest.dump());
  try {
    TAlbumReader reader(path.string());
    FAIL() << "a newer document was read";
  } catch (const EWorkNewer& error) {
    EXPECT_NE(std::string(error.what()).find("newer version"), std::string::npos) << error.what();
  }
}

TEST_F(AlbumDocument, DamagedOrHostileFilesAreRefusedNeverACrash) {
  const TMadeWork made = Described();
  const fs::path good = folder / "good.quillmere";
  WriteAlbumDocument(good.string(), made.Snapshot(), made.Fetcher(), {});
  const std::string goodBytes = FileBytes(good);
  const std::string goodManifest = EntryText(good, "manifest.json");
  const auto withManifest = [&](const std::function<void(TJson&)>& edit) {
    // Each case starts again from the good manifest, so edits never pile up.
    return [=](const fs::path& path) {
      TJson manifest = TJson::parse(goodManifest);
      edit(manifest);
      ReplaceEntry(path, "manifest.json", manifest.dump());
    };
  };
  // Patches the central directory's record of the first picture.
  const auto patchCentral = [&](size_t offset, uint32_t value) {
    return [=](const fs::path& path) {
      std::string bytes = goodBytes;
      // Finds the central directory header whose name, at offset 46 of the record, starts with
      // "Pictures/". In that record, offset 16 holds the CRC-32 and offset 24 the uncompressed
      // size.
      size_t record = bytes.find(std::string("PK\x01\x02", 4));
      while (record != std::string::npos && bytes.compare(record + 46, 9, "Pictures/") != 0)
        record = bytes.find(std::string("PK\x01\x02", 4), record + 4);
      ASSERT_NE(record, std::string::npos);
      std::memcpy(bytes.data() + record + offset, &value, 4);
      WriteBytes(path, bytes);
    };
  };
  struct TCase {
    const char* what;
    std::function<void(const fs::path&)> make;
  };
  const TCase cases[] = {
      {"an empty file", [](const fs::path& p) { WriteBytes(p, ""); }},
      {"text", [](const fs::path& p) { WriteBytes(p, "holiday pictures\n"); }},
      {"a cut file", [&](const fs::path& p) { WriteBytes(p, goodBytes.substr(0, goodBytes.size() / 2)); }},
      {"another type", [&](const fs::path& p) { WriteBytes(p, goodBytes); ReplaceEntry(p, "mimetype", "application/zip"); }},
      {"no manifest", [&](const fs::path& p) {
         WriteBytes(p, goodBytes);
         int error = 0;
         zip_t* archive = zip_open(p.c_str(), 0, &error);
         zip_delete(archive, static_cast<zip_uint64_t>(zip_name_locate(archive, "manifest.json", 0)));
         zip_close(archive);
       }},
      {"a manifest that is not JSON", [&](const fs::path& p) { WriteBytes(p, goodBytes); ReplaceEntry(p, "manifest.json", "{\"format\":"); }},
      {"another format", [&](const fs::path& p) {
         WriteBytes(p, goodBytes);
         withManifest([](TJson& j) { j["format"] = "quillmere-kept-work"; })(p);
       }},
      {"a name leading out", [&](const fs::path& p) {
         WriteBytes(p, goodBytes);
         withManifest([](TJson& j) { j["images"]["entries"][0]["file"] = "../../etc/passwd"; })(p);
       }},
      {"a name within another folder", [&](const fs::path& p) {
         WriteBytes(p, goodBytes);
         withManifest([](TJson& j) { j["images"]["entries"][0]["file"] = "Pictures/../manifest.json"; })(p);
       }},
      {"an absolute name", [&](const fs::path& p) {
         WriteBytes(p, goodBytes);
         withManifest([](TJson& j) { j["easel"]["pictures"][0] = "/etc/passwd"; })(p);
       }},
      {"a picture that is not there", [&](const fs::path& p) {
         WriteBytes(p, goodBytes);
         withManifest([](TJson& j) { j["images"]["entries"][0]["file"] = "Pictures/0000000000000000.jpg"; })(p);
       }},
      {"a page with neither bitmap nor objects", [&](const fs::path& p) {
         WriteBytes(p, goodBytes);
         withManifest([](TJson& j) { j["pages"]["entries"][2]["file"] = ""; })(p);
       }},
      {"an object naming a picture beyond the list", [&](const fs::path& p) {
         WriteBytes(p, goodBytes);
         withManifest([](TJson& j) { j["pages"]["entries"][0]["source"]["objects"][0]["picture"] = 9; })(p);
       }},
      {"a huge declared size", [&](const fs::path& p) { patchCentral(24, 0x7FFFFFF0u)(p); }},
      {"a wrong checksum", [&](const fs::path& p) { patchCentral(16, 0x12345678u)(p); }},
  };
  // Any exception other than EWorkDamaged escapes the loop and fails the test, and so does a file
  // that reads without one.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = folder / "bad.quillmere";
    fs::remove(path);
    c.make(path);
    try {
      TAlbumReader reader(path.string());
      // What the constructor lets by must fail when the images are read.
      const TAlbumPictures pictures = ReadAlbumPictures(reader);
      for (const TWorkEntry& e : reader.Work().Images.Entries) reader.Image(e.File);
      for (size_t i = 0; i < reader.Work().Pages.Entries.size(); ++i) AlbumPage(reader, pictures, i);
      ADD_FAILURE() << "read without complaint";
    } catch (const EWorkDamaged& error) {
      // The message must say something, not merely be present.
      EXPECT_GT(std::strlen(error.what()), 5u);
    }
  }
}

TEST_F(AlbumDocument, OnlyTheRightExtensionNamesAnAlbum) {
  // The match ignores case and needs the dot: the name must end in ".quillmere", so "quillmere"
  // alone or another extension after it does not count.
  EXPECT_TRUE(IsAlbumFileName("/tmp/holiday.quillmere"));
  EXPECT_TRUE(IsAlbumFileName("Trip.QUILLMERE"));
  EXPECT_FALSE(IsAlbumFileName("/tmp/holiday.quillmere.jpg"));
  EXPECT_FALSE(IsAlbumFileName("/tmp/quillmere"));
}

}  // namespace
}  // namespace quill
