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
#include <QGuiApplication>
#include <QKeyEvent>
#include <QSignalBlocker>
#include <QSlider>

#include "app/mainwindow.h"
#include "app/pagesetupdialog.h"
#include "app/texteditdialogs.h"
#include "app/utext.h"
#include "app/widgets/colorswatch.h"
#include "app/widgets/speedbutton.h"
#include "common/numbers.h"
#include "easel/objectarrange.h"
#include "palettes/pxmultiview.h"
#include "platform/widgets/qtinput.h"
#include "common/pxmemoeditcharinfo.h"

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
  connect(tb_Transparency, &QSlider::sliderPressed, this, [this] { ++sliderPresses_; });
  connect(cb_AspectRatio, &QAbstractButton::clicked, this, [this] { cb_AspectRatioClick(); });
  connect(chb_Antialiasing, &QAbstractButton::clicked, this, [this] { chb_AntialiasingClick(); });
  connect(chb_SoftShadow, &QAbstractButton::clicked, this, [this] { chb_SoftShadowClick(); });
  connect(bt_DeleteObject, &QAbstractButton::clicked, this, [this] { bt_DeleteObjectClick(); });
  connect(DeleteObject2, &QAction::triggered, this, [this] { bt_DeleteObjectClick(); });
  connect(bt_RotateLeft, &QAbstractButton::clicked, this, [this] { bt_RotateLeftClick(); });
  connect(FlipLeft2, &QAction::triggered, this, [this] { bt_RotateLeftClick(); });
  connect(bt_RotateRight, &QAbstractButton::clicked, this, [this] { bt_RotateRightClick(); });
  connect(FlipRight2, &QAction::triggered, this, [this] { bt_RotateRightClick(); });
  connect(bt_FitToPage, &QAbstractButton::clicked, this, [this] { bt_FitToPageClick(); });
  connect(FittoPage2, &QAction::triggered, this, [this] { bt_FitToPageClick(); });
  connect(LMDSpeedButton8, &QAbstractButton::clicked, this, [this] { LMDSpeedButton8Click(); });
  connect(BringtoFront2, &QAction::triggered, this, [this] { LMDSpeedButton8Click(); });
  connect(LMDSpeedButton7, &QAbstractButton::clicked, this, [this] { LMDSpeedButton7Click(); });
  connect(SendtoBack2, &QAction::triggered, this, [this] { LMDSpeedButton7Click(); });
  connect(LMDSpeedButton1, &QAbstractButton::clicked, this, [this] { LMDSpeedButton1Click(); });

  connect(bt_Selection, &QAbstractButton::clicked, this, [this] { bt_SelectionClick(); });
  connect(bt_AddText, &QAbstractButton::clicked, this, [this] { bt_AddTextClick(); });
  connect(bt_AddLine, &QAbstractButton::clicked, this, [this] { bt_AddLineClick(); });
  connect(bt_AddPolyline, &QAbstractButton::clicked, this, [this] { bt_AddPolylineClick(); });
  connect(bt_AddRectangle, &QAbstractButton::clicked, this, [this] { bt_AddRectangleClick(); });
  connect(bt_AddShape, &QAbstractButton::clicked, this, [this] { bt_AddShapeClick(); });
  connect(bt_AddCircle, &QAbstractButton::clicked, this, [this] { bt_AddCircleClick(); });
  connect(bt_AddEllipse, &QAbstractButton::clicked, this, [this] { bt_AddEllipseClick(); });

  // Ctrl+F and Ctrl+G in the text editor open the standard dialogs; the
  // form owns them and outlives the editor.
  VectView1->TextEditor().SetDialogs(new TTextEditDialogs(this));
  VectView1->OnSelectObject = [this](TPxView*) { VectView1SelectObject(); };
  VectView1->OnNewObject = [this](TPxView*, int hobj) { VectView1NewObject(hobj); };
  // A double-click on a picture chooses the part of it its frame shows.
  VectView1->OnObjectDblClick = [this](TPxView*, int hobj) { VectView1->StartCropMode(hobj); };
  VectView1->OnActivateTextEdit = [this](TPxView*) { VectView1ActivateTextEdit(); };
  VectView1->OnDeactivateTextEdit = [this](TPxView*) { VectView1DeactivateTextEdit(); };
  // The box shows the easel's smoothing; both start off.
  VectView1->SetObjAntialias(chb_Antialiasing->isChecked());
}

