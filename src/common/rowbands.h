#pragma once
// Work split into bands of rows, run side by side on the processor's cores.
#include <cstdint>
#include <functional>

namespace quill {

// Runs `pass` (first row, end row) over bands of rows 0..rows - 1, all but
// the last on threads of their own, and waits for them; the last band takes
// the rows left over by the division and runs on the calling thread. When no
// thread can be had, a band runs on the calling thread instead.
void RunInBands(int rows, int bands, const std::function<void(int, int)>& pass);

// How many bands a pass over `pixels` pixels is worth: one per core for a
// large area, one (no thread at all) where starting a thread would cost more
// than it saves.
int BandsFor(int64_t pixels);

}  // namespace quill
