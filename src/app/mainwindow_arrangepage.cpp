// "Arrange on Page...": the pictures chosen in the Images Palette laid out
// on the easel, or on new pages of the Pages Palette, in one step, from the
// context menu or the button under "Add Image to Page".
#include <QAction>
#include <QBoxLayout>
#include <QMenu>
#include <QSettings>

#include "app/arrangedialog.h"
#include "app/mainwindow.h"
#include "easel/picturecrop.h"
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
  // Each page's pictures and their frames.
  std::vector<TArrangedPage> pages;
  for (auto [first, last] : PageGroups(settings, entries.size())) {
    TArrangedPage page;
    page.Entries.assign(entries.begin() + static_cast<std::ptrdiff_t>(first),
                        entries.begin() + static_cast<std::ptrdiff_t>(last));
    const std::vector<double> share(aspects.begin() + static_cast<std::ptrdiff_t>(first),
                                    aspects.begin() + static_cast<std::ptrdiff_t>(last));
    page.Frames = ArrangedFrames(settings, share, pageWidth, pageHeight);
    if (page.Frames.empty()) {
      ShowHelpMessage(QStringLiteral("Arrange on Page"),
                      QStringLiteral("The margins and gaps leave no room for the pictures."));
      return;
    }
    pages.push_back(std::move(page));
  }
  const bool newColor = dialog.PageColor() != pageColor_;
  const auto useColor = [&] {
    // As "Page Color..." does: a fresh page of the colour, the objects kept.
    pageColor_ = dialog.PageColor();
    blankPage_.Fill(pageColor_);
    VectView1->ViewBitmap().Assign(blankPage_);
    pageShown_.reset();
  };
  if (settings.PicturesPerPage > 0) {
    RecordWork(QStringLiteral("Arrange on New Pages"), [&] {
      if (newColor) useColor();
      MakeArrangedPages(pages, settings.CropsToFrames());
    });
    ShowHelpMessage(QStringLiteral("Arrange on Page"),
                    pages.size() == 1 ? QStringLiteral("1 page added to the Pages Palette — Ctrl+Z takes it back.")
                                      : QStringLiteral("%1 pages added to the Pages Palette — Ctrl+Z takes them back.")
                                            .arg(pages.size()));
    return;
  }
  RecordWork(QStringLiteral("Arrange on Page"), [&] {
    if (newColor) useColor();
    PlacePictures(pages.front().Entries, pages.front().Frames, settings.Replace, settings.CropsToFrames());
  });
}

void TForm1::MakeArrangedPages(const std::vector<TArrangedPage>& pages, bool fill) {
  // The pages are made on the easel, which then gets back its own page and
  // objects (under their own handles, so that the history sees them
  // unchanged).
  const TPageState easelPage = PageState();
  std::vector<std::pair<int, TPxVectView::TObjectState>> easelObjects;
  for (int h : VectView1->ZOrder())
    if (auto object = VectView1->ObjectState(h)) easelObjects.emplace_back(h, std::move(*object));
  for (const TArrangedPage& page : pages) {
    ResetPage();
    PlacePictures(page.Entries, page.Frames, true, fill);
    AddPage();
  }
  ApplyPageState(easelPage);
  for (auto& [h, object] : easelObjects) VectView1->SetObjectState(h, std::move(object));
  VectView1->DeselectAllObjects();
  VectView1->Update();
}

void TForm1::PlacePictures(const std::vector<int>& entries, const std::vector<TObjectBounds>& frames, bool replace,
                           bool fill) {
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
    if (const TPxBitmap* picture = VectView1->ObjBitmap(h); fill && picture != nullptr && !picture->IsEmpty())
      VectView1->SetObjCrop(h, FillCrop(picture->Width(), picture->Height(), f.Width, f.Height));
    placed.push_back(h);
  }
  VectView1->Update();
  VectView1->SetSelection(placed);
  VectView1->SetVectInteract(pxvSelectObjects);
}

}  // namespace quill
