#pragma once
// How the C library's heap serves the program's large blocks.

namespace quill::platform {

// Keeps blocks the size of a photograph in the heap once freed, so that the
// next picture of a series reuses memory already in place instead of asking
// the kernel for fresh pages each time (every fresh page costs a fault and a
// clearing). A picture much larger than a photograph still gets memory of
// its own, returned when it is freed; at most 128 MB of freed heap stays
// with the process.
//
// Every thread takes its blocks from the program's one heap. By default a
// thread that allocates while another holds the heap gets a heap of its
// own, too small to keep a photograph once freed: each picture decoded on
// a reading thread would take fresh pages, and a program whose threads each
// make pictures (the album mode) would hold a few pictures' worth of freed
// memory per thread. Call once, first thing in main, before any thread.
void KeepPictureBlocksInHeap();

}  // namespace quill::platform
