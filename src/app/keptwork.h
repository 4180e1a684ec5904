#pragma once
// Where the kept work lives: the folder of the user's data that holds the
// kept work folder (album/keptfolder.h), the lock a window takes while it
// owns it, and the folders set aside or left behind.
#include <string>

namespace quill {

// Where the work is kept: "<data>/work" under the user's data folder
// (QStandardPaths::AppLocalDataLocation) or a folder given for tests.
class TKeptWorkPlace {
 public:
  explicit TKeptWorkPlace(std::string base) : base_(std::move(base)) {}
  // The user's data folder of the program.
  static TKeptWorkPlace UserDefault();

  const std::string& Base() const { return base_; }
  std::string Current() const { return base_ + "/work"; }
  // The file a window locks while it owns the kept work ("work.lock"
  // beside it): a second window finds it taken and leaves the work alone.
  std::string LockFile() const { return base_ + "/work.lock"; }
  // The folder to read: Current(), or the one a replacement interrupted
  // between its two renames left aside; empty when there is none.
  std::string Readable() const;
  // Renames the kept work aside ("work.set-aside-<date>-<time>"), never
  // deleting it; returns the new name, empty when it could not.
  std::string SetAside() const;
  // Removes folders that writes interrupted by a crash left behind (older
  // than ten minutes, so that another running copy's write is spared).
  void RemoveLeftovers() const;

 private:
  std::string base_;
};

}  // namespace quill
