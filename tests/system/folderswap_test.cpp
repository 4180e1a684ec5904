// Folders that replace one another whole, and their removal.
#include "system/folderswap.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace quill::platform {
namespace {

namespace fs = std::filesystem;

// Each test gets a folder named after the process and the test, removed first in case one of that
// name is already there.
class FolderSwap : public ::testing::Test {
 protected:
  void SetUp() override {
    base = fs::temp_directory_path() / ("quill_swap_" + std::to_string(getpid()) + "_" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(base);
    fs::create_directories(base);
  }
  void TearDown() override { fs::remove_all(base); }

  static void Write(const fs::path& file, const std::string& text) { std::ofstream(file) << text; }
  static std::string Read(const fs::path& file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  fs::path base;
};

TEST_F(FolderSwap, ANewFolderTakesThePlaceOfTheOldOneAndTheOldOneIsGone) {
  const std::string target = (base / "work").string();
  // The first pass puts the folder where none existed; the second replaces the folder the first
  // pass made.
  for (const char* content : {"first", "second"}) {
    const std::string fresh = MakeFolderBeside(target);
    struct stat info {};
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    Write(fs::path(fresh) / "manifest", content);
    ReplaceFolder(fresh, target);
    EXPECT_EQ(Read(fs::path(target) / "manifest"), content);
    EXPECT_FALSE(fs::exists(fresh));
  }
  // Only `work` is left in base, so the replaced folder is not kept beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(base), fs::directory_iterator{}), 1);
}

TEST_F(FolderSwap, AFailedReplacementLeavesTheTargetAsItWas) {
  const std::string target = (base / "work").string();
  fs::create_directory(target);
  Write(fs::path(target) / "manifest", "kept");
  // A missing source throws EInOutError, and the existing target keeps its file.
  EXPECT_THROW(ReplaceFolder((base / "missing").string(), target), EInOutError);
  EXPECT_EQ(Read(fs::path(target) / "manifest"), "kept");
}

TEST_F(FolderSwap, RemovingATreeNeverFollowsASymbolicLink) {
  const fs::path outside = base / "outside";
  fs::create_directory(outside);
  Write(outside / "precious", "keep me");
  const fs::path tree = base / "tree";
  fs::create_directories(tree / "inner");
  Write(tree / "inner" / "file", "x");
  // The link inside the tree points at a folder outside it; removal must take the link and leave
  // the files it points to.
  fs::create_directory_symlink(outside, tree / "link");
  RemoveFolderTree(tree.string());
  EXPECT_FALSE(fs::exists(tree));
  EXPECT_EQ(Read(outside / "precious"), "keep me");
}

TEST_F(FolderSwap, MakePrivateFolderCreatesParentsAndTightensAnOpenFolder) {
  const fs::path deep = base / "a" / "b" / "c";
  MakePrivateFolder(deep.string());
  struct stat info {};
  ASSERT_EQ(::stat(deep.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  ::chmod(deep.c_str(), 0755);
  MakePrivateFolder(deep.string());
  ASSERT_EQ(::stat(deep.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  Write(base / "file", "");
  // A file in the way is an error and is not replaced.
  EXPECT_THROW(MakePrivateFolder((base / "file").string()), EInOutError);
}

TEST_F(FolderSwap, LinkOrCopyGivesTheSameBytesUnderANewName) {
  Write(base / "a.png", "pixels");
  EXPECT_TRUE(LinkOrCopyFile((base / "a.png").string(), (base / "b.png").string()));
  EXPECT_EQ(Read(base / "b.png"), "pixels");
  // A missing source gives false and leaves no file under the new name.
  EXPECT_FALSE(LinkOrCopyFile((base / "none.png").string(), (base / "c.png").string()));
  EXPECT_FALSE(fs::exists(base / "c.png"));
}

}  // namespace
}  // namespace quill::platform
