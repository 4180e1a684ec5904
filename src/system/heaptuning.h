#pragma once
// How the C library's heap serves the program's large blocks.

namespace quill::platform {

// Keeps blocks the size of a photograph in the heap once freed, so that the
// next picture of a series reuses memory already in place instead of asking
// the kernel for fresh pages each time (every fresh page costs a fault and a
// clearing). A picture much larger than a photograph still gets memory of
// its own, returned when it is freed; at most 128 MB of freed heap
// stays with the process. Call once, first thing in main.
void KeepPictureBlocksInHeap();

// Makes every thread take its blocks from the one heap of the program. By
// default a thread that allocates while another holds the heap gets a heap
// of its own, and each such heap keeps the pictures freed in it; a program
// whose threads each make pictures (the album mode) would then hold a few
// pictures' worth of freed memory per thread, on top of the 128 MB above.
// Call before the threads start.
void ShareOneHeapAmongThreads();

}  // namespace quill::platform
