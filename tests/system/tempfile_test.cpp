/*
 * Tests for the temporary-file API and the machine-facts helpers. The fixture makes a fresh folder
 * for each test and points the temporary-directory override at it, so created files can be checked
 * against a known path. The tests cover file names, unlinking at creation, size and mode,
 * positional and gathered or scattered reads and writes, an in-memory variant, the error raised
 * for an unwritable folder, and processor and memory counts.
 */
#include "system/tempfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

#include "system/errors.h"
#include "system/sysfacts.h"

namespace quill::platform {
namespace {

// True when `name` is "<folder>/<prefix>-XXXXXXXX.tmp" with eight upper-case
// hexadecimal digits.
bool IsTemporaryName(const std::string& name, const std::string& folder, const std::string& prefix) {
  const std::string head = folder + "/" + prefix + "-";
  // The 12 extra characters are eight hex digits plus ".tmp"; for folder "/t" and prefix "ILIST",
  // head is "/t/ILIST-" (9 chars), so the name must be 21 chars long.
  if (name.size() != head.size() + 12 || name.compare(0, head.size(), head) != 0) return false;
  if (name.compare(name.size() - 4, 4, ".tmp") != 0) return false;
  // std::isxdigit also accepts a-f, so islower rejects lower-case digits.
  for (size_t i = head.size(); i < head.size() + 8; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(name[i])) || std::islower(static_cast<unsigned char>(name[i])))
      return false;
  return true;
}

class TemporaryFolder : public testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep folders apart across parallel runs and tests, and
    // mkdir fails on an existing folder, which stops the test.
    folder_ = testing::TempDir() + "/quill-tmp-" + std::to_string(::getpid()) + "-" +
              testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_EQ(::mkdir(folder_.c_str(), 0700), 0);
    SetTemporaryDirectoryOverride(folder_);
  }
  void TearDown() override {
    SetTemporaryDirectoryOverride("");
    ::rmdir(folder_.c_str());
  }
  std::string folder_;
};

TEST_F(TemporaryFolder, IsNamedByPrefixAndEightHexDigitsAndUnlinkedAtOnce) {
  TemporaryFile file = TemporaryFile::Create("ILIST", 262144);
  EXPECT_TRUE(IsTemporaryName(file.Name(), folder_, "ILIST")) << file.Name();
  struct stat info;
  // stat by name fails once the name is unlinked, while fstat on the open descriptor still works.
  EXPECT_NE(::stat(file.Name().c_str(), &info), 0) << "the name is gone from the folder";
  ASSERT_EQ(::fstat(file.Descriptor(), &info), 0);
  EXPECT_EQ(info.st_size, 262144);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(TemporaryFolder, ReadsBackWhatWasWrittenAndResizes) {
  TemporaryFile file = TemporaryFile::Create("ICACHE");
  const char text[] = "pixels";
  file.WriteAt(1000, text, sizeof text);
  // sizeof counts the terminating NUL, so the size becomes 1000 + 7 = 1007.
  EXPECT_EQ(file.Size(), 1000 + sizeof text);
  char back[sizeof text] = {};
  file.ReadAt(1000, back, sizeof back);
  EXPECT_STREQ(back, text);
  file.Resize(10);
  EXPECT_EQ(file.Size(), 10u);
  // After shrinking to 10 bytes, a 7-byte read at 1000 lies wholly past the end.
  EXPECT_THROW(file.ReadAt(1000, back, sizeof back), EInOutError) << "reading past the end";
}

TEST_F(TemporaryFolder, GathersAndScattersMorePiecesThanOneSystemCallTakes) {
  // 3000 rows of 7 bytes, written last row first and read back in order.
  TemporaryFile file = TemporaryFile::Create("ILIST");
  std::vector<std::string> rows;
  // Each row, "row1000" through "row3999", is exactly 7 bytes.
  for (int i = 0; i < 3000; ++i) rows.push_back("row" + std::to_string(1000 + i));
  std::vector<TemporaryFile::ConstPiece> out;
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) out.push_back({row->data(), row->size()});
  // The empty null piece must add nothing: the size stays 5 + 21000 = 21005.
  out.push_back({nullptr, 0});
  file.WriteAt(5, out);
  EXPECT_EQ(file.Size(), 5u + 3000 * 7);

  std::vector<std::string> back(3000, std::string(7, ' '));
  std::vector<TemporaryFile::Piece> in;
  for (std::string& row : back) in.push_back({row.data(), row.size()});
  file.ReadAt(5, in);
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(back[i], rows[2999 - i]) << i;
  // One more byte makes the read 21001 bytes from offset 5, ending at 21006, one past the end.
  in.push_back({back[0].data(), 1});
  EXPECT_THROW(file.ReadAt(5, in), EInOutError) << "reading past the end";
}

TEST(TemporaryFile, LivesInMemoryWhenAskedTo) {
  TemporaryFile file = TemporaryFile::CreateInMemory("ICACHE", 4096);
  EXPECT_EQ(file.Name(), "memory:ICACHE");
  EXPECT_EQ(file.Size(), 4096u);
  file.WriteAt(4000, "pixels", 6);
  char back[6];
  file.ReadAt(4000, back, 6);
  EXPECT_EQ(std::string(back, 6), "pixels");
}

TEST(TemporaryFile, AnUnwritableFolderRaisesUnableToCreate) {
  SetTemporaryDirectoryOverride("/nonexistent/quillmere");
  try {
    TemporaryFile::Create("ILIST");
    FAIL() << "no error";
  } catch (const EInOutError& error) {
    const std::string message = error.what();
    const std::string lead = "Unable to create ";
    ASSERT_EQ(message.compare(0, lead.size(), lead), 0) << message;
    // The message names the path it tried, so the name is chosen before the creation fails.
    EXPECT_TRUE(IsTemporaryName(message.substr(lead.size()), "/nonexistent/quillmere", "ILIST")) << message;
  }
  SetTemporaryDirectoryOverride("");
}

TEST(SystemFacts, AreReadFromTheMachine) {
  EXPECT_GE(ProcessorCount(), 1);
  ASSERT_TRUE(TotalPhysicalMemory().has_value());
  // 1ull << 20 is one mebibyte.
  EXPECT_GT(*TotalPhysicalMemory(), 1ull << 20);
}

}  // namespace
}  // namespace quill::platform
