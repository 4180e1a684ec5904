/*
 * Tests how WriteImageFile picks an encoder from the name's extension alone, how
 * RegisterImageWriter adds writers at run time beside the built-in ones, and how failures reach
 * the caller. Each WriteImageFileTest runs in a fresh OutputFolder, so Listing() counts only the
 * files that test made, which lets the tests prove that no temporary or partial file is left
 * behind. Folder and size-limit failures must arrive as EInOutError, with a message naming the
 * path and the system's reason. A name that no writer claims returns false instead. Writes must
 * leave the source bitmap and the parameter record unchanged, and must replace an existing file
 * rather than write into it.
 */
#include "output/pximagewriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "system/atomicfile.h"
#include "system/errors.h"
#include "writertesting.h"

namespace quill {
namespace {

using testing_output::FileSizeLimit;
using testing_output::GradientPage;
using testing_output::OutputFolder;
using testing_output::PixelsOf;
using testing_output::ReadFile;

// Only the last slash separates folders, so a dot in a folder name such as albums.2024 gives no
// extension. A backslash is ordinary text, which gives ".b\\page". A trailing dot yields ".", and
// a leading dot after the slash still counts as an extension.
TEST(ImageFileExtension, RunsFromTheLastDotAfterTheLastSlashLowerCased) {
  const std::pair<const char*, const char*> cases[] = {
      {"page.JPG", ".jpg"},          {"/home/a/Page 1.Tiff", ".tiff"}, {"/albums.2024/page", ""},
      {"page", ""},                  {"", ""},                         {"archive.tar.GZ", ".gz"},
      {"/x/.hidden", ".hidden"},     {"page.", "."},                   {"C:\\a.b\\page", ".b\\page"},
  };
  for (const auto& [name, extension] : cases) EXPECT_EQ(ImageFileExtension(name), extension) << name;
}

// The bytes a file of each format begins with.
std::vector<uint8_t> Bytes(std::initializer_list<int> list) { return {list.begin(), list.end()}; }

class WriteImageFileTest : public OutputFolder {};

// Upper case (a.JPG, h.FAX, zb.AVIF) must not matter, and several extensions share one format.
// Only the first bytes of each file are compared, so encoder settings beyond the format play no
// part.
TEST_F(WriteImageFileTest, TheExtensionAloneChoosesTheFormat) {
  const TPxBitmap page = GradientPage(33, 21);
  const auto jpeg = Bytes({0xFF, 0xD8, 0xFF});
  const auto tiff = Bytes({'I', 'I', 42, 0});
  const auto bmp = Bytes({'B', 'M'});
  const std::pair<const char*, std::vector<uint8_t>> cases[] = {
      {"a.JPG", jpeg},
      {"b.jpeg", jpeg},
      {"c.jpe", jpeg},
      {"d.jif", jpeg},
      {"e.gif", Bytes({'G', 'I', 'F', '8', '9', 'a'})},
      {"f.tif", tiff},
      {"g.tiff", tiff},
      {"h.FAX", tiff},
      {"i.g3f", tiff},
      {"j.g3n", tiff},
      {"k.pcx", Bytes({10, 5, 1, 8})},
      {"l.png", Bytes({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})},
      {"m.bmp", bmp},
      {"n.dib", bmp},
      {"o.rle", bmp},
      {"p.jp2", Bytes({0, 0, 0, 12, 'j', 'P', ' ', ' '})},
      {"q.j2k", Bytes({0xFF, 0x4F, 0xFF, 0x51})},
      {"r.jpc", Bytes({0xFF, 0x4F, 0xFF, 0x51})},
      {"s.j2c", Bytes({0xFF, 0x4F, 0xFF, 0x51})},
      {"t.tga", Bytes({0, 0, 2})},
      {"u.targa", Bytes({0, 0, 2})},
      {"v.vst", Bytes({0, 0, 2})},
      {"w.ppm", Bytes({'P', '6', '\n'})},
      {"x.pxm", Bytes({'P', '6', '\n'})},
      {"y.pgm", Bytes({'P', '5', '\n'})},
      {"z.pbm", Bytes({'P', '4', '\n'})},
      {"za.webp", Bytes({'R', 'I', 'F', 'F'})},
      {"zb.AVIF", Bytes({0, 0, 0})},
      {"zc.wdp", Bytes({'I', 'I', 0xBC, 0x01})},
      {"zd.HDP", Bytes({'I', 'I', 0xBC, 0x01})},
  };
  for (const auto& [name, magic] : cases) {
    ASSERT_TRUE(WriteImageFile(page, TIOParamsVals{}, Path(name))) << name;
    const std::vector<uint8_t> bytes = ReadFile(Path(name));
    // Checking the size first keeps std::equal from reading past the end of a short file.
    ASSERT_GE(bytes.size(), magic.size()) << name;
    EXPECT_TRUE(std::equal(magic.begin(), magic.end(), bytes.begin())) << name;
  }
  // There must be exactly one entry per case; any extra entry would be a leftover temporary file.
  EXPECT_EQ(Listing().size(), std::size(cases)) << "no temporary file left behind";
}

TEST_F(WriteImageFileTest, ANameNoWriterClaimsWritesNothingAndRaisesNothing) {
  const TPxBitmap page = GradientPage(8, 8);
  // "page.jpg.bak" shows that only the last extension counts. The empty name is passed as an empty
  // string, not through Path.
  for (const char* name : {"page", "page.xyz", "page.ico", "page.pdf", "page.psd", "page.", "page.jpg.bak", ""}) {
    EXPECT_FALSE(WriteImageFile(page, TIOParamsVals{}, *name ? Path(name) : std::string())) << name;
  }
  // A missing folder with a name that has no extension still returns false without raising. In the
  // creation-error test below, the same missing folder raises once the extension is known.
  EXPECT_FALSE(WriteImageFile(page, TIOParamsVals{}, Path("no such folder/page")));
  EXPECT_TRUE(Listing().empty());
}

TEST_F(WriteImageFileTest, AnExtensionRegisteredAtRunTimeGetsItsWriter) {
  const TPxBitmap page = GradientPage(8, 4);
  // This writer writes "8x4" through the TAtomicFile, so the file's text proves it was the one
  // called.
  RegisterImageWriter(".xyz", [](const TPxBitmap& p, const TIOParamsVals&, platform::TAtomicFile& file) {
    const std::string text = std::to_string(p.Width()) + "x" + std::to_string(p.Height());
    file.Write(text.data(), text.size());
  });
  // The test expects registering over a built-in extension to have no effect: page.jpg must still
  // start with 0xFF from the built-in encoder.
  RegisterImageWriter(".jpg", [](const TPxBitmap&, const TIOParamsVals&, platform::TAtomicFile&) {});
  EXPECT_TRUE(HasImageWriter(".xyz"));
  // Registered extensions are matched without regard to case: ".xyz" claims "page.XYZ".
  EXPECT_TRUE(WriteImageFile(page, TIOParamsVals{}, Path("page.XYZ")));
  const std::vector<uint8_t> text = ReadFile(Path("page.XYZ"));
  EXPECT_EQ(std::string(text.begin(), text.end()), "8x4");
  EXPECT_TRUE(WriteImageFile(page, TIOParamsVals{}, Path("page.jpg")));
  EXPECT_EQ(ReadFile(Path("page.jpg")).at(0), 0xFF) << "a built-in writer cannot be replaced";

  // Registering nullptr removes the writer, after which the extension is unclaimed and
  // WriteImageFile returns false.
  RegisterImageWriter(".xyz", nullptr);
  EXPECT_FALSE(HasImageWriter(".xyz"));
  EXPECT_FALSE(WriteImageFile(page, TIOParamsVals{}, Path("other.xyz")));
}

// The message is "Cannot create file", the quoted path, then the system's reason. Both a missing
// folder and a path beneath a regular file fail when the file is created.
TEST_F(WriteImageFileTest, AFolderThatCannotTakeTheFileRaisesTheCreationErrorNamingIt) {
  const TPxBitmap page = GradientPage(8, 8);
  const std::string missing = Path("missing/page.jpg");
  try {
    WriteImageFile(page, TIOParamsVals{}, missing);
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& error) {
    EXPECT_STREQ(error.what(), ("Cannot create file \"" + missing + "\". No such file or directory").c_str());
  }
  // plain.bmp is created as a regular file, so that using it as a folder fails with "Not a
  // directory".
  ASSERT_TRUE(WriteImageFile(page, TIOParamsVals{}, Path("plain.bmp")));
  const std::string underFile = Path("plain.bmp/page.png");
  try {
    WriteImageFile(page, TIOParamsVals{}, underFile);
    ADD_FAILURE() << "no error";
  } catch (const EInOutError& error) {
    EXPECT_STREQ(error.what(), ("Cannot create file \"" + underFile + "\". Not a directory").c_str());
  }
}

TEST_F(WriteImageFileTest, AWriteFailingPartWayLeavesTheEarlierFileAndNoPartialOne) {
  // Noise compresses badly, so every format needs far more than the limit.
  TPxBitmap page(200, 150, pxpf24RGB);
  // The fixed seed makes the noise, and so each file's size, repeat from run to run.
  std::mt19937 random(7);
  for (int y = 0; y < page.Height(); ++y)
    for (int x = 0; x < page.Width() * 3; ++x) page.Scanline(y)[x] = static_cast<uint8_t>(random());
  const std::vector<uint8_t> before = PixelsOf(page);
  for (const char* name : {"p.jpg", "p.gif", "p.tif", "p.pcx", "p.png", "p.bmp", "p.jp2", "p.j2k", "p.tga", "p.ppm",
                           "p.webp", "p.avif", "p.wdp"}) {
    const std::string target = Path(name);
    { std::ofstream(target, std::ios::binary) << "earlier"; }
    std::string message;
    {
      // 16384 bytes is far below what 200 × 150 noise needs in any format (90000 raw bytes), so
      // every encoder hits EFBIG part-way through. The scope lifts the limit again before the file
      // is read back.
      FileSizeLimit limit(16384);
      try {
        WriteImageFile(page, TIOParamsVals{}, target);
      } catch (const EInOutError& error) {
        message = error.what();
      }
    }
    // An empty message means no exception was raised at all.
    EXPECT_EQ(message, "Cannot create file \"" + target + "\". File too large") << name;
    const std::vector<uint8_t> kept = ReadFile(target);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "earlier") << name;
    // A single entry means only the earlier file remains, with no temporary file beside it.
    EXPECT_EQ(Listing().size(), 1u) << name;
    ::unlink(target.c_str());
  }
  // The failed writes must not have touched the source pixels.
  EXPECT_EQ(PixelsOf(page), before);
}

TEST_F(WriteImageFileTest, ReplacesAnEarlierFileWithTheMaskedModeAndLeavesThePageAndRecordAlone) {
  const TPxBitmap page = GradientPage(64, 48);
  const std::vector<uint8_t> before = PixelsOf(page);
  TIOParamsVals params;
  params.DpiX = 96;
  const TIOParamsVals record = params;
  const std::string target = Path("page.png");
  { std::ofstream(target, std::ios::binary) << std::string(100000, 'x'); }
  ::chmod(target.c_str(), 0600);
  // With umask 022 a newly created file gets mode 0644. If the writer kept the earlier file's
  // 0600, it would not have made a new file.
  const mode_t mask = ::umask(022);
  for (const char* name : {"page.png", "page.jpg", "page.gif", "page.tif", "page.pcx", "page.bmp", "page.jp2",
                           "page.tga", "page.ppm", "page.pgm", "page.pbm"})
    ASSERT_TRUE(WriteImageFile(page, params, Path(name))) << name;
  ::umask(mask);
  struct stat info;
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
  // The old file was 100000 bytes; writing into it in place without truncating would leave it at
  // least that long.
  EXPECT_LT(info.st_size, 100000) << "replaced, not written over";
  EXPECT_EQ(PixelsOf(page), before);
  // The writers must not change the record they are given, DpiX included.
  EXPECT_TRUE(params == record);
}

}  // namespace
}  // namespace quill