void TForm1::BindTextStyleDialog() {
  if (ftext_ == nullptr) return;
  ftext_->CurrentCharInfo = [this] { return VectView1->CurrentCharInfo(); };
  ftext_->ApplyCharInfo = [this](const TPxMemoEditCharInfo& info) {
    VectView1->ApplyCharInfo(info);
    WorkChanged();
  };
  ftext_->OnCloseRequest = [this] {
    bt_Selection->setChecked(true);
    bt_SelectionClick();
  };
  ftext_->OnFocusEasel = [this] { VectView1Host->SetFocus(); };
  ftext_->EditorClaimsKey = [this](const QKeyEvent& key) {
    const uint16_t code = VirtualKeyOf(&key);
    return VectView1->EditedObject() >= 0 && code != 0 &&
           VectView1->TextEditor().ClaimsKey(code, ShiftStateOf(key.modifiers(), QGuiApplication::mouseButtons()));
  };
}

// --- page commands ------------------------------------------------------------

void TForm1::bt_NewPageClick() {
  RecordWork(QStringLiteral("New Page"), [this] {
    VectView1->ClearBitmap();
    VectView1->ViewBitmap().Assign(blankPage_);
    pageShown_.reset();
    VectView1->Update();
  });
}

void TForm1::bt_PageSetupClick() {
  PageSetupDialog1->SetSetup(printSetup_);
  if (PageSetupDialog1->exec() != QDialog::Accepted) return;
  RecordWork(QStringLiteral("Page Setup"), [this] {
    printSetup_ = PageSetupDialog1->Setup();
    pageWidth_ = printSetup_.PaperWidth();
    pageHeight_ = printSetup_.PaperHeight();
    ResetPage();
  });
}

void TForm1::bt_ColorPaperClick() {
  ColorDialog1->setCurrentColor(ToQColor(pageColor_));
  if (ColorDialog1->exec() != QDialog::Accepted) return;
  RecordWork(QStringLiteral("Page Color"), [this] {
    pageColor_ = FromQColor(ColorDialog1->currentColor());
    blankPage_.Fill(pageColor_);
    VectView1->ViewBitmap().Assign(blankPage_);
    pageShown_.reset();
    VectView1->Update();
  });
}

void TForm1::bt_FitClick() {
  VectView1->SetAutoFit(bt_Fit->isChecked());
  VectView1->Update();
}

// --- mouse tools -----------------------------------------------------------------

void TForm1::bt_SelectionClick() { VectView1->SetVectInteract(pxvSelectObjects); }

void TForm1::bt_AddTextClick() {
  if (!bt_AddText->isChecked()) {
    VectView1->SetVectInteract(pxvSelectObjects);
    return;
  }
  VectView1->SetVectInteract(pxvPutText);
  constexpr int kTemplate = TEaselView::kTemplate;
  VectView1->SetObjTextLockFont(kTemplate, false);
  VectView1->SetObjBrushStyle(kTemplate, bsClear);
  VectView1->SetObjTextCharBrushStyle(kTemplate, bsClear);
  VectView1->SetObjTextBorderStyle(kTemplate, psClear);
  TPxFont font;
  font.LogFont.SetFace("Arial");
  font.LogFont.Height = PointsToHeight(100);
  font.Color = 0x0000FF;  // red
  VectView1->SetObjFont(kTemplate, font);
  VectView1->SetObjAntialias(true);
  ShowAntialiasing();
}

void TForm1::bt_AddLineClick() {
  if (!bt_AddLine->isChecked()) {
    VectView1->SetVectInteract(pxvSelectObjects);
    return;
  }
  VectView1->SetObjPenColor(TEaselView::kTemplate, penColor_);
  VectView1->SetObjPenWidth(TEaselView::kTemplate, penWidth_);
  VectView1->SetVectInteract(pxvPutLine);
}

void TForm1::bt_AddPolylineClick() {
  if (!bt_AddPolyline->isChecked()) {
    VectView1->SetVectInteract(pxvSelectObjects);
    return;
  }
  VectView1->SetObjPenColor(TEaselView::kTemplate, penColor_);
  VectView1->SetObjPenWidth(TEaselView::kTemplate, penWidth_);
  VectView1->SetVectInteract(pxvPutCurve);
}

void TForm1::SetShapeTool(TPxVInteract tool, bool border) {
  VectView1->SetVectInteract(tool);
  constexpr int kTemplate = TEaselView::kTemplate;
  VectView1->SetObjHighlight(kTemplate, false);
  VectView1->SetObjBrushColor(kTemplate, brushColor_);
  VectView1->SetObjBrushStyle(kTemplate, bsSolid);
  VectView1->SetObjPenColor(kTemplate, border ? penColor_ : brushColor_);
  VectView1->SetObjPenWidth(kTemplate, penWidth_);
}

void TForm1::bt_AddRectangleClick() {
  if (!bt_AddRectangle->isChecked())
    VectView1->SetVectInteract(pxvSelectObjects);
  else
    SetShapeTool(pxvPutBox, false);
}

