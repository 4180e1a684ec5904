#pragma once
// Files written into a folder that replaces another whole (folderswap.h):
// each file's data starts on its way to the disk as soon as the file is
// complete, and Flush waits for all of them before the folder is synced and
// swapped in, so the disk works while the next file is being written
// instead of after each one.
#include <string>
#include <vector>

namespace quill::platform {

class TWriteBack {
 public:
  TWriteBack() = default;
  ~TWriteBack();  // closes every file still open
  TWriteBack(const TWriteBack&) = delete;
  TWriteBack& operator=(const TWriteBack&) = delete;

  // Creates `path`, which must not exist, readable and writable by its owner
  // only; returns its descriptor. Throws EInOutError.
  int Create(const std::string& path);
  // The file is complete: its data starts for the disk.
  void Complete(int fd);
  // Closes and removes a file created here that is not wanted after all.
  void Discard(int fd, const std::string& path);
  // Waits until the data of every completed file is on the disk, and closes
  // them. Throws EInOutError.
  void Flush();

 private:
  struct TFile {
    int fd;
    std::string path;
  };
  std::vector<TFile> files_;
};

}  // namespace quill::platform
