#pragma once
// A fresh folder per test, named after the test and removed with everything
// in it afterwards: for tests that write files and look at what is left.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

namespace quill {

class TScratchFolderTest : public testing::Test {
 protected:
  // `prefix` tells the folders of different suites apart.
  explicit TScratchFolderTest(std::string prefix) : prefix_(std::move(prefix)) {}

  void SetUp() override {
    folder_ = testing::TempDir() + "/" + prefix_ + std::to_string(::getpid()) + "-" +
              testing::UnitTest::GetInstance()->current_test_info()->name();
    ASSERT_EQ(::mkdir(folder_.c_str(), 0700), 0) << folder_;
  }
  void TearDown() override {
    for (const std::string& name : Listing()) ::unlink((folder_ + "/" + name).c_str());
    ::rmdir(folder_.c_str());
  }

  // The names in the folder, without "." and "..".
  std::set<std::string> Listing() const {
    std::set<std::string> names;
    if (DIR* dir = ::opendir(folder_.c_str())) {
      while (dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names.insert(name);
      }
      ::closedir(dir);
    }
    return names;
  }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  std::string folder_;

 private:
  std::string prefix_;
};

}  // namespace quill
