// "Arrange on Page...": the pictures chosen in the Images Palette laid out
// on the easel in one step, from the context menu or the button under
// "Add Image to Page".
#include <QAction>
#include <QBoxLayout>
#include <QMenu>
#include <QSettings>

#include "app/arrangedialog.h"
#include "app/mainwindow.h"
#include "app/widgets/speedbutton.h"

namespace quill {

void TForm1::AddArrangeOnPageCommands() {
  ArrangeOnPage2 = AddMenuItem("ArrangeOnPage2", "Arrange on Page...", "fit_page", QKeySequence());
  connect(ArrangeOnPage2, &QAction::triggered, this, [this] { ArrangeOnPageClick(); });
  ShowHelpOnHover(ArrangeOnPage2);
}

void TForm1::AddArrangeOnPageButton() {
  // Under "Add Image to Page", in the same column.
  QWidget* column = LMDSpeedButton1->parentWidget();
  auto* layout = qobject_cast<QBoxLayout*>(column->layout());
  bt_ArrangeOnPage = new TSpeedButton(QStringLiteral("bt_ArrangeOnPage"), QStringLiteral("fit_page"),
                                      QStringLiteral("Arrange on Page..."));
  bt_ArrangeOnPage->SetCaption(QStringLiteral("Auto"), QColor(0, 100, 0), 64);  // as tall as the button above
  layout->insertWidget(1, bt_ArrangeOnPage);
  connect(bt_ArrangeOnPage, &QAbstractButton::clicked, this, [this] { ArrangeOnPageClick(); });
  ShowHelpWhileOver(bt_ArrangeOnPage, "ArrangeOnPage2");
}

std::vector<int> TForm1::ChosenImages() const {
  std::vector<int> chosen;
  for (int i = 0; i < MultiView1->EntryCount(); ++i)
    if (MultiView1->IsEntrySelected(i) || i == MultiView1->SelectedIndex()) chosen.push_back(i);
  return chosen;
}

void TForm1::ArrangeOnPageClick() {
  // The chosen pictures in palette order, with their proportions.
  std::vector<int> entries;
  std::vector<double> aspects;
  for (int i : ChosenImages()) {
    const int w = MultiView1->EntryWidth(i), h = MultiView1->EntryHeight(i);
    if (w <= 0 || h <= 0) continue;
    entries.push_back(i);
    aspects.push_back(static_cast<double>(w) / h);
  }
  if (entries.empty()) {
    ShowHelpMessage(QStringLiteral("Arrange on Page"),
                    QStringLiteral("Choose the pictures to arrange in the Images Palette first."));
    return;
  }
  const int pageWidth = VectView1->ViewBitmap().Width(), pageHeight = VectView1->ViewBitmap().Height();
  TArrangeDialog dialog(this, aspects, pageWidth, pageHeight, TArrangeSettings::Load(settings_.get()), pageColor_);
  if (dialog.exec() != QDialog::Accepted) return;
  const TArrangeSettings settings = dialog.Settings();
  settings.Save(settings_.get());
  const std::vector<TObjectBounds> frames = ArrangedFrames(settings, aspects, pageWidth, pageHeight);
  if (frames.empty()) {
    ShowHelpMessage(QStringLiteral("Arrange on Page"),
                    QStringLiteral("The margins and gaps leave no room for the pictures."));
    return;
  }
  RecordWork(QStringLiteral("Arrange on Page"), [&] {
    if (dialog.PageColor() != pageColor_) {
      // As "Page Color..." does: a fresh page of the colour, the objects kept.
      pageColor_ = dialog.PageColor();
      blankPage_.Fill(pageColor_);
      VectView1->ViewBitmap().Assign(blankPage_);
      pageShown_.reset();
    }
    PlacePictures(entries, frames, settings.Replace);
  });
}

void TForm1::PlacePictures(const std::vector<int>& entries, const std::vector<TObjectBounds>& frames, bool replace) {
  // A tool other than the selection closes the text editor first.
  VectView1->SetVectInteract(pxvPutText);
  if (replace) VectView1->RemoveAllObjects();
  VectView1->SetObjKind(TEaselView::kTemplate, pxvkPicture);
  VectView1->ObjSoftShadow(TEaselView::kTemplate)->SetEnabled(false);
  std::vector<int> placed;
  for (size_t i = 0; i < frames.size() && i < entries.size(); ++i) {
    const int h = VectView1->AddObject();
    VectView1->SetObjBitmap(h, MultiView1->CheckOutBitmap(entries[i]));
    MultiView1->CheckInBitmap(entries[i]);
    const TObjectBounds& f = frames[i];
    VectView1->SetObjLeft(h, static_cast<int32_t>(f.Left));
    VectView1->SetObjTop(h, static_cast<int32_t>(f.Top));
    VectView1->SetObjWidth(h, static_cast<int32_t>(f.Width));
    VectView1->SetObjHeight(h, static_cast<int32_t>(f.Height));
    VectView1->SetObjAspectRatio(h, true);
    placed.push_back(h);
  }
  VectView1->Update();
  VectView1->SetSelection(placed);
  VectView1->SetVectInteract(pxvSelectObjects);
}

}  // namespace quill
