/*
 * Keeps the work's undo steps in a QUndoStack and bounds both their number and the pixel data only
 * they hold. Each push, and each new limit, runs KeepWithinLimit, which drops done steps from the
 * oldest up while HistoryOnlyBytes is over the limit; dropped steps form a run at the bottom that
 * Dropped counts and CanUndo stops at. Undo and Redo raise replaying_ for the length of the stack
 * call, and every push, undo, redo, clear and new limit emits Changed.
 */
#include "app/undo/workhistory.h"

#include <unordered_map>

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

TWorkHistory::TWorkHistory(QObject* parent)
    : QObject(parent), stack_(this), pixelLimit_(TPxBitmap::DefaultMemoryBudget() / 4) {
  stack_.setUndoLimit(kStepLimit);
}

void TWorkHistory::SetPixelLimit(uint64_t bytes) {
  pixelLimit_ = bytes;
  KeepWithinLimit();
  emit Changed();
}

TWorkStep* TWorkHistory::Step(int index) const {
  // Null for a command that is not a TWorkStep; callers skip those.
  return const_cast<TWorkStep*>(dynamic_cast<const TWorkStep*>(stack_.command(index)));
}

void TWorkHistory::Push(TWorkStep* step) {
  stack_.push(step);
  KeepWithinLimit();
  emit Changed();
}

int TWorkHistory::Dropped() const {
  // Only the oldest steps are ever dropped: they lie at the bottom.
  int dropped = 0;
  while (dropped < stack_.count() && Step(dropped) != nullptr && Step(dropped)->Dropped()) ++dropped;
  return dropped;
}

uint64_t TWorkHistory::HistoryOnlyBytes() const {
  struct TSeen {
    long references = 0;
    const std::shared_ptr<const TPxBitmap>* one = nullptr;
  };
  std::unordered_map<const TPxBitmap*, TSeen> seen;
  uint64_t bytes = 0;
  // Dropped steps hold nothing any more, so counting starts above them.
  for (int i = Dropped(); i < stack_.count(); ++i) {
    const TWorkStep* step = Step(i);
    if (step == nullptr) continue;
    step->VisitPictures([&seen](const std::shared_ptr<const TPxBitmap>& picture) {
      if (!picture) return;
      TSeen& s = seen[picture.get()];
      ++s.references;
      s.one = &picture;
    });
    bytes += step->HeldBytes();
  }
  for (const auto& [bitmap, s] : seen) {
    // One stored pointer stands for all, as they share a count: e.g. a picture in two steps and
    // the work has use_count 3 against 2 references and is skipped; in two steps only, 2 against
    // 2, it is counted once, with its alpha channel.
    if (s.one->use_count() > s.references) continue;  // the work holds it too
    bytes += bitmap->ByteSize();
    if (const TPxBitmap* alpha = bitmap->AlphaChannelOrNull()) bytes += alpha->ByteSize();
  }
  return bytes;
}

void TWorkHistory::KeepWithinLimit() {
  // Only done steps, below index, are dropped, never redoable ones; the bytes are measured again
  // after each drop, which frees that step's data.
  for (int oldest = Dropped(); oldest < stack_.index() && HistoryOnlyBytes() > pixelLimit_; ++oldest)
    if (TWorkStep* step = Step(oldest)) step->Drop();
}

QString TWorkHistory::Undo() {
  if (!CanUndo()) return {};
  // Read before the stack moves, since undoText then names another step.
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
