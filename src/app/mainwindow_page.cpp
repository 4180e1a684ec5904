// The easel and the page: the view that shows the page, the blank page the
// easel is reset from, and the colour dialogs that remember the colours.
#include <QBoxLayout>
#include <QColorDialog>

#include "app/artwork.h"
#include "app/mainwindow.h"
#include "app/widgets/colorswatch.h"
#include "common/numbers.h"
#include "platform/gui/qimagebridge.h"

namespace quill {

namespace {

QColorDialog* ColorDialog(const char* name, QWidget* owner) {
  auto* dialog = new QColorDialog(owner);
  dialog->setObjectName(QString::fromLatin1(name));
  return dialog;
}

}  // namespace

void TForm1::CreateEasel(QBoxLayout* bevel) {
  VectView1 = std::make_unique<TEaselView>();
  // Black around the page, but the tiled dark canvas covers all of it: the
  // black shows only inside a cleared page.
  VectView1->SetBackground(clBlack);
  VectView1->SetBorderStyle(bsNone);
  VectView1->SetParentCtl3D(false);
  VectView1->SetAutoFit(true);
  // Pictures are reduced with a low-pass filter whenever the easel is at
  // rest and when the page is flattened, so that fine detail does not turn
  // into moiré on screen or on paper; a drag still stretches them fast.
  VectView1->SetBitmapResampleFilter(rfSmooth);
  const auto tile = [](int density) {
    TPxBitmap wallpaper;
    CopyFromQImage(wallpaper, EaselWallpaper(density));
    return wallpaper;
  };
  VectView1->SetWallPaper(tile(1));
  for (int density : kArtDensities)
    if (density > 1) VectView1->SetDenseWallPaper(density, tile(density));
  VectView1->SetWallPaperStyle(pxwoTile);

  VectView1Host = std::make_unique<TPxViewHost>(*VectView1);
  VectView1Host->setObjectName(QStringLiteral("VectView1"));
  bevel->addWidget(VectView1Host.get());
}

void TForm1::CreateColorDialogs() {
  ColorDialog1 = ColorDialog("ColorDialog1", this);
  ColorDialog2 = ColorDialog("ColorDialog2", this);
  ColorDialog3 = ColorDialog("ColorDialog3", this);
}

void TForm1::RememberDialogColours() {
  ColorDialog1->setCurrentColor(ToQColor(pageColor_));
  ColorDialog2->setCurrentColor(ToQColor(brushColor_));
  ColorDialog3->setCurrentColor(ToQColor(penColor_));
}

void TForm1::ResetPage() {
  // One page pixel per tenth of the paper unit: 0.1 mm for A4 in hundredths
  // of a millimetre, so 21000 × 29700 becomes 2100 × 2970 pixels.
  blankPage_.Allocate(Div(pageWidth_, 10), Div(pageHeight_, 10), pxpf24RGB);
  blankPage_.Fill(pageColor_);
  VectView1->ViewBitmap().Assign(blankPage_);
  pageShown_.reset();
  VectView1->Update();
}

void TForm1::ClearEasel() { VectView1->ClearBitmap(); }

}  // namespace quill
