// The window's commands on the easel: the page commands, the drawing
// settings and the object settings over the selection, and the handler that
// shows the selection's settings.
//
// "For each selected object" runs from the object selected last back to the
// one selected first, so where the controls show one object's values they
// show those of the first-selected.
#include <QAbstractButton>
#include <QCheckBox>
#include <QColorDialog>
#include <QSignalBlocker>
#include <QSlider>

#include "app/mainwindow.h"
#include "app/pagesetupdialog.h"
#include "app/widgets/colorswatch.h"
#include "app/widgets/speedbutton.h"

namespace quill {

namespace {

TColor FromQColor(const QColor& colour) {
  return RGBColor(static_cast<uint8_t>(colour.red()), static_cast<uint8_t>(colour.green()),
                  static_cast<uint8_t>(colour.blue()));
}

}  // namespace

void TForm1::BindEaselCommands() {
  PageSetupDialog1 = new TPageSetupDialog(this);
  connect(bt_NewPage, &QAbstractButton::clicked, this, [this] { bt_NewPageClick(); });
  connect(NewPage2, &QAction::triggered, this, [this] { bt_NewPageClick(); });
  connect(bt_PageSetup, &QAbstractButton::clicked, this, [this] { bt_PageSetupClick(); });
  connect(PageSetup1, &QAction::triggered, this, [this] { bt_PageSetupClick(); });
  connect(bt_ColorPaper, &QAbstractButton::clicked, this, [this] { bt_ColorPaperClick(); });
  connect(bt_Fit, &QAbstractButton::clicked, this, [this] { bt_FitClick(); });

  connect(bt_ColorShape, &QAbstractButton::clicked, this, [this] { bt_ColorShapeClick(); });
  connect(LMDSpeedButton6, &QAbstractButton::clicked, this, [this] { LMDSpeedButton6Click(); });

  connect(tb_Transparency, &QSlider::valueChanged, this, [this] { tb_TransparencyChange(); });
  connect(cb_AspectRatio, &QAbstractButton::clicked, this, [this] { cb_AspectRatioClick(); });
  connect(chb_Antialiasing, &QAbstractButton::clicked, this, [this] { chb_AntialiasingClick(); });
  connect(chb_SoftShadow, &QAbstractButton::clicked, this, [this] { chb_SoftShadowClick(); });
  connect(bt_DeleteObject, &QAbstractButton::clicked, this, [this] { bt_DeleteObjectClick(); });
  connect(DeleteObject2, &QAction::triggered, this, [this] { bt_DeleteObjectClick(); });

  VectView1->OnSelectObject = [this](TPxView*) { VectView1SelectObject(); };
  // The box shows the easel's smoothing; both start off.
  VectView1->SetObjAntialias(chb_Antialiasing->isChecked());
}

// --- page commands ------------------------------------------------------------

void TForm1::bt_NewPageClick() {
  VectView1->ClearBitmap();
  VectView1->ViewBitmap().Assign(blankPage_);
  VectView1->Update();
}

void TForm1::bt_PageSetupClick() {
  PageSetupDialog1->SetSetup(printSetup_);
  if (PageSetupDialog1->exec() != QDialog::Accepted) return;
  printSetup_ = PageSetupDialog1->Setup();
  pageWidth_ = printSetup_.PaperWidth();
  pageHeight_ = printSetup_.PaperHeight();
  ResetPage();
}

void TForm1::bt_ColorPaperClick() {
  ColorDialog1->setCurrentColor(ToQColor(pageColor_));
  if (ColorDialog1->exec() != QDialog::Accepted) return;
  pageColor_ = FromQColor(ColorDialog1->currentColor());
  blankPage_.Fill(pageColor_);
  VectView1->ViewBitmap().Assign(blankPage_);
  VectView1->Update();
}

void TForm1::bt_FitClick() {
  VectView1->SetAutoFit(bt_Fit->isChecked());
  VectView1->Update();
}

// --- drawing settings ---------------------------------------------------------------

void TForm1::bt_ColorShapeClick() {
  if (ColorDialog2->exec() != QDialog::Accepted) return;
  brushColor_ = FromQColor(ColorDialog2->currentColor());
  Shape2->SetFill(brushColor_);
  VectView1->SetObjBrushColor(TEaselView::kTemplate, brushColor_);
  // The shapes without a border draw their outline in the fill colour.
  if (bt_AddCircle->isChecked() || bt_AddRectangle->isChecked()) {
    VectView1->SetObjPenColor(TEaselView::kTemplate, brushColor_);
    VectView1->SetObjPenWidth(TEaselView::kTemplate, penWidth_);
  }
}

void TForm1::LMDSpeedButton6Click() {
  if (ColorDialog3->exec() != QDialog::Accepted) return;
  penColor_ = FromQColor(ColorDialog3->currentColor());
  Shape3->SetFill(penColor_);
  VectView1->SetObjPenColor(TEaselView::kTemplate, penColor_);
}

// --- object settings over the selection ------------------------------------------------

template <typename Change>
void TForm1::ForEachSelectedObject(Change change) {
  for (int i = VectView1->SelObjectsCount() - 1; i >= 0; --i) change(VectView1->SelObjects(i));
}

void TForm1::tb_TransparencyChange() {
  const int transparency = tb_Transparency->value();
  ForEachSelectedObject([&](int h) { VectView1->SetObjTransparency(h, transparency); });
  VectView1->Update();
}

void TForm1::cb_AspectRatioClick() {
  const bool on = cb_AspectRatio->isChecked();
  ForEachSelectedObject([&](int h) { VectView1->SetObjAspectRatio(h, on); });
  VectView1->Update();
}

void TForm1::chb_AntialiasingClick() {
  VectView1->SetObjAntialias(chb_Antialiasing->isChecked());
  VectView1->Update();
}

void TForm1::chb_SoftShadowClick() {
  const bool on = chb_SoftShadow->isChecked();
  ForEachSelectedObject([&](int h) {
    if (TPxVSoftShadow* shadow = VectView1->ObjSoftShadow(h)) shadow->SetEnabled(on);
  });
  VectView1->Update();
}

void TForm1::bt_DeleteObjectClick() {
  ForEachSelectedObject([&](int h) { VectView1->RemoveObject(h); });
  VectView1->Update();
}

// --- the easel's events -------------------------------------------------------------------

void TForm1::VectView1SelectObject() {
  // Showing the values must not write them back to the objects.
  const QSignalBlocker quietSlider(tb_Transparency);
  ForEachSelectedObject([&](int h) {
    tb_Transparency->setValue(VectView1->ObjTransparency(h));
    if (const TPxVSoftShadow* shadow = VectView1->ObjSoftShadow(h)) chb_SoftShadow->setChecked(shadow->Enabled());
    cb_AspectRatio->setChecked(VectView1->ObjAspectRatio(h));
  });
}

}  // namespace quill
