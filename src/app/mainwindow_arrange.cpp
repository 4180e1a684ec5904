// The window's commands that arrange the selected objects: align,
// distribute, same size, centre on the page and rotate in place. They sit
// in the context menu ("Rotate in Place Left/Right" beside the flips, the
// rest in its "Align" submenu); each is one step of the work's history.
//
// The rules of where objects go are in easel/objectarrange; this file reads
// the selection's bounds and writes the results back.
#include <QAction>
#include <QMenu>
#include <algorithm>

#include "app/artwork.h"
#include "app/mainwindow.h"
#include "easel/objectarrange.h"

namespace quill {

namespace {

// The bounds of an object, whichever way its corners are ordered (a line
// drawn leftwards keeps X1 > X2).
TObjectBounds BoundsOf(const TEaselView& easel, int h) {
  const auto state = easel.ObjectState(h);
  if (!state) return {};
  const TPxVFrame f = Normalized(state->Record.Frame);
  return {f.X1, f.Y1, int64_t{f.X2} - f.X1 + 1, int64_t{f.Y2} - f.Y1 + 1};
}

int32_t Clamped32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Gives the object `target` as its bounds, keeping the order of its corners.
void SetBounds(TEaselView& easel, int h, const TObjectBounds& target) {
  const auto state = easel.ObjectState(h);
  if (!state) return;
  const TPxVFrame f = state->Record.Frame;
  const TObjectBounds now = BoundsOf(easel, h);
  if (target.Width != now.Width) {
    // SetObjWidth puts X2 at X1 + width - 1; a reversed frame keeps its
    // direction with the mirrored count.
    const int64_t w = target.Width;
    easel.SetObjWidth(h, Clamped32(f.X2 >= f.X1 ? w : 2 - w));
  }
  if (target.Height != now.Height) {
    const int64_t ht = target.Height;
    easel.SetObjHeight(h, Clamped32(f.Y2 >= f.Y1 ? ht : 2 - ht));
  }
  // Moved by the difference, as SetObjLeft moves the X1 corner.
  const TObjectBounds sized = BoundsOf(easel, h);
  easel.SetObjLeft(h, Clamped32(int64_t{easel.ObjLeft(h)} + target.Left - sized.Left));
  easel.SetObjTop(h, Clamped32(int64_t{easel.ObjTop(h)} + target.Top - sized.Top));
}

}  // namespace

void TForm1::AddArrangeMenuItems() {
  RotateInPlaceLeft2 = AddMenuItem("RotateInPlaceLeft2", "Rotate in Place Left", "flip_left",
                                   QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L));
  RotateInPlaceRight2 = AddMenuItem("RotateInPlaceRight2", "Rotate in Place Right", "flip_right",
                                    QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R));
  connect(RotateInPlaceLeft2, &QAction::triggered, this, [this] { RotateSelectionInPlace(90); });
  connect(RotateInPlaceRight2, &QAction::triggered, this, [this] { RotateSelectionInPlace(270); });
  for (QAction* item : {RotateInPlaceLeft2, RotateInPlaceRight2}) ShowHelpOnHover(item);

  AlignMenu = PopupMenu1->addMenu(MenuIcon(QStringLiteral("align_center")), QStringLiteral("Align"));
  AlignMenu->setObjectName(QStringLiteral("AlignMenu"));
  AlignMenu->menuAction()->setObjectName(QStringLiteral("AlignMenuItem"));
  addAction(AlignMenu->menuAction());
  const auto add = [this](const char* name, const char* caption, auto arrange) {
    auto* item = AlignMenu->addAction(QString::fromLatin1(caption));
    item->setObjectName(QString::fromLatin1(name));
    connect(item, &QAction::triggered, this,
            [this, caption, arrange] { ArrangeSelection(QString::fromLatin1(caption), arrange); });
    ShowHelpOnHover(item);
  };
  using V = std::vector<TObjectBounds>;
  add("AlignLeft", "Align Left", [](V v, int, int) { return Aligned(std::move(v), TAlignEdge::Left); });
  add("AlignCentre", "Align Centre", [](V v, int, int) { return Aligned(std::move(v), TAlignEdge::Centre); });
  add("AlignRight", "Align Right", [](V v, int, int) { return Aligned(std::move(v), TAlignEdge::Right); });
  add("AlignTop", "Align Top", [](V v, int, int) { return Aligned(std::move(v), TAlignEdge::Top); });
  add("AlignMiddle", "Align Middle", [](V v, int, int) { return Aligned(std::move(v), TAlignEdge::Middle); });
  add("AlignBottom", "Align Bottom", [](V v, int, int) { return Aligned(std::move(v), TAlignEdge::Bottom); });
  AlignMenu->addSeparator();
  add("DistributeHorizontally", "Distribute Horizontally",
      [](V v, int, int) { return Distributed(std::move(v), TAxis::Horizontal); });
  add("DistributeVertically", "Distribute Vertically",
      [](V v, int, int) { return Distributed(std::move(v), TAxis::Vertical); });
  AlignMenu->addSeparator();
  add("SameWidth", "Same Width", [](V v, int, int) { return SameMeasure(std::move(v), TSameMeasure::Width); });
  add("SameHeight", "Same Height", [](V v, int, int) { return SameMeasure(std::move(v), TSameMeasure::Height); });
  add("SameSize", "Same Size", [](V v, int, int) { return SameMeasure(std::move(v), TSameMeasure::Size); });
  AlignMenu->addSeparator();
  add("CentreHorizontally", "Centre on Page Horizontally",
      [](V v, int w, int h) { return CentredOnPage(std::move(v), w, h, true, false); });
  add("CentreVertically", "Centre on Page Vertically",
      [](V v, int w, int h) { return CentredOnPage(std::move(v), w, h, false, true); });
  add("CentreOnPage", "Centre on Page", [](V v, int w, int h) { return CentredOnPage(std::move(v), w, h, true, true); });
  // Leaving the menu, the panel shows its default text again.
  connect(PopupMenu1, &QMenu::aboutToHide, this, [this] { bt_AboutMouseExit(); });
}

