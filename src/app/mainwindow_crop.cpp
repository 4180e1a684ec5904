// The window's commands that choose the part of a picture its frame shows:
// "Fill Frame" and "Fit in Frame" in the context menu, each one step of the
// work's history. The crop rules are in easel/picturecrop.
#include <QAction>
#include <QMenu>

#include "app/mainwindow.h"
#include "easel/picturecrop.h"

namespace quill {

void TForm1::AddCropMenuItems() {
  FillFrame2 = AddMenuItem("FillFrame2", "Fill Frame", "fit_object", QKeySequence());
  FitInFrame2 = AddMenuItem("FitInFrame2", "Fit in Frame", "fit_page", QKeySequence());
  connect(FillFrame2, &QAction::triggered, this, [this] { CropSelectedPictures(QStringLiteral("Fill Frame"), FillCrop); });
  connect(FitInFrame2, &QAction::triggered, this, [this] { CropSelectedPictures(QStringLiteral("Fit in Frame"), FitCrop); });
  for (QAction* item : {FillFrame2, FitInFrame2}) ShowHelpOnHover(item);
}

void TForm1::CropSelectedPictures(const QString& name, TRect (*crop)(int, int, int64_t, int64_t)) {
  TEaselView& easel = *VectView1;
  const std::vector<int> selection = easel.Selection();
  RecordWork(name, [&] {
    for (int h : selection) {
      const TPxBitmap* picture = easel.ObjKind(h) == pxvkPicture ? easel.ObjBitmap(h) : nullptr;
      if (picture == nullptr || picture->IsEmpty()) continue;
      const auto state = easel.ObjectState(h);
      const TPxVFrame f = Normalized(state->Record.Frame);
      easel.SetObjCrop(h, crop(picture->Width(), picture->Height(), int64_t{f.X2} - f.X1 + 1, int64_t{f.Y2} - f.Y1 + 1));
    }
  });
}

}  // namespace quill
