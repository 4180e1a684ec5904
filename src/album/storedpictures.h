#pragma once
// The pictures an album document holds, known by their pixels, for a save
// of the same work after a restart.
#include <string>

#include "album/document.h"

namespace quill {

// Every picture of the document `path` (the Images Palette's and the
// objects'), each decoded once to know it by its pixels, as the bytes it is
// stored as: the next save of the same work stores them again even when the
// files they were read from are gone. Nothing when the document cannot be
// read.
TStoredPictures ReadStoredPictures(const std::string& path);

}  // namespace quill
