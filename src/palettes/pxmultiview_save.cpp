// Writing an entry's full image as an image file.
#include "output/pximagewriter.h"
#include "palettes/pxmultiio.h"
#include "palettes/pxmultiview.h"

namespace quill {

namespace {

// Gives a lent image back as it was lent: nothing is written back into the
// store, so the stored image and its thumbnail stay as they are, also when
// writing fails.
class TReadOnlyLoan {
 public:
  TReadOnlyLoan(TPxVirtualImageList& store, const TPxImageRecord* record)
      : store_(store), record_(record), bitmap_(store.CheckOut(record)) {}
  ~TReadOnlyLoan() {
    if (bitmap_ != nullptr) store_.CheckIn(record_, false);
  }
  TReadOnlyLoan(const TReadOnlyLoan&) = delete;
  TReadOnlyLoan& operator=(const TReadOnlyLoan&) = delete;

  const TPxBitmap* Bitmap() const { return bitmap_; }

 private:
  TPxVirtualImageList& store_;
  const TPxImageRecord* record_;
  TPxBitmap* bitmap_;
};

}  // namespace

bool TPxMultiView::SaveEntryToFile(int index, const std::string& fileName) {
  std::lock_guard guard(lock_);
  const TEntry* entry = Entry(index);
  if (entry == nullptr || entry->image == nullptr) return false;
  // The writer works on a copy of the entry's record, so nothing of the
  // writing can reach it.
  const TIOParamsVals* record = MultiIO().EntryParams(index);
  const TIOParamsVals params = record != nullptr ? *record : TIOParamsVals{};
  const TReadOnlyLoan loan(*imageStore_, entry->image);
  if (loan.Bitmap() == nullptr) return false;
  return WriteImageFile(*loan.Bitmap(), params, fileName);
}

}  // namespace quill
