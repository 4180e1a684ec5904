// The printer's canvas while a job runs.
#include "platform/print/printcanvas.h"

namespace quill {

namespace {
// Printing runs on the user-interface thread only.
TPrintCanvas* currentPrinterCanvas = nullptr;
}  // namespace

TPrintCanvas* PrinterCanvas() { return currentPrinterCanvas; }

TPrinterCanvasScope::TPrinterCanvasScope(TPrintCanvas& canvas) : previous_(currentPrinterCanvas) {
  currentPrinterCanvas = &canvas;
}

TPrinterCanvasScope::~TPrinterCanvasScope() { currentPrinterCanvas = previous_; }

}  // namespace quill