void TForm1::bt_AddShapeClick() {
  if (!bt_AddShape->isChecked())
    VectView1->SetVectInteract(pxvSelectObjects);
  else
    SetShapeTool(pxvPutBox, true);
}

void TForm1::bt_AddCircleClick() {
  if (!bt_AddCircle->isChecked())
    VectView1->SetVectInteract(pxvSelectObjects);
  else
    SetShapeTool(pxvPutEllipse, false);
}

void TForm1::bt_AddEllipseClick() {
  if (!bt_AddEllipse->isChecked())
    VectView1->SetVectInteract(pxvSelectObjects);
  else
    SetShapeTool(pxvPutEllipse, true);
}

void TForm1::ShowAntialiasing() {
  const QSignalBlocker quiet(chb_Antialiasing);
  chb_Antialiasing->setChecked(VectView1->ObjAntialias());
}

// --- drawing settings ---------------------------------------------------------------

void TForm1::bt_ColorShapeClick() {
  // On the brush colour, whatever was browsed and cancelled before.
  ColorDialog2->setCurrentColor(ToQColor(brushColor_));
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
  ColorDialog3->setCurrentColor(ToQColor(penColor_));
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
  RecordWork(
      QStringLiteral("Transparency"),
      [&] {
        ForEachSelectedObject([&](int h) { VectView1->SetObjTransparency(h, transparency); });
        VectView1->Update();
      },
      kSliderStepKey | sliderPresses_);
}

void TForm1::cb_AspectRatioClick() {
  const bool on = cb_AspectRatio->isChecked();
  RecordWork(QStringLiteral("Aspect Ratio"), [&] {
    ForEachSelectedObject([&](int h) { VectView1->SetObjAspectRatio(h, on); });
    VectView1->Update();
  });
}

void TForm1::chb_AntialiasingClick() {
  VectView1->SetObjAntialias(chb_Antialiasing->isChecked());
  VectView1->Update();
}

void TForm1::chb_SoftShadowClick() {
  const bool on = chb_SoftShadow->isChecked();
  RecordWork(QStringLiteral("Soft Shadow"), [&] {
    ForEachSelectedObject([&](int h) {
      if (TPxVSoftShadow* shadow = VectView1->ObjSoftShadow(h)) shadow->SetEnabled(on);
    });
    VectView1->Update();
  });
}

// Named after what went: "Remove Object", "Remove 3 Objects".
void TForm1::bt_DeleteObjectClick() {
  RecordWork({}, [&] {
    ForEachSelectedObject([&](int h) { VectView1->RemoveObject(h); });
    VectView1->Update();
  });
}

void TForm1::bt_RotateLeftClick() {
  RecordWork(QStringLiteral("Flip Left"), [&] {
    ForEachSelectedObject([&](int h) { VectView1->RotateObject(h, rcPage, 90); });
    VectView1->Update();
  });
}

void TForm1::bt_RotateRightClick() {
  RecordWork(QStringLiteral("Flip Right"), [&] {
    ForEachSelectedObject([&](int h) { VectView1->RotateObject(h, rcPage, 270); });
    VectView1->Update();
  });
}

void TForm1::LMDSpeedButton8Click() {
  // The last-selected object goes up first, so the first-selected ends on top.
  RecordWork(QStringLiteral("Bring to Front"), [&] {
    ForEachSelectedObject([&](int h) { VectView1->BringObjectToFront(h); });
    VectView1->Update();
  });
}

void TForm1::LMDSpeedButton7Click() {
  RecordWork(QStringLiteral("Send to Back"), [&] {
    ForEachSelectedObject([&](int h) { VectView1->SendObjectToBack(h); });
    VectView1->Update();
  });
}

void TForm1::bt_FitToPageClick() {
  RecordWork(QStringLiteral("Fit to Page"), [this] { FitSelectionToPage(); });
}

void TForm1::FitSelectionToPage() {
  const int pageWidth = VectView1->ViewBitmap().Width();
  const int pageHeight = VectView1->ViewBitmap().Height();
  const int count = VectView1->SelObjectsCount();
  if (count == 0) return;
  // A tool other than the selection closes the text editor first.
  VectView1->SetVectInteract(pxvPutText);
  for (int i = 0; i < count; ++i) {
    const int h = VectView1->SelObjects(i);
    VectView1->SetObjAspectRatio(h, true);
    VectView1->SetObjLeft(h, 0);
    VectView1->SetObjTop(h, 0);
    // One pixel wider than the page, as the page's own edge pixel is covered
    // too. An object of no height (a level line) stays flat.
    const int32_t height = VectView1->ObjHeight(h);
    const double ratio = static_cast<double>(VectView1->ObjWidth(h)) / height;
    VectView1->SetObjWidth(h, pageWidth + 1);
    VectView1->SetObjHeight(h, height == 0 ? 0 : static_cast<int32_t>(Round((pageWidth + 1) / ratio)));
    if (pageHeight < VectView1->ObjHeight(h)) {
      const double fitted = static_cast<double>(VectView1->ObjWidth(h)) / VectView1->ObjHeight(h);
      VectView1->SetObjHeight(h, pageHeight + 1);
      VectView1->SetObjWidth(h, static_cast<int32_t>(Round((pageHeight + 1) * fitted)));
    }
  }
  VectView1->Update();
  VectView1->SetVectInteract(pxvSelectObjects);
}

