#include "app/undo/workhistory.h"

namespace quill {

namespace {

// Marks the history as replaying for one undo or redo, also when it throws.
class TReplaying {
 public:
  explicit TReplaying(bool& flag) : flag_(flag) { flag_ = true; }
  ~TReplaying() { flag_ = false; }
  TReplaying(const TReplaying&) = delete;
  TReplaying& operator=(const TReplaying&) = delete;

 private:
  bool& flag_;
};

}  // namespace

TWorkHistory::TWorkHistory(QObject* parent) : QObject(parent), stack_(this) {
  stack_.setUndoLimit(kStepLimit);
}

void TWorkHistory::Push(TWorkStep* step) {
  stack_.push(step);
  emit Changed();
}

QString TWorkHistory::Undo() {
  if (!stack_.canUndo()) return {};
  const QString name = stack_.undoText();
  {
    const TReplaying replaying(replaying_);
    stack_.undo();
  }
  emit Changed();
  return name;
}

QString TWorkHistory::Redo() {
  if (!stack_.canRedo()) return {};
  const QString name = stack_.redoText();
  {
    const TReplaying replaying(replaying_);
    stack_.redo();
  }
  emit Changed();
  return name;
}

void TWorkHistory::Clear() {
  stack_.clear();
  emit Changed();
}

}  // namespace quill
