#pragma once
// The entry point of benchmark binaries that need a Qt application (fonts
// and text drawing, or widgets) without a display.
#include <benchmark/benchmark.h>

#include <QtGlobal>

#include "system/heaptuning.h"

namespace quill::bench {

// Sets up the heap as the program does, so that large drawing buffers are
// reused rather than mapped afresh each time, starts an `Application` on the
// offscreen platform unless another is asked for, and runs the benchmarks.
template <typename Application>
int RunWithApplication(int argc, char** argv) {
  platform::KeepPictureBlocksInHeap();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  Application app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace quill::bench
