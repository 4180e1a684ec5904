#pragma once
// TPrintCanvas: the drawing surface of one print job, standing where a
// printer's device context stood. It tells the device's resolution and
// printable area and draws bitmaps scaled into device rectangles by dropping
// or repeating pixels, never smoothing them.
//
// Two canvases exist: the printer's (print/printjobs.h), live while a job
// runs, and TRecordingPrintCanvas (print/recordingprintcanvas.h), which keeps
// what was drawn so that the layout and the strips can be checked.
#include "common/geometry.h"
#include "common/pxbitmap.h"
#include "system/errors.h"

namespace quill {

// A printer could not be found, started, or did not take a job. The message
// is the one the user sees.
class EPrinter : public EQuillError {
 public:
  using EQuillError::EQuillError;
};

class TPrintCanvas {
 public:
  virtual ~TPrintCanvas() = default;

  // Device pixels per inch, horizontally and vertically.
  virtual int PixelsPerInchX() const = 0;
  virtual int PixelsPerInchY() const = 0;
  // The printable area in device pixels. Its top-left pixel is the origin
  // of every rectangle drawn.
  virtual int PageWidth() const = 0;
  virtual int PageHeight() const = 0;

  // Whether a bitmap shrunk for this device goes out in horizontal strips of
  // bounded size (true), or as one image because the device takes a large
  // bitmap at once and strips could leave seams between them (false).
  virtual bool PrintsInStrips() const = 0;

  // Draws the rows firstRow .. firstRow + rowCount - 1 of `image`, full
  // width, scaled into `dest` without smoothing. The image is any format a
  // bitmap can have; it need not outlive the call.
  virtual void DrawImage(const TRect& dest, const TPxBitmap& image, int firstRow, int rowCount) = 0;

  // Drops the job: nothing drawn so far reaches the paper.
  virtual void Abort() = 0;
};

// The canvas of the print job running now, or null between jobs. Printing
// "on the printer" without naming a canvas draws here.
TPrintCanvas* PrinterCanvas();

// Makes `canvas` the printer's canvas for the life of this object.
class TPrinterCanvasScope {
 public:
  explicit TPrinterCanvasScope(TPrintCanvas& canvas);
  ~TPrinterCanvasScope();
  TPrinterCanvasScope(const TPrinterCanvasScope&) = delete;
  TPrinterCanvasScope& operator=(const TPrinterCanvasScope&) = delete;

 private:
  TPrintCanvas* previous_;
};

}  // namespace quill
