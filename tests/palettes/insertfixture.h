#pragma once
// What the reading tests share: a scratch folder to write their files into,
// and a palette that reads them as the Add command does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "imagefixtures.h"
#include "palettes/pxmultiio.h"
#include "palettes/pxmultiview.h"

namespace quill::fixtures {

// "<test temporary folder>/quill-<tag>-<pid>", made at once and removed with
// everything in it when the object goes.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& tag)
      : name_(testing::TempDir() + "/quill-" + tag + "-" + std::to_string(::getpid())) {
    std::filesystem::create_directories(name_);
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(name_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  std::string Path(const std::string& name) const { return name_ + "/" + name; }
  // Writes the bytes to the file `name` in the folder; returns its path.
  std::string Write(const std::string& name, const Bytes& bytes) const {
    WriteFile(Path(name), bytes);
    return Path(name);
  }

 private:
  std::string name_;
};

// A palette and a scratch folder: files are written, then inserted with
// nothing selected, so that their entries are appended.
class PaletteInsertTest : public ::testing::Test {
 protected:
  explicit PaletteInsertTest(const std::string& tag) : folder_(tag) {}

  TPxMultiIO& io() { return view_.MultiIO(); }
  std::string Write(const std::string& name, const Bytes& bytes) { return folder_.Write(name, bytes); }
  void Insert(const std::string& path) {
    view_.ClearSelection();
    io().InsertFromFile(path);
  }
  TPxBitmap Entry(int index) {
    TPxBitmap bitmap;
    view_.CopyEntryBitmap(index, bitmap);
    return bitmap;
  }

  ScratchFolder folder_;
  TPxMultiView view_;
};

}  // namespace quill::fixtures
