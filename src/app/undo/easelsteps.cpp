/*
 * Records the easel's edits for undo. The recorder snapshots every object's state and the z-order,
 * and at each checkpoint compares the easel with the last snapshot; the difference becomes a
 * TEaselStep pushed onto the work history. Undo and redo hand the change back to the recorder's
 * Apply, which sets one side of each object under a pause, so that the easel's own events record
 * nothing, and then snapshots again. Steps with the same non-zero merge key fold together through
 * Append, and an unnamed step renames itself from what the merged change holds.
 */
#include "app/undo/easelsteps.h"

#include <algorithm>

namespace quill {

namespace {

// Every mergeable easel step reports this id; steps are merged only when they share it, and
// mergeWith then tells them apart by merge key and recorder.
constexpr int kEaselStepId = 1;

using TState = TEaselChange::TState;

// Fills "Create %1"; pxvkNone and any kind not listed read as "Object".
QString KindName(TPxVObjectKind kind) {
  switch (kind) {
    case pxvkLine: return QStringLiteral("Line");
    case pxvkBox: return QStringLiteral("Rectangle");
    case pxvkEllipse: return QStringLiteral("Ellipse");
    case pxvkPicture: return QStringLiteral("Picture");
    case pxvkCurve: return QStringLiteral("Curve");
    case pxvkText: return QStringLiteral("Text Box");
    case pxvkNone: break;
  }
  return QStringLiteral("Object");
}

// The record with the frame of `other`: equal to `other` when only the
// frame differs.
TPxVObject WithFrameOf(TPxVObject record, const TPxVObject& other) {
  record.Frame = other.Frame;
  return record;
}

// Like WithFrameOf, for the text and its character formats.
TPxVObject WithTextOf(TPxVObject record, const TPxVObject& other) {
  record.Text = other.Text;
  record.CharFormatIndices = other.CharFormatIndices;
  record.CharFormats = other.CharFormats;
  return record;
}

TPxVObject WithCropOf(TPxVObject record, const TPxVObject& other) {
  record.Crop = other.Crop;
  return record;
}

// Absolute values, so a frame whose corners swap keeps its size: X1 = 10, X2 = 30 and X1 = 30, X2
// = 10 both give a width of 20.
int Width(const TPxVFrame& f) { return std::abs(f.X2 - f.X1); }
int Height(const TPxVFrame& f) { return std::abs(f.Y2 - f.Y1); }

}  // namespace

// --- changes ------------------------------------------------------------------

void TEaselChange::Append(const TEaselChange& later) {
  // An object already in this change keeps its first Before and takes only the later After, so the
  // merged step spans the whole drag.
  for (const TObject& next : later.Objects) {
    const auto mine = std::find_if(Objects.begin(), Objects.end(), [&](const TObject& o) { return o.Handle == next.Handle; });
    if (mine != Objects.end())
      mine->After = next.After;
    else
      Objects.push_back(next);
  }
  // An object that ends as it began drops out, e.g. one dragged right and then back to where it
  // started.
  std::erase_if(Objects, [](const TObject& o) { return o.Before == o.After; });
  // ZOrderBefore stays as this change's own, so the z-order also spans both steps.
  ZOrderAfter = later.ZOrderAfter;
}

QString DescribeEaselChange(const TEaselChange& change) {
  int created = 0, removed = 0, changed = 0;
  // These flags start true and only narrow over changed objects; they are consulted only when
  // every object was changed, neither created nor removed.
  bool framesOnly = true, sameSizes = true, textOnly = true, cropsOnly = true;
  TPxVObjectKind createdKind = pxvkNone;
  for (const TEaselChange::TObject& o : change.Objects) {
    if (!o.Before) {
      ++created;
      // With several objects created this keeps the last one's kind, but it is used only when
      // exactly one was created.
      createdKind = o.After->Record.Kind;
    } else if (!o.After) {
      ++removed;
    } else {
      ++changed;
      const TPxVObject& before = o.Before->Record;
      const TPxVObject& after = o.After->Record;
      const bool samePicture = o.Before->Picture == o.After->Picture;
      // Putting after's frame into before and getting after means only the frame differed; the
      // picture must also be the same one held by reference.
      framesOnly = framesOnly && samePicture && WithFrameOf(before, after) == after;
      sameSizes = sameSizes && Width(before.Frame) == Width(after.Frame) && Height(before.Frame) == Height(after.Frame);
      textOnly = textOnly && samePicture && WithTextOf(before, after) == after;
      cropsOnly = cropsOnly && samePicture && WithCropOf(before, after) == after;
    }
  }
  // One new line gives "Create Line"; three new objects give "Create 3 Objects".
  if (created > 0 && removed == 0 && changed == 0)
    return created == 1 ? QStringLiteral("Create %1").arg(KindName(createdKind)) : QStringLiteral("Create %1 Objects").arg(created);
  if (removed > 0 && created == 0 && changed == 0)
    return removed == 1 ? QStringLiteral("Remove Object") : QStringLiteral("Remove %1 Objects").arg(removed);
  if (changed > 0 && created == 0 && removed == 0) {
    // A frame going from (0,0)-(20,10) to (5,5)-(25,15) keeps 20 × 10, so it is "Move"; any
    // changed width or height makes it "Resize".
    if (framesOnly) return sameSizes ? QStringLiteral("Move") : QStringLiteral("Resize");
    if (textOnly) return QStringLiteral("Edit Text");
    if (cropsOnly) return QStringLiteral("Crop");
  }
  if (change.Objects.empty() && change.ZOrderBefore != change.ZOrderAfter) return QStringLiteral("Restack");
  // Reached by mixed creations, removals and changes, or by changes that alter more than one kind
  // of field.
  return QStringLiteral("Change");
}

// --- the recorder -----------------------------------------------------------------

TEaselRecorder::TEaselRecorder(TPxVectView& easel, TWorkHistory& history) : easel_(easel), history_(history) { Reset(); }

// Only objects listed in the z-order whose state the easel reports are captured.
TEaselRecorder::TSnapshot TEaselRecorder::Capture() const {
  TSnapshot snapshot;
  for (int handle : easel_.ZOrder())
    if (auto state = easel_.ObjectState(handle)) snapshot.Objects.emplace(handle, std::move(*state));
  // The text of an object open in the editor is lent to it and changes
  // with every key: it counts as it was until the edit ends.
  const int edited = easel_.EditedObject();
  const auto editing = snapshot.Objects.find(edited);
  const auto before = recorded_.Objects.find(edited);
  // Applies only when the edited object was in the last snapshot; an object being edited that has
  // never been recorded is captured with its live text.
  if (editing != snapshot.Objects.end() && before != recorded_.Objects.end())
    editing->second.Record = WithTextOf(editing->second.Record, before->second.Record);
  snapshot.ZOrder = easel_.ZOrder();
  return snapshot;
}

TEaselChange TEaselRecorder::Compare(const TSnapshot& before, const TSnapshot& after) const {
  TEaselChange change;
  const auto state = [](const TSnapshot& s, int handle) -> TState {
    const auto found = s.Objects.find(handle);
    if (found == s.Objects.end()) return std::nullopt;
    return found->second;
  };
  for (const auto& [handle, object] : before.Objects) {
    const auto now = after.Objects.find(handle);
    // An object gone from the easel gets an empty After.
    if (now == after.Objects.end() || !(now->second == object)) change.Objects.push_back({handle, object, state(after, handle)});
  }
  for (const auto& [handle, object] : after.Objects)
    if (!before.Objects.contains(handle)) change.Objects.push_back({handle, std::nullopt, object});
  change.ZOrderBefore = before.ZOrder;
  change.ZOrderAfter = after.ZOrder;
  return change;
}

void TEaselRecorder::Reset() { recorded_ = Capture(); }

void TEaselRecorder::Checkpoint(const QString& name, uint64_t mergeKey, bool evenInCommand) {
  // While the history replays, Apply recaptures the easel itself, so a checkpoint here would
  // record the replay as a new step.
  if (history_.Replaying() || (paused_ > 0 && !evenInCommand)) return;
  if (std::unique_ptr<TEaselStep> step = Record(name, mergeKey)) history_.Push(step.release());
}

std::unique_ptr<TEaselStep> TEaselRecorder::Record(const QString& name, uint64_t mergeKey) {
  TSnapshot now = Capture();
  TEaselChange change = Compare(recorded_, now);
  // The snapshot advances even when nothing changed, so the next checkpoint compares against the
  // easel as it is now.
  recorded_ = std::move(now);
  if (change.Empty()) return nullptr;
  return std::make_unique<TEaselStep>(*this, std::move(change), name, mergeKey);
}

void TEaselRecorder::Apply(const TEaselChange& change, bool after) {
  {
    // SetObjectState and SetZOrder make the easel raise events whose checkpoints must not record;
    // the pause ends before the snapshot below.
    const TPause pause(*this);
    std::vector<int> touched;
    for (const TEaselChange::TObject& o : change.Objects) {
      const TState& state = after ? o.After : o.Before;
      easel_.SetObjectState(o.Handle, state);
      // Only objects that exist on the side applied are selected.
      if (state) touched.push_back(o.Handle);
    }
    easel_.SetZOrder(after ? change.ZOrderAfter : change.ZOrderBefore);
    // Objects gone leave the selection (SetObjectState took them out).
    easel_.SetSelection(touched.empty() ? easel_.Selection() : touched);
  }
  // The recorded state now matches the easel, so the next checkpoint compares from the step just
  // applied.
  recorded_ = Capture();
}

// --- the step -----------------------------------------------------------------------

TEaselStep::TEaselStep(TEaselRecorder& recorder, TEaselChange change, const QString& name, uint64_t mergeKey)
    : TWorkStep(name.isEmpty() ? DescribeEaselChange(change) : name),
      recorder_(recorder),
      change_(std::move(change)),
      named_(!name.isEmpty()),
      mergeKey_(mergeKey) {}

// Visits the pictures of both sides, skipping a side where the object did not exist.
void TEaselStep::VisitPictures(const TPictureVisitor& visit) const {
  for (const TEaselChange::TObject& o : change_.Objects) {
    if (o.Before) visit(o.Before->Picture);
    if (o.After) visit(o.After->Picture);
  }
}

// -1 keeps an unkeyed step from ever merging.
int TEaselStep::id() const { return mergeKey_ != 0 ? kEaselStepId : -1; }

bool TEaselStep::mergeWith(const QUndoCommand* other) {
  const auto* next = dynamic_cast<const TEaselStep*>(other);
  // Merges only steps of the same drag on the same recorder.
  if (next == nullptr || next->mergeKey_ != mergeKey_ || &next->recorder_ != &recorder_) return false;
  change_.Append(next->change_);
  // A step named by the window keeps its name; an unnamed one follows the merged change, e.g.
  // "Move" becoming "Resize".
  if (!named_) setText(DescribeEaselChange(change_));
  // A drag that ends where it began leaves nothing to undo.
  setObsolete(change_.Empty());
  return true;
}

}  // namespace quill
