/*
 * Records changes to a palette of entries: their order by id and the look of each entry's top,
 * bottom and info captions. Entries removed through Take wait in taken_ until Record moves those
 * that really left into the change's Out map, so the step holds them. Apply moves entries between
 * the palette and Out in both directions to reach one side's order, restores looks and selects
 * what it touched, then recaptures. Describe names a change with the recorder's noun.
 */
#include "app/undo/palettesteps.h"

#include <algorithm>
#include <set>

namespace quill {

namespace {

// A missing caption reads as the default look, and SetCaptionLook below ignores one.
TCaptionLook CaptionLookOf(const TPxMText* caption) {
  if (caption == nullptr) return {};
  return TCaptionLook{caption->Caption(), caption->Background(), caption->BackgroundStyle()};
}

void SetCaptionLook(TPxMText* caption, const TCaptionLook& look) {
  if (caption == nullptr) return;
  // The text is set only when it differs; background and style are always set.
  if (caption->Caption() != look.Text) caption->SetCaption(look.Text);
  caption->SetBackground(look.Background);
  caption->SetBackgroundStyle(look.Style);
}

bool Contains(const std::vector<uint64_t>& order, uint64_t id) {
  return std::find(order.begin(), order.end(), id) != order.end();
}

}  // namespace

// --- changes ---------------------------------------------------------------------

int TPaletteChange::Added() const {
  return static_cast<int>(std::count_if(OrderAfter.begin(), OrderAfter.end(),
                                        [&](uint64_t id) { return !Contains(OrderBefore, id); }));
}

int TPaletteChange::Removed() const {
  return static_cast<int>(std::count_if(OrderBefore.begin(), OrderBefore.end(),
                                        [&](uint64_t id) { return !Contains(OrderAfter, id); }));
}

// Counts only entries the change still holds; an entry put back leaves a null or no slot.
uint64_t TPaletteChange::HeldBytes() const {
  uint64_t bytes = 0;
  for (const auto& [id, entry] : Out)
    if (entry) bytes += entry->ImageBytes();
  return bytes;
}

// --- the recorder ------------------------------------------------------------------

TPaletteRecorder::TPaletteRecorder(TPxMultiView& palette, QString noun) : palette_(palette), noun_(std::move(noun)) {
  Reset();
}

TEntryLook TPaletteRecorder::LookOf(int index) const {
  return TEntryLook{CaptionLookOf(palette_.TopCaption(index)), CaptionLookOf(palette_.BottomCaption(index)),
                    CaptionLookOf(palette_.InfoCaption(index))};
}

void TPaletteRecorder::SetLook(int index, const TEntryLook& look) {
  SetCaptionLook(palette_.TopCaption(index), look.Top);
  SetCaptionLook(palette_.BottomCaption(index), look.Bottom);
  SetCaptionLook(palette_.InfoCaption(index), look.Info);
}

TPaletteRecorder::TSide TPaletteRecorder::Capture() const {
  TSide side;
  // Looks are keyed by id, so they are found again after the entries are reordered.
  for (int i = 0; i < palette_.EntryCount(); ++i) {
    const uint64_t id = palette_.EntryId(i);
    side.Order.push_back(id);
    side.Looks[id] = LookOf(i);
  }
  return side;
}

void TPaletteRecorder::Reset() {
  // Entries taken since the last record are dropped, not held by any step.
  taken_.clear();
  recorded_ = Capture();
}

void TPaletteRecorder::Take(int index) {
  // A null result from TakeEntry is not kept.
  std::unique_ptr<TPxMultiView::TTakenEntry> entry = palette_.TakeEntry(index);
  if (entry) {
    const uint64_t id = entry->Id();
    taken_[id] = std::move(entry);
  }
}

TPaletteChange TPaletteRecorder::Record() {
  TSide now = Capture();
  TPaletteChange change;
  change.OrderBefore = recorded_.Order;
  change.OrderAfter = now.Order;
  for (const auto& [id, look] : now.Looks) {
    const auto was = recorded_.Looks.find(id);
    // An entry new since the last record is skipped; it brings its captions with it when put back.
    if (was == recorded_.Looks.end()) continue;  // a new entry: its captions come with it
    if (!(was->second == look)) {
      change.LooksBefore[id] = was->second;
      change.LooksAfter[id] = look;
    }
  }
  // The entries that left are held by the step, to be put back.
  for (uint64_t id : change.OrderBefore)
    if (!Contains(change.OrderAfter, id))
      if (auto found = taken_.find(id); found != taken_.end()) change.Out[id] = std::move(found->second);
  // Entries taken but still in the order are not held.
  taken_.clear();
  recorded_ = std::move(now);
  return change;
}

QString TPaletteRecorder::Describe(const TPaletteChange& change) const {
  const int added = change.Added(), removed = change.Removed();
  const auto counted = [this](const char* verb, int n) {
    // With the noun "Picture": "Add Picture" or "Remove 3 Pictures".
    return n == 1 ? QStringLiteral("%1 %2").arg(QLatin1String(verb), noun_)
                  : QStringLiteral("%1 %2 %3s").arg(QLatin1String(verb)).arg(n).arg(noun_);
  };
  if (added > 0 && removed == 0) return counted("Add", added);
  if (removed > 0 && added == 0) return counted("Remove", removed);
  if (added == 1 && removed == 1) {
    // One entry in the place of another.
    const auto in = std::find_if(change.OrderAfter.begin(), change.OrderAfter.end(),
                                 [&](uint64_t id) { return !Contains(change.OrderBefore, id); });
    // The 1-based place of the new entry: [a, b, c] becoming [a, x, c] gives "Replace Picture 2".
    return QStringLiteral("Replace %1 %2").arg(noun_).arg(in - change.OrderAfter.begin() + 1);
  }
  if (added == 0 && removed == 0 && change.OrderBefore != change.OrderAfter) {
    // The entries that changed their place among the others.
    int moved = 0;
    std::vector<uint64_t> before = change.OrderBefore;
    // With nothing added or removed, both orders hold the same ids, so they have the same length.
    for (size_t i = 0; i < change.OrderAfter.size(); ++i)
      if (before[i] != change.OrderAfter[i]) ++moved;
    // Each moved entry shifts others: [a, b, c, d] to [b, c, d, a] changes all 4 places, so 4 / 2
    // gives "Move 2 Pictures"; a swap of two gives "Move Picture".
    return counted("Move", std::max(1, moved / 2));
  }
  // Reached by mixed adds and removals and by changes of looks alone, e.g. "Change Pictures".
  return QStringLiteral("Change %1s").arg(noun_);
}

void TPaletteRecorder::Apply(TPaletteChange& change, bool after) {
  const std::vector<uint64_t>& target = after ? change.OrderAfter : change.OrderBefore;
  const std::vector<uint64_t>& other = after ? change.OrderBefore : change.OrderAfter;
  const std::map<uint64_t, TEntryLook>& looks = after ? change.LooksAfter : change.LooksBefore;
  palette_.LockUpdate();
  // Out go the entries this side does not hold.
  for (int i = palette_.EntryCount() - 1; i >= 0; --i) {
    const uint64_t id = palette_.EntryId(i);
    // Only entries the other side holds are taken; an entry on neither side stays where it is.
    if (!Contains(target, id) && Contains(other, id)) change.Out[id] = palette_.TakeEntry(i);
  }
  // In come the others, each in its place.
  std::set<uint64_t> touched;
  int place = 0;
  // place advances only for entries present, so an entry gone for good leaves no gap.
  for (uint64_t id : target) {
    const int index = palette_.EntryIndex(id);
    if (index < 0) {
      const auto out = change.Out.find(id);
      if (out == change.Out.end() || !out->second) continue;  // gone for good (the work was replaced)
      palette_.PutEntry(place, std::move(out->second));
      change.Out.erase(out);
      touched.insert(id);
    } else if (index != place) {
      palette_.MoveEntry(index, place);
      touched.insert(id);
    }
    ++place;
  }
  // Looks are set after every entry is in place, since they are found by id.
  for (const auto& [id, look] : looks)
    if (const int index = palette_.EntryIndex(id); index >= 0) SetLook(index, look);
  std::vector<int> selection;
  for (uint64_t id : touched)
    if (const int index = palette_.EntryIndex(id); index >= 0) selection.push_back(index);
  std::sort(selection.begin(), selection.end());
  // Entries moved or put back become the selection; when none were, the selection stays.
  if (!selection.empty()) palette_.SetSelection(selection, selection.back());
  palette_.UnlockUpdate();
  // The recorded state follows the palette, so the next Record compares from the side just
  // applied.
  recorded_ = Capture();
}

}  // namespace quill
