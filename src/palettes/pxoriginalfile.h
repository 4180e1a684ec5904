#pragma once
// The file a palette entry's picture was read from, as that file was then.
// While the file keeps its identity its bytes decode to the picture again,
// so the kept work and the album document can store the picture as those
// bytes without decoding them to check; the hash of the picture's pixels,
// taken when it was read, names it there without reading it back.
#include <cstdint>
#include <string>

#include "system/fileidentity.h"

namespace quill {

struct TPxOriginalFile {
  std::string Path;
  platform::TFileIdentity Identity;
  uint64_t PixelHash = 0;  // PictureHash of the picture as read
};

}  // namespace quill
