#pragma once
// TRecordingPrintCanvas: a print canvas without a printer. It has the
// resolution and printable area it is given and keeps every drawing call,
// optionally with a copy of the pixels drawn, so that layout, scaling and
// strips can be checked exactly.
#include <vector>

#include "platform/print/printcanvas.h"

namespace quill {

struct TRecordedImage {
  TRect Dest;               // device rectangle
  int ImageWidth = 0;       // size and format of the whole image handed over
  int ImageHeight = 0;
  TPxPixelFormat Format = pxpfNone;
  int FirstRow = 0;         // the rows drawn
  int RowCount = 0;
  TPxBitmap Pixels;         // those rows, when the canvas keeps pixels
};

class TRecordingPrintCanvas : public TPrintCanvas {
 public:
  TRecordingPrintCanvas(int pixelsPerInchX, int pixelsPerInchY, int pageWidth, int pageHeight);

  int PixelsPerInchX() const override { return dpiX_; }
  int PixelsPerInchY() const override { return dpiY_; }
  int PageWidth() const override { return pageWidth_; }
  int PageHeight() const override { return pageHeight_; }
  bool PrintsInStrips() const override { return strips_; }
  void DrawImage(const TRect& dest, const TPxBitmap& image, int firstRow, int rowCount) override;
  void Abort() override { aborted_ = true; }

  void SetPrintsInStrips(bool strips) { strips_ = strips; }
  // Keep a copy of the rows of each image drawn (off by default).
  void SetKeepPixels(bool keep) { keepPixels_ = keep; }

  const std::vector<TRecordedImage>& Images() const { return images_; }
  bool Aborted() const { return aborted_; }

 private:
  int dpiX_;
  int dpiY_;
  int pageWidth_;
  int pageHeight_;
  bool strips_ = true;
  bool keepPixels_ = false;
  bool aborted_ = false;
  std::vector<TRecordedImage> images_;
};

}  // namespace quill
