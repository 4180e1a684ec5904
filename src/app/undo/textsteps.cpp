/*
 * Records the edits of one open text box as steps of its own history and replays them. Checkpoint
 * compares the editor's text, per-character format indices and format table with the copy in
 * recorded_, cuts away the common head and tail, and pushes what is left as a TTextStep. Apply
 * writes one side of a change into that copy and hands the whole content to the editor.
 * Consecutive typing or deleting steps merge through id and mergeWith, which defer to
 * TTextChange::Continue. Checkpoint does nothing before Begin or after End, and End drops the
 * steps and the copy.
 */
#include "app/undo/textsteps.h"

#include <algorithm>

namespace quill {

namespace {

// The shared id of mergeable steps: QUndoStack only offers mergeWith to a step whose id equals the
// new one's, and -1 turns merging off.
constexpr int kTextStepId = 2;

// The step's name in the history comes from the change's kind; tkEdit, and any value the switch
// does not list, ends as "Edit".
QString KindName(TTextChange::TKind kind) {
  switch (kind) {
    case TTextChange::tkTyping: return QStringLiteral("Typing");
    case TTextChange::tkDeleting: return QStringLiteral("Delete");
    case TTextChange::tkFormat: return QStringLiteral("Format");
    case TTextChange::tkEdit: break;
  }
  return QStringLiteral("Edit");
}

// Two tables hold the same formats, whatever their use counts.
bool SameTable(const std::vector<TPxCharFormat>& a, const std::vector<TPxCharFormat>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameFormat);
}

}  // namespace

// --- changes ------------------------------------------------------------------------

TTextChange::TKind TTextChange::Kind() const {
  // Only characters in is typing, only characters out is deleting; equal sides are a format
  // change, which also covers both sides empty when only the format table changed, e.g. Removed
  // "ab" and Inserted "ab" with other indices.
  if (Removed.empty() && !Inserted.empty()) return tkTyping;
  if (Inserted.empty() && !Removed.empty()) return tkDeleting;
  if (Removed == Inserted) return tkFormat;
  return tkEdit;
}

// Merging needs the same kind and a later change that starts where this one ends, e.g. typing "a"
// at Start 5 then "b" at 6: 6 == 5 + 1, so Inserted becomes "ab".
bool TTextChange::Continue(const TTextChange& later) {
  const TKind kind = Kind();
  if (kind != later.Kind()) return false;
  if (kind == tkTyping && later.Start == Start + static_cast<int>(Inserted.size())) {
    Inserted += later.Inserted;
    InsertedIndices.insert(InsertedIndices.end(), later.InsertedIndices.begin(), later.InsertedIndices.end());
  } else if (kind == tkDeleting && later.Start + static_cast<int>(later.Removed.size()) == Start) {
    // Backspace: the next character went before this one.
    Removed.insert(0, later.Removed);
    // E.g. this step removed "c" at 7 and the later one "b" at 6: 6 + 1 == 7, so Removed becomes
    // "bc" and Start 6; the indices go in front too, to stay aligned with the characters.
    RemovedIndices.insert(RemovedIndices.begin(), later.RemovedIndices.begin(), later.RemovedIndices.end());
    Start = later.Start;
  } else if (kind == tkDeleting && later.Start == Start) {
    // Delete: the next character went after it.
    Removed += later.Removed;
    // E.g. both at Start 6, "x" then "y": Removed becomes "xy" and Start stays.
    RemovedIndices.insert(RemovedIndices.end(), later.RemovedIndices.begin(), later.RemovedIndices.end());
  } else {
    return false;
  }
  // The merged step must span the table from before its first part to after its last.
  if (later.FormatsChanged) {
    // This step left the table as the later one found it.
    if (!FormatsChanged) FormatsBefore = later.FormatsBefore;
    FormatsAfter = later.FormatsAfter;
    FormatsChanged = true;
  }
  return true;
}

// --- the recorder ---------------------------------------------------------------------

TTextEditRecorder::TTextEditRecorder(TPxTextControl& editor) : editor_(editor) {}

void TTextEditRecorder::Begin() {
  // Steps left from an earlier edit must not be undone into this one.
  steps_.Clear();
  // The copy every later Checkpoint compares against.
  recorded_ = TContent{std::string(editor_.Text()), editor_.CharFormatIndices(), editor_.CharFormats()};
  active_ = true;
}

void TTextEditRecorder::End() {
  active_ = false;
  steps_.Clear();
  recorded_ = TContent{};
}

