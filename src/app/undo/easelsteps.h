#pragma once
// The easel's part of the work's history. TEaselRecorder keeps the state of
// the easel's objects as the last step left it; at each checkpoint it
// compares the easel with that state and records what changed as one step:
// the objects changed (each before and after, its picture held by
// reference, not copied) and the z-order before and after. The selection
// is no part of a step: after an undo or a redo the objects it changed are
// the ones selected, so that the user sees what came back.
//
// The window records its object commands as checkpoints with their names
// ("Flip Left"); the mouse's changes reach a checkpoint through the easel's
// events and are named after what changed ("Move", "Resize", "Create
// Line", "Crop"). Consecutive checkpoints with the same merge key (the steps of one
// drag) become one step.
#include <QString>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "app/undo/workhistory.h"
#include "easel/pxvectview.h"

namespace quill {

// What one step changed on the easel.
struct TEaselChange {
  using TState = std::optional<TPxVectView::TObjectState>;
  struct TObject {
    int Handle = 0;
    TState Before, After;  // nothing: the object did not exist
  };
  std::vector<TObject> Objects;
  std::vector<int> ZOrderBefore, ZOrderAfter;

  // No object changed and the z-order stayed.
  bool Empty() const { return Objects.empty() && ZOrderBefore == ZOrderAfter; }
  // Takes `later` in: the objects end as `later` leaves them.
  void Append(const TEaselChange& later);
};

// The name of a change made with the mouse: "Move", "Resize", "Create
// Line", "Remove 3 Objects", "Edit Text", "Crop", "Restack" or "Change".
QString DescribeEaselChange(const TEaselChange& change);

class TEaselStep;

class TEaselRecorder {
 public:
  TEaselRecorder(TPxVectView& easel, TWorkHistory& history);

  // The easel as it is now becomes the state the next step starts from.
  void Reset();
  // Records the objects' change since the last checkpoint as a step named
  // `name` (after the change when empty); nothing when no object changed.
  // A step right after one with the same non-zero `mergeKey` joins it.
  // Ignored while the history replays a step, and while paused unless
  // `evenInCommand` (a text edit that a command ends is a step of its own,
  // before the command's).
  void Checkpoint(const QString& name = {}, uint64_t mergeKey = 0, bool evenInCommand = false);
  // The same change as a step for the caller to push (with the other
  // parts of a command); null when no object changed.
  std::unique_ptr<TEaselStep> Record(const QString& name = {}, uint64_t mergeKey = 0);
  // While a pause lives the easel's events record nothing: a command of
  // the window checkpoints once, after all its changes.
  class TPause {
   public:
    explicit TPause(TEaselRecorder& recorder) : recorder_(recorder) { ++recorder_.paused_; }
    ~TPause() { --recorder_.paused_; }
    TPause(const TPause&) = delete;
    TPause& operator=(const TPause&) = delete;

   private:
    TEaselRecorder& recorder_;
  };
  bool Paused() const { return paused_ > 0 || history_.Replaying(); }

  // Puts the easel's objects and z-order as one side of a step says and
  // selects the objects the step changed (keeping the selection when it
  // changed none that lives); the state recorded follows.
  void Apply(const TEaselChange& change, bool after);

 private:
  struct TSnapshot {
    std::map<int, TPxVectView::TObjectState> Objects;
    std::vector<int> ZOrder;
  };
  TSnapshot Capture() const;
  TEaselChange Compare(const TSnapshot& before, const TSnapshot& after) const;

  TPxVectView& easel_;
  TWorkHistory& history_;
  TSnapshot recorded_;
  int paused_ = 0;
};

// One step of the easel.
class TEaselStep : public TWorkStep {
 public:
  TEaselStep(TEaselRecorder& recorder, TEaselChange change, const QString& name, uint64_t mergeKey);

  int id() const override;
  bool mergeWith(const QUndoCommand* other) override;
  const TEaselChange& Change() const { return change_; }
  void VisitPictures(const TPictureVisitor& visit) const override;

 protected:
  void Redo() override { recorder_.Apply(change_, true); }
  void Undo() override { recorder_.Apply(change_, false); }
  void Release() override { change_ = TEaselChange{}; }

 private:
  TEaselRecorder& recorder_;
  TEaselChange change_;
  bool named_;  // the window named it; otherwise the name follows the change
  uint64_t mergeKey_;
};

}  // namespace quill
