#pragma once
// The steps of one text edit: while a text box is open in the easel's
// editor, each change of its text or formats is a step of the edit's own
// history, which Ctrl+Z and Ctrl+Y walk while the editor is open. A burst of
// typing (characters typed one after the other, each where the last one
// ended) is one step, and so is a burst of Backspace or Delete; a paste or
// a change of format is one step of its own. When the edit ends its steps
// go, and the whole edit is one step of the work's history.
//
// A step keeps only what changed: the characters (with their format
// indices) that went and came at one place, and the format table before and
// after when it changed other than in its use counts.
#include <QString>
#include <string>
#include <vector>

#include "app/undo/workhistory.h"
#include "easel/pxtextcontrol.h"

namespace quill {

struct TTextChange {
  int Start = 0;
  std::string Removed, Inserted;
  std::vector<int32_t> RemovedIndices, InsertedIndices;
  bool FormatsChanged = false;
  std::vector<TPxCharFormat> FormatsBefore, FormatsAfter;

  enum TKind { tkTyping, tkDeleting, tkFormat, tkEdit };
  TKind Kind() const;
  // Takes in a change made right after this one, when both are typing or
  // both deleting and the later one goes on where this one ended; false
  // when it does not.
  bool Continue(const TTextChange& later);
};

class TTextEditRecorder {
 public:
  explicit TTextEditRecorder(TPxTextControl& editor);

  // The history of the open edit.
  TWorkHistory& Steps() { return steps_; }
  // An edit begins: its text as the editor holds it now, no steps yet.
  void Begin();
  // The edit ended: its steps go.
  void End();
  bool Active() const { return active_; }
  // Records what changed in the editor since the last step.
  void Checkpoint();
  // Puts the editor's text as the change left it (after) or found it.
  void Apply(const TTextChange& change, bool after);

 private:
  struct TContent {
    std::string Text;
    std::vector<int32_t> Indices;
    std::vector<TPxCharFormat> Formats;
  };

  TPxTextControl& editor_;
  TWorkHistory steps_;
  TContent recorded_;
  bool active_ = false;
};

class TTextStep : public TWorkStep {
 public:
  TTextStep(TTextEditRecorder& recorder, TTextChange change);
  int id() const override;
  bool mergeWith(const QUndoCommand* other) override;

 protected:
  void Redo() override { recorder_.Apply(change_, true); }
  void Undo() override { recorder_.Apply(change_, false); }
  void Release() override { change_ = TTextChange{}; }

 private:
  TTextEditRecorder& recorder_;
  TTextChange change_;
};

}  // namespace quill