void TForm1::LMDSpeedButton1Click() {
  RecordWork(QStringLiteral("Add Picture"), [this] { AddImageToPage(); });
}

void TForm1::AddImageToPage() {
  // With no entry chosen there is no picture to place: nothing happens.
  if (MultiView1->EntryCount() == 0) return;
  const int entry = MultiView1->SelectedIndex();
  if (entry < 0) return;
  // A tool other than the selection closes the text editor first.
  VectView1->SetVectInteract(pxvPutText);

  const bool placedBefore = VectView1->ObjectsCount() > 0;
  VectView1->SetObjKind(TEaselView::kTemplate, pxvkPicture);
  VectView1->ObjSoftShadow(TEaselView::kTemplate)->SetEnabled(false);
  const int h = VectView1->AddObject();
  // The easel keeps its own copy of the picture; the palette's entry is
  // given back unchanged.
  const TPxBitmap* picture = MultiView1->CheckOutBitmap(entry);
  VectView1->SetObjBitmap(h, picture);
  MultiView1->CheckInBitmap(entry);

  VectView1->SetObjLeft(h, 0);
  VectView1->SetObjTop(h, 0);
  const int pageWidth = VectView1->ViewBitmap().Width(), pageHeight = VectView1->ViewBitmap().Height();
  VectView1->SetObjWidth(h, pageWidth / 4);
  if (const TPxBitmap* stored = VectView1->ObjBitmap(h); stored && stored->Width() > 0 && stored->Height() > 0) {
    const double ratio = static_cast<double>(stored->Width()) / stored->Height();
    VectView1->SetObjHeight(h, static_cast<int32_t>(Round(VectView1->ObjWidth(h) / ratio)));
  }
  // The first picture goes to the top left corner; later ones to the
  // middle of the page, so that each new one shows instead of landing
  // exactly over the one before.
  if (placedBefore) {
    VectView1->SetObjLeft(h, static_cast<int32_t>(CentredStart(0, pageWidth, VectView1->ObjWidth(h))));
    VectView1->SetObjTop(h, static_cast<int32_t>(CentredStart(0, pageHeight, VectView1->ObjHeight(h))));
  }
  VectView1->SetObjAspectRatio(h, true);
  VectView1->Update();
  // Only the new picture is selected, ready to be moved or sized.
  VectView1->SetSelection({h});
  VectView1->SetVectInteract(pxvSelectObjects);
}

// --- the easel's events -------------------------------------------------------------------

void TForm1::VectView1SelectObject() {
  // Another selection: the slider's next change is a step of its own.
  ++sliderPresses_;
  // Showing the values must not write them back to the objects.
  const QSignalBlocker quietSlider(tb_Transparency);
  ForEachSelectedObject([&](int h) {
    tb_Transparency->setValue(VectView1->ObjTransparency(h));
    if (const TPxVSoftShadow* shadow = VectView1->ObjSoftShadow(h)) chb_SoftShadow->setChecked(shadow->Enabled());
    cb_AspectRatio->setChecked(VectView1->ObjAspectRatio(h));
  });
}

void TForm1::VectView1NewObject(int) {
  // Every drawing tool makes one object, then the selection tool returns.
  bt_Selection->setChecked(true);
  VectView1->SetVectInteract(pxvSelectObjects);
}

void TForm1::VectView1ActivateTextEdit() {
  // A text box just drawn is a step before its text is typed; the edit's
  // own steps start.
  if (easelRecorder_) {
    easelRecorder_->Checkpoint();
    textRecorder_->Begin();
    ShowHistoryActions();
  }
  if (ftext_ == nullptr) return;
  ftext_->Text2Controls();
  ftext_->show();
  // Typing goes on in the easel's editor, not in the dialog.
  VectView1Host->SetFocus();
}

void TForm1::VectView1DeactivateTextEdit() {
  if (ftext_ != nullptr) ftext_->hide();
  // The edit is a step of its own, also when a command ended it.
  if (easelRecorder_) {
    textRecorder_->End();
    easelRecorder_->Checkpoint({}, 0, true);
    ShowHistoryActions();
  }
}

}  // namespace quill
