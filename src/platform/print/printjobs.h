#pragma once
// Printing on the system's printers, one job per page, without a dialog.
// Each page is drawn with the printer's resolution and printable area on
// its default paper, or the paper and orientation the page setup chose,
// into a PDF document that goes to the printer service (CUPS) once the page
// is complete.
#include <functional>
#include <string>

#include "platform/print/printcanvas.h"

namespace quill {

// The printer and paper chosen in the page setup dialog; the defaults name
// the system's default printer with its default paper.
struct TPrinterChoice {
  std::string PrinterName;  // empty: the default printer
  int PaperWidth = 0;       // hundredths of a millimetre, portrait measure;
  int PaperHeight = 0;      // 0: the printer's default paper
  bool Landscape = false;
};

// Draws page `index` on the job's canvas.
using TPrintPage = std::function<void(TPrintCanvas& canvas, int index)>;

// Prints pages 0 .. count - 1 in order, each as a job of its own titled
// "<title> <n>" (n counting from 1), on the chosen printer. While a page
// is drawn its canvas is also the printer's canvas (PrinterCanvas()).
//
// Raises EPrinter when there is no such printer, when the printer does not
// start or take a job, or when a run is already printing. An error from
// `printPage` or the printer ends the run: that page's job is aborted, so
// nothing of it reaches the paper, the pages after it are not printed, and
// the error goes on to the caller. Pages printed before it stay printed.
void PrintPageJobs(const TPrinterChoice& printer, const std::string& title, int count,
                   const TPrintPage& printPage);

}  // namespace quill
