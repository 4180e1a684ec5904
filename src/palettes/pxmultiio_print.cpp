// Printing a palette entry: its image is lent by the palette for the time
// of printing.
#include "palettes/pxmultiio.h"
#include "palettes/pxmultiview.h"

namespace quill {

namespace {

// Gives a lent image back when printing ends, however it ends.
class TLoan {
 public:
  TLoan(TPxMultiView& view, int index) : view_(view), index_(index), bitmap_(view.CheckOutBitmap(index)) {}
  ~TLoan() {
    if (bitmap_ != nullptr) view_.CheckInBitmap(index_);
  }
  TLoan(const TLoan&) = delete;
  TLoan& operator=(const TLoan&) = delete;

  const TPxBitmap* Bitmap() const { return bitmap_; }

 private:
  TPxMultiView& view_;
  int index_;
  TPxBitmap* bitmap_;
};

}  // namespace

void TPxMultiIO::PrintPageImage(int index, TPrintCanvas* canvas, double marginLeft,
                                double marginTop, double marginRight, double marginBottom,
                                PrintVerticalPosition vertical, PrintHorizontalPosition horizontal,
                                PrintSizeMode size, double givenWidth, double givenHeight,
                                double gamma) {
  if (view_ == nullptr) return;
  const TLoan loan(*view_, index);
  if (loan.Bitmap() == nullptr) return;
  // The image's own resolution comes from its record; the shrink filter is
  // the default of a single image's printing.
  const TIOParamsVals* params = EntryParams(index);
  const TPrintSource source{loan.Bitmap(), params != nullptr ? params->DpiX : 0,
                            params != nullptr ? params->DpiY : 0, rfFastLinear};
  PrintImage(source, canvas, marginLeft, marginTop, marginRight, marginBottom, vertical,
             horizontal, size, givenWidth, givenHeight, gamma);
}

}  // namespace quill
