// Benchmark entry point for binaries that need Qt's GUI services (fonts,
// text drawing) without a display.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "system/heaptuning.h"

int main(int argc, char** argv) {
  // The heap as the program sets it up, so that large drawing buffers are
  // reused rather than mapped afresh each time.
  quill::platform::KeepPictureBlocksInHeap();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
