#pragma once
// TWorkHistory: the steps of the work that can be undone and redone, in the
// order they were made, kept by a QUndoStack.
//
// A step is made after its change: the window changes the work first, then
// records what changed as a TWorkStep (the first redo, which the stack runs
// when a step is pushed, has nothing to do). Undoing a step puts the work
// back as it was before it, redoing it as it was after it.
//
// The history holds at most kStepLimit steps; the stack drops the oldest.
// It also drops the oldest steps while the pixel data that only the history
// holds (pictures and pages no longer in the work, palette entries taken
// out) is more than a quarter of the bitmap memory budget: a step dropped
// lets its data go and is not undone again.
#include <QObject>
#include <QString>
#include <QUndoCommand>
#include <QUndoStack>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "common/pxbitmap.h"

namespace quill {

// Called with every picture or page a step holds by reference.
using TPictureVisitor = std::function<void(const std::shared_ptr<const TPxBitmap>&)>;

class TWorkStep : public QUndoCommand {
 public:
  explicit TWorkStep(const QString& name) : QUndoCommand(name) {}

  // Puts the work as the step leaves it (after) or found it.
  void Replay(bool after) {
    if (after)
      Redo();
    else
      Undo();
  }
  // The pictures and pages the step holds; null ones are skipped by the
  // callers.
  virtual void VisitPictures(const TPictureVisitor&) const {}
  // Bytes of pixel data the step holds that nothing else does and that no
  // picture counts (palette entries taken out).
  virtual uint64_t HeldBytes() const { return 0; }
  // The history lets the step go: it keeps nothing any more.
  void Drop() {
    dropped_ = true;
    Release();
  }
  bool Dropped() const { return dropped_; }

  void redo() final {
    // Pushed after the change: the work is as the step leaves it already.
    if (!pushed_) {
      pushed_ = true;
      return;
    }
    Redo();
  }
  void undo() final { Undo(); }

 protected:
  virtual void Redo() = 0;
  virtual void Undo() = 0;
  // Lets go of everything the step keeps.
  virtual void Release() = 0;

 private:
  bool pushed_ = false;
  bool dropped_ = false;
};

// Several steps made by one command (adding a page changes the easel, its
// page and the Pages Palette): done in order, undone in reverse.
class TCompoundStep : public TWorkStep {
 public:
  TCompoundStep(const QString& name, std::vector<std::unique_ptr<TWorkStep>> parts)
      : TWorkStep(name), parts_(std::move(parts)) {}
  void VisitPictures(const TPictureVisitor& visit) const override {
    for (const auto& part : parts_) part->VisitPictures(visit);
  }
  uint64_t HeldBytes() const override {
    uint64_t bytes = 0;
    for (const auto& part : parts_) bytes += part->HeldBytes();
    return bytes;
  }

 protected:
  void Redo() override {
    for (auto& part : parts_) part->Replay(true);
  }
  void Undo() override {
    for (auto part = parts_.rbegin(); part != parts_.rend(); ++part) (*part)->Replay(false);
  }
  void Release() override { parts_.clear(); }

 private:
  std::vector<std::unique_ptr<TWorkStep>> parts_;
};

class TWorkHistory : public QObject {
  Q_OBJECT

 public:
  static constexpr int kStepLimit = 200;

  explicit TWorkHistory(QObject* parent = nullptr);

  // The most pixel data the history alone may hold: a quarter of the bitmap
  // memory budget unless set.
  uint64_t PixelLimit() const { return pixelLimit_; }
  void SetPixelLimit(uint64_t bytes);
  // The pixel data only the history holds now: each picture or page once,
  // when every reference to it is the history's, and the palette entries
  // taken out.
  uint64_t HistoryOnlyBytes() const;
  // The oldest steps dropped for memory, no longer undone.
  int Dropped() const;

  // Takes the step over; it may merge into the step before it.
  void Push(TWorkStep* step);
  bool CanUndo() const { return stack_.index() > Dropped(); }
  bool CanRedo() const { return stack_.canRedo(); }
  // The names of the steps the next undo and redo would take.
  QString UndoName() const { return CanUndo() ? stack_.undoText() : QString(); }
  QString RedoName() const { return stack_.redoText(); }
  // Undoes or redoes one step; nothing when there is none. Returns the
  // step's name, empty when nothing happened.
  QString Undo();
  QString Redo();
  // Steps held (undone ones included) and how many of them are done.
  int Count() const { return stack_.count(); }
  int Index() const { return stack_.index(); }
  // Forgets every step (the work was replaced as a whole).
  void Clear();
  // Set while a step is undone or redone.
  bool Replaying() const { return replaying_; }

 signals:
  // After every push, undo, redo and clear.
  void Changed();

 private:
  TWorkStep* Step(int index) const;
  // Drops the oldest steps done while the history alone holds too much.
  void KeepWithinLimit();

  QUndoStack stack_;
  bool replaying_ = false;
  uint64_t pixelLimit_;
};

}  // namespace quill