void TForm1::ShowHelpOnHover(QAction* item) {
  const std::string name = item->objectName().toStdString();
  connect(item, &QAction::hovered, this, [this, name] { ShowHelpEntry(name); });
}

void TForm1::ArrangeSelection(const QString& name,
                              const std::function<std::vector<TObjectBounds>(std::vector<TObjectBounds>, int, int)>& arrange) {
  TEaselView& easel = *VectView1;
  const std::vector<int> selection = easel.Selection();
  if (selection.empty()) return;
  RecordWork(name, [&] {
    // A tool other than the selection closes the text editor first.
    easel.SetVectInteract(pxvPutText);
    std::vector<TObjectBounds> bounds;
    for (int h : selection) bounds.push_back(BoundsOf(easel, h));
    const std::vector<TObjectBounds> arranged =
        arrange(bounds, easel.ViewBitmap().Width(), easel.ViewBitmap().Height());
    for (size_t i = 0; i < selection.size(); ++i)
      if (arranged[i] != bounds[i]) SetBounds(easel, selection[i], arranged[i]);
    easel.Update();
    easel.SetVectInteract(pxvSelectObjects);
  });
}

void TForm1::RotateSelectionInPlace(double angle) {
  RecordWork(angle == 90 ? QStringLiteral("Rotate in Place Left") : QStringLiteral("Rotate in Place Right"), [&] {
    const std::vector<int> selection = VectView1->Selection();
    for (auto it = selection.rbegin(); it != selection.rend(); ++it) {
      const int h = *it;
      // The turn is about the frame's centre pixel; the object is then set
      // so that its centre stays where it was to the half pixel.
      const TObjectBounds before = BoundsOf(*VectView1, h);
      VectView1->RotateObject(h, rcObject, angle);
      TObjectBounds after = BoundsOf(*VectView1, h);
      after.Left = CentredStart(before.Left, before.Width, after.Width);
      after.Top = CentredStart(before.Top, before.Height, after.Height);
      SetBounds(*VectView1, h, after);
    }
    VectView1->Update();
  });
}

}  // namespace quill