void TTextEditRecorder::Checkpoint() {
  // During an undo or redo Apply has already set recorded_ to what the editor is given, so the
  // editor's change is not a new step.
  if (!active_ || steps_.Replaying()) return;
  const std::string_view text = editor_.Text();
  const std::vector<int32_t>& indices = editor_.CharFormatIndices();
  const std::string& was = recorded_.Text;
  const std::vector<int32_t>& wasIndices = recorded_.Indices;
  // Reads a format index, or -1 past the end of the vector, so text and index vectors of other
  // lengths still compare.
  const auto index = [](const std::vector<int32_t>& v, size_t i) { return i < v.size() ? v[i] : -1; };
  // The characters that stayed before and after the change.
  const size_t shorter = std::min(text.size(), was.size());
  // head counts the leading characters equal in both text and format index.
  size_t head = 0;
  while (head < shorter && text[head] == was[head] && index(indices, head) == index(wasIndices, head)) ++head;
  size_t tail = 0;
  // tail stops at the part of the shorter text head did not claim, so the two never overlap; e.g.
  // "cat" to "cart": head 2, tail 1, so Start 2, Removed "" and Inserted "r".
  while (tail < shorter - head && text[text.size() - 1 - tail] == was[was.size() - 1 - tail] &&
         index(indices, indices.size() - 1 - tail) == index(wasIndices, wasIndices.size() - 1 - tail))
    ++tail;
  const bool sameTable = SameTable(editor_.CharFormats(), recorded_.Formats);
  // Same characters, same indices, same table: no step.
  if (head + tail == text.size() && head + tail == was.size() && sameTable) return;

  TTextChange change;
  change.Start = static_cast<int>(head);
  change.Removed = was.substr(head, was.size() - head - tail);
  change.Inserted = std::string(text.substr(head, text.size() - head - tail));
  // Copies the format indices of the changed stretch, which begins at head on either side.
  const auto slice = [&](const std::vector<int32_t>& v, size_t length) {
    std::vector<int32_t> part(length, 0);
    for (size_t i = 0; i < length; ++i) part[i] = index(v, head + i);
    return part;
  };
  change.RemovedIndices = slice(wasIndices, change.Removed.size());
  change.InsertedIndices = slice(indices, change.Inserted.size());
  if (!sameTable) {
    change.FormatsChanged = true;
    change.FormatsBefore = recorded_.Formats;
    change.FormatsAfter = editor_.CharFormats();
  }
  // The next step is measured from the editor as it is now.
  recorded_ = TContent{std::string(text), indices, editor_.CharFormats()};
  steps_.Push(new TTextStep(*this, std::move(change)));
}

void TTextEditRecorder::Apply(const TTextChange& change, bool after) {
  // Redo takes Removed out and puts Inserted in at Start; undo does the reverse with the same
  // code.
  const std::string& gone = after ? change.Removed : change.Inserted;
  const std::string& come = after ? change.Inserted : change.Removed;
  const std::vector<int32_t>& comeIndices = after ? change.InsertedIndices : change.RemovedIndices;
  const auto at = static_cast<size_t>(change.Start);
  // The copy is edited, not the editor, so it stays what the next Checkpoint compares with.
  recorded_.Text.replace(at, gone.size(), come);
  recorded_.Indices.erase(recorded_.Indices.begin() + static_cast<std::ptrdiff_t>(at),
                          recorded_.Indices.begin() + static_cast<std::ptrdiff_t>(at + gone.size()));
  recorded_.Indices.insert(recorded_.Indices.begin() + static_cast<std::ptrdiff_t>(at), comeIndices.begin(),
                           comeIndices.end());
  if (change.FormatsChanged) recorded_.Formats = after ? change.FormatsAfter : change.FormatsBefore;
  // The caret after what came back; a change of format selects what it
  // changed.
  const int end = change.Start + static_cast<int>(come.size());
  const bool format = change.Kind() == TTextChange::tkFormat;
  // The caret goes to the end of what came in; a format change also passes Start and that end as
  // the selection, other changes zeros.
  editor_.ReplaceContent(recorded_.Text, recorded_.Indices, recorded_.Formats, end, format ? change.Start : 0,
                         format ? end : 0);
}

// --- the step -----------------------------------------------------------------------------

TTextStep::TTextStep(TTextEditRecorder& recorder, TTextChange change)
    : TWorkStep(KindName(change.Kind())), recorder_(recorder), change_(std::move(change)) {}

int TTextStep::id() const {
  const TTextChange::TKind kind = change_.Kind();
  // Only typing and deleting merge; a paste, edit or format change stays a step of its own.
  return kind == TTextChange::tkTyping || kind == TTextChange::tkDeleting ? kTextStepId : -1;
}

bool TTextStep::mergeWith(const QUndoCommand* other) {
  const auto* next = dynamic_cast<const TTextStep*>(other);
  // Called on the older step with the newer; steps of another recorder never merge, and on true
  // QUndoStack deletes the newer step.
  return next != nullptr && &next->recorder_ == &recorder_ && change_.Continue(next->change_);
}

}  // namespace quill
