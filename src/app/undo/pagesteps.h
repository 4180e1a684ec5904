#pragma once
// The page on the easel as a step of the work's history: the paper (the
// page setup's printer, paper and orientation, and the page size), the page
// colour, and what the page shows: the blank page of that size and colour,
// or a page with pixels of its own (a page flattened by "Add"), held by
// reference, so that the history shares it with the easel and never copies
// it for a step.
#include <QString>
#include <functional>
#include <memory>

#include "app/pagesetupdialog.h"
#include "app/undo/workhistory.h"
#include "common/pxbitmap.h"
#include "common/pxcolor.h"

namespace quill {

struct TPageState {
  TPrintSetup Setup;
  int Width = 0;   // the paper, hundredths of a millimetre
  int Height = 0;
  TColor Color = clWhite;
  std::shared_ptr<const TPxBitmap> Shown;  // null: the blank page

  bool operator==(const TPageState& o) const {
    return Setup.printerName == o.Setup.printerName && Setup.paper == o.Setup.paper &&
           Setup.orientation == o.Setup.orientation && Width == o.Width && Height == o.Height && Color == o.Color &&
           Shown == o.Shown;
  }
};

class TPageStep : public TWorkStep {
 public:
  using TApply = std::function<void(const TPageState&)>;
  TPageStep(const QString& name, TPageState before, TPageState after, TApply apply)
      : TWorkStep(name), before_(std::move(before)), after_(std::move(after)), apply_(std::move(apply)) {}
  void VisitPictures(const TPictureVisitor& visit) const override {
    visit(before_.Shown);
    visit(after_.Shown);
  }

 protected:
  void Redo() override { apply_(after_); }
  void Undo() override { apply_(before_); }
  void Release() override {
    before_.Shown.reset();
    after_.Shown.reset();
  }

 private:
  TPageState before_, after_;
  TApply apply_;
};

}  // namespace quill
