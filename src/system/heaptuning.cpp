#include "system/heaptuning.h"

#include <malloc.h>

namespace quill::platform {

namespace {
// Blocks up to this size come from the heap: a 24-bit picture of about
// 22 megapixels (a 12-megapixel photograph is 36 MB).
constexpr int kLargestHeapBlock = 64 << 20;
// Free memory at the top of the heap beyond this goes back to the system.
constexpr int kRetainedBytes = 128 << 20;
}  // namespace

void KeepPictureBlocksInHeap() {
  // Setting either value by hand also stops the library from moving its own
  // threshold, so both are set.
  mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
  mallopt(M_TRIM_THRESHOLD, kRetainedBytes);
  mallopt(M_ARENA_MAX, 1);
}

}  // namespace quill::platform
