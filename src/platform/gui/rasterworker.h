#pragma once
// Painting on one of the raster engine's own worker threads.
#include <functional>

namespace quill::platform {

// Runs `paint` on a thread of Qt's global thread pool, waits for it, and
// throws again what it threw.
//
// Qt's raster engine hands the spans of every fill taller than about a
// hundred rows to that pool and waits for them, unless it is painting on
// one of the pool's own threads, where it fills them itself. On a pass of
// many such mid-sized fills (the easel's objects at fit zoom: strokes,
// shapes, text backgrounds) the hand-offs cost more than they gain; drawn
// from a pool thread the same pass takes one hand-off, and draws the same
// pixels, since the same fills run undivided.
//
// The calling thread waits throughout, so `paint` may use what the caller
// owns without locks; it must not call back into code that belongs to the
// calling thread (widgets, event handlers). When the calling thread is a
// pool thread already, `paint` runs there.
void PaintOnRasterWorker(const std::function<void()>& paint);

}  // namespace quill::platform
