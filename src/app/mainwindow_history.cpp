// Undo and redo: the window's history of the work, the items "Undo <step>"
// and "Redo <step>" of the context menu (Ctrl+Z; Ctrl+Shift+Z and Ctrl+Y),
// and the recording of the easel's changes, those of the window's commands
// and those the mouse makes.
#include <QAction>

#include "app/mainwindow.h"

namespace quill {

void TForm1::CreateHistory() {
  history_ = std::make_unique<TWorkHistory>();
  easelRecorder_ = std::make_unique<TEaselRecorder>(*VectView1, *history_);
  connect(history_.get(), &TWorkHistory::Changed, this, [this] { ShowHistoryActions(); });
  connect(Undo1, &QAction::triggered, this, [this] { Undo1Click(); });
  connect(Redo1, &QAction::triggered, this, [this] { Redo1Click(); });

  // What the mouse changes on the easel: each step of a drag (joined into
  // one step per drag), a new object, the end of a text edit.
  TPxVectView& easel = *VectView1;
  const auto dragKey = [&easel] { return kDragStepKey | easel.PressSerial(); };
  easel.OnObjectsDragged = [this, dragKey](TPxView*) { easelRecorder_->Checkpoint({}, dragKey()); };
  easel.OnVectorialChanged = [this, dragKey, before = std::move(easel.OnVectorialChanged)](TPxView* sender) {
    if (before) before(sender);
    easelRecorder_->Checkpoint({}, VectView1->ObjectDragging() ? dragKey() : 0);
  };
  ShowHistoryActions();
}

void TForm1::RecordEasel(const QString& name, const std::function<void()>& change, uint64_t mergeKey) {
  {
    const TEaselRecorder::TPause pause(*easelRecorder_);
    change();
  }
  easelRecorder_->Checkpoint(name, mergeKey);
}

void TForm1::ForgetHistory() {
  easelRecorder_->Reset();
  history_->Clear();
}

// --- the menu items ----------------------------------------------------------------

void TForm1::ShowHistoryActions() {
  Undo1->setEnabled(history_->CanUndo());
  Undo1->setText(history_->CanUndo() ? QStringLiteral("Undo %1").arg(history_->UndoName()) : QStringLiteral("Undo"));
  Redo1->setEnabled(history_->CanRedo());
  Redo1->setText(history_->CanRedo() ? QStringLiteral("Redo %1").arg(history_->RedoName()) : QStringLiteral("Redo"));
}

void TForm1::Undo1Click() {
  // A text being edited is a step of its own before anything is undone.
  VectView1->EndTextEdit();
  const QString name = history_->Undo();
  if (name.isEmpty()) return;
  AfterReplay();
  ShowHelpMessage(QStringLiteral("Undo"), QStringLiteral("%1 undone \u2014 Ctrl+Y does it again.").arg(name));
}

void TForm1::Redo1Click() {
  VectView1->EndTextEdit();
  const QString name = history_->Redo();
  if (name.isEmpty()) return;
  AfterReplay();
  ShowHelpMessage(QStringLiteral("Redo"), QStringLiteral("%1 done again \u2014 Ctrl+Z undoes it.").arg(name));
}

void TForm1::AfterReplay() {
  VectView1SelectObject();
  VectView1->Update();
}

}  // namespace quill
