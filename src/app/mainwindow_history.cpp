// Undo and redo: the window's history of the work, the items "Undo <step>"
// and "Redo <step>" of the context menu (Ctrl+Z; Ctrl+Shift+Z and Ctrl+Y),
// and the recording of the work's changes: those of the window's commands,
// each one step whatever parts of the work it changed, and those the mouse
// makes on the easel. While a text box is edited, the menu items and keys
// walk the steps of that edit only.
#include <QAction>

#include "app/mainwindow.h"

namespace quill {

void TForm1::CreateHistory() {
  history_ = std::make_unique<TWorkHistory>();
  easelRecorder_ = std::make_unique<TEaselRecorder>(*VectView1, *history_);
  textRecorder_ = std::make_unique<TTextEditRecorder>(VectView1->TextEditor());
  imagesRecorder_ = std::make_unique<TPaletteRecorder>(*MultiView1, QStringLiteral("Image"));
  pagesRecorder_ = std::make_unique<TPaletteRecorder>(*MultiView2, QStringLiteral("Page"));
  recordedPage_ = PageState();
  connect(history_.get(), &TWorkHistory::Changed, this, [this] { ShowHistoryActions(); });
  connect(&textRecorder_->Steps(), &TWorkHistory::Changed, this, [this] { ShowHistoryActions(); });
  connect(Undo1, &QAction::triggered, this, [this] { Undo1Click(); });
  connect(Redo1, &QAction::triggered, this, [this] { Redo1Click(); });

  // What the mouse changes on the easel: each step of a drag (joined into
  // one step per drag), a new object, the end of a text edit; and what is
  // typed in the editor.
  TPxVectView& easel = *VectView1;
  const auto dragKey = [&easel] { return kDragStepKey | easel.PressSerial(); };
  easel.OnObjectsDragged = [this, dragKey](TPxView*) { easelRecorder_->Checkpoint({}, dragKey()); };
  easel.OnVectorialChanged = [this, dragKey, before = std::move(easel.OnVectorialChanged)](TPxView* sender) {
    if (before) before(sender);
    easelRecorder_->Checkpoint({}, VectView1->ObjectDragging() ? dragKey() : 0);
  };
  easel.TextEditor().OnChange = [this](TPxView*) { textRecorder_->Checkpoint(); };
  ShowHistoryActions();
}

TWorkHistory& TForm1::ActiveHistory() const {
  return textRecorder_ && textRecorder_->Active() ? textRecorder_->Steps() : *history_;
}

// --- recording ----------------------------------------------------------------------

void TForm1::RecordWork(const QString& name, const std::function<void()>& change, uint64_t mergeKey) {
  // A picture's crop mode ends first: what it changed is a step of its own.
  VectView1->EndCropMode();
  {
    const TEaselRecorder::TPause pause(*easelRecorder_);
    change();
  }
  std::vector<std::unique_ptr<TWorkStep>> parts;
  QString named = name;
  const auto take = [&](std::unique_ptr<TWorkStep> part) {
    if (!part) return;
    if (named.isEmpty()) named = part->text();
    parts.push_back(std::move(part));
  };
  for (TPaletteRecorder* recorder : {pagesRecorder_.get(), imagesRecorder_.get()}) {
    TPaletteChange palette = recorder->Record();
    if (palette.Empty()) continue;
    const QString described = recorder->Describe(palette);
    take(std::make_unique<TPaletteStep>(*recorder, std::move(palette), described));
  }
  take(RecordPage(name));
  take(easelRecorder_->Record(name, mergeKey));
  if (parts.empty()) return;
  if (parts.size() == 1 && (name.isEmpty() || parts.front()->text() == name)) {
    history_->Push(parts.front().release());
    return;
  }
  // Undone in reverse: the easel first, the palettes last.
  std::reverse(parts.begin(), parts.end());
  history_->Push(new TCompoundStep(named, std::move(parts)));
}

TPageState TForm1::PageState() const {
  return TPageState{printSetup_, pageWidth_, pageHeight_, pageColor_, pageShown_};
}

std::unique_ptr<TWorkStep> TForm1::RecordPage(const QString& name) {
  TPageState now = PageState();
  if (now == recordedPage_) return nullptr;
  TPageState before = std::move(recordedPage_);
  recordedPage_ = now;
  QString named = name;
  if (named.isEmpty()) named = QStringLiteral("Change Page");
  return std::make_unique<TPageStep>(named, std::move(before), std::move(now),
                                     [this](const TPageState& state) { SetPageState(state); });
}

void TForm1::SetPageState(const TPageState& state) {
  ApplyPageState(state);
  recordedPage_ = PageState();
}

void TForm1::ApplyPageState(const TPageState& state) {
  printSetup_ = state.Setup;
  pageWidth_ = state.Width;
  pageHeight_ = state.Height;
  pageColor_ = state.Color;
  RememberDialogColours();
  ResetPage();
  if (state.Shown) {
    VectView1->ViewBitmap().Assign(*state.Shown);
    pageShown_ = state.Shown;
    VectView1->Update();
  }
}

void TForm1::ForgetHistory() {
  textRecorder_->End();
  easelRecorder_->Reset();
  imagesRecorder_->Reset();
  pagesRecorder_->Reset();
  recordedPage_ = PageState();
  history_->Clear();
}

// --- the menu items ----------------------------------------------------------------

void TForm1::ShowHistoryActions() {
  const TWorkHistory& steps = ActiveHistory();
  Undo1->setEnabled(steps.CanUndo());
  Undo1->setText(steps.CanUndo() ? QStringLiteral("Undo %1").arg(steps.UndoName()) : QStringLiteral("Undo"));
  Redo1->setEnabled(steps.CanRedo());
  Redo1->setText(steps.CanRedo() ? QStringLiteral("Redo %1").arg(steps.RedoName()) : QStringLiteral("Redo"));
}

void TForm1::Undo1Click() {
  // Crop mode ends as a step of its own, the one undone.
  VectView1->EndCropMode();
  // While a text is edited, only its own steps; none left: nothing.
  const bool editing = textRecorder_->Active();
  const QString name = ActiveHistory().Undo();
  if (name.isEmpty()) return;
  if (!editing) AfterReplay();
  ShowHelpMessage(QStringLiteral("Undo"), QStringLiteral("%1 undone \u2014 Ctrl+Y does it again.").arg(name));
}

void TForm1::Redo1Click() {
  VectView1->EndCropMode();
  const bool editing = textRecorder_->Active();
  const QString name = ActiveHistory().Redo();
  if (name.isEmpty()) return;
  if (!editing) AfterReplay();
  ShowHelpMessage(QStringLiteral("Redo"), QStringLiteral("%1 done again \u2014 Ctrl+Z undoes it.").arg(name));
}

void TForm1::AfterReplay() {
  VectView1SelectObject();
  VectView1->Update();
}

}  // namespace quill
