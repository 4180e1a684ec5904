// TPxTextControl: lending the formatted text, preparing it, and the format
// table with its use counts.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "easel/pxtextcontrol.h"
#include "platform/gui/unicodetext.h"

namespace quill {

namespace {

// Buffers hold a multiple of 256 elements, more than they need. One that
// must grow takes half as much again at least, so that a text typed or
// pasted one character at a time is copied only a few times over.
template <typename Buffer>
void Reserve(Buffer& buffer, size_t needed) {
  // A buffer is left alone only while its capacity is strictly larger than needed, so one more
  // element always fits without reallocating.
  if (buffer.capacity() > needed) return;
  const size_t wanted = std::max(needed + 1, buffer.capacity() + buffer.capacity() / 2);
  buffer.reserve((wanted + 255) / 256 * 256);
}

}  // namespace

TPxTextControl::TPxTextControl() = default;

TPxTextControl::~TPxTextControl() = default;

// --- lending -----------------------------------------------------------------

void TPxTextControl::SetText(std::optional<std::string> text) {
  // Records whether any text was given at all, even an empty one, so TakeText can hand back an
  // empty string rather than no value.
  textLent_ = text.has_value();
  text_ = text ? std::move(*text) : std::string();
  TextChanged();
}

void TPxTextControl::SetCharFormatIndices(std::vector<int32_t> indices) { indices_ = std::move(indices); }

void TPxTextControl::SetCharFormats(std::vector<TPxCharFormat> formats) { formats_ = std::move(formats); }

std::optional<std::string> TPxTextControl::TakeText() {
  std::optional<std::string> text;
  // No value comes back only when nothing was lent and the text is empty; clearing afterwards
  // leaves the moved-from string in a known empty state.
  if (textLent_ || !text_.empty()) text = std::move(text_);
  text_.clear();
  textLent_ = false;
  TextChanged();
  // The caret, selection and positions referred to the text just handed out; with the cache
  // emptied, CharX and CharLineTop answer 0 for every index until the next layout.
  caret_ = selStart_ = selEnd_ = 0;
  cache_.clear();
  laidOut_ = 0;
  return text;
}

std::vector<int32_t> TPxTextControl::TakeCharFormatIndices() {
  // Moved-from vectors are cleared explicitly so the control is left with an empty table, not an
  // unspecified one.
  std::vector<int32_t> indices = std::move(indices_);
  indices_.clear();
  return indices;
}

std::vector<TPxCharFormat> TPxTextControl::TakeCharFormats() {
  std::vector<TPxCharFormat> formats = std::move(formats_);
  formats_.clear();
  return formats;
}

void TPxTextControl::ReplaceContent(std::string text, std::vector<int32_t> indices, std::vector<TPxCharFormat> formats,
                                    int caret, int selStart, int selEnd) {
  text_ = std::move(text);
  textLent_ = true;
  indices_ = std::move(indices);
  formats_ = std::move(formats);
  // UTF-8 is repaired first because it can change the byte count and the indices; RepairFormats
  // then fits the indices to the final length and recounts uses, and ClearCaches sizes the
  // buffers.
  RepairUtf8();
  RepairFormats();
  ClearCaches(0);
  // Never inside a character: a change recorded byte by byte may end there.
  const auto after = [&](int i) { return IsClusterStart(i) ? i : NextCluster(i); };
  caret_ = after(std::clamp(caret, 0, TextLength()));
  selStart_ = ClusterStart(std::clamp(selStart, 0, TextLength()));
  selEnd_ = after(std::clamp(selEnd, 0, TextLength()));
  // An empty or reversed selection collapses to none, stored as 0..0.
  if (selStart_ >= selEnd_) selStart_ = selEnd_ = 0;
  TypingFormatFromCaret();
  Invalidate();
}

TPxCharFormat TPxTextControl::ControlFormat() const {
  // Value-initialised, so UseCount and every field not set below start at zero.
  TPxCharFormat f{};
  SetFaceName(f, font_.LogFont.Face());
  f.Height = font_.LogFont.Height;
  f.Style = static_cast<uint8_t>((font_.LogFont.Weight >= fwBold ? fsBold : 0) |
                                 (font_.LogFont.Italic ? fsItalic : 0) | (font_.LogFont.Underline ? fsUnderline : 0) |
                                 (font_.LogFont.StrikeOut ? fsStrikeOut : 0));
  f.Color = font_.Color;
  f.BackColor = charBrush_.Color;
  f.BackBrushStyle = charBrush_.Style;
  f.Alignment = alignment_;
  return f;
}

void TPxTextControl::PrepareText() {
  caret_ = selStart_ = selEnd_ = 0;
  // The text ends at its first NUL.
  if (const size_t nul = text_.find('\0'); nul != std::string::npos) text_.resize(nul);
  // Without a format table every byte gets index 0, which RepairFormats then fills with the
  // control's own format.
  if (formats_.empty() && !text_.empty()) indices_.assign(text_.size(), 0);
  RepairUtf8();
  RepairFormats();
  ClearCaches(0);
  typingFormat_ = ControlFormat();
}

void TPxTextControl::RepairUtf8() {
  if (IsValidUtf8(text_)) return;
  // Gives every byte an index so indices_[i] below is always valid.
  indices_.resize(text_.size(), 0);
  std::string text;
  std::vector<int32_t> indices;
  for (size_t i = 0; i < text_.size();) {
    // At least one byte per step, so the loop always moves on.
    const size_t n = std::max<size_t>(Utf8SequenceLength(text_, i), 1);
    // A lone byte of 0x80 or more becomes the three-byte U+FFFD, all three bytes taking that
    // byte's format index; e.g. "A\xFF" with indices {0,2} becomes four bytes with {0,2,2,2}.
    const std::string_view piece = n == 1 && static_cast<unsigned char>(text_[i]) >= 0x80
                                       ? std::string_view("\xEF\xBF\xBD")  // U+FFFD
                                       : std::string_view(text_).substr(i, n);
    text += piece;
    indices.insert(indices.end(), piece.size(), indices_[i]);
    i += n;
  }
  text_ = std::move(text);
  indices_ = std::move(indices);
  TextChanged();
}

void TPxTextControl::RepairFormats() {
  indices_.resize(text_.size(), 0);
  // Ensures entry 0 exists whenever any index must point at it; an empty text with no table stays
  // without entries.
  if (formats_.empty() && !text_.empty()) formats_.push_back(ControlFormat());
  // Every index names an entry, and every count is what the indices say.
  for (TPxCharFormat& f : formats_) f.UseCount = 0;
  for (int32_t& index : indices_) {
    // Any index outside the table is sent to entry 0 before it is counted.
    if (index < 0 || static_cast<size_t>(index) >= formats_.size()) index = 0;
    ++formats_[static_cast<size_t>(index)].UseCount;
  }
  SizeBuffers();
}

bool TPxTextControl::FormatsConsistent() const {
  // Checks lengths and index ranges only; use counts are not compared.
  if (indices_.size() != text_.size()) return false;
  const auto n = static_cast<int32_t>(formats_.size());
  return std::all_of(indices_.begin(), indices_.end(), [n](int32_t i) { return i >= 0 && i < n; });
}

void TPxTextControl::SizeBuffers() {
  TextChanged();
  GrowBuffers();
}

void TPxTextControl::TextEdited(size_t at, size_t removed, size_t inserted) {
  // Boundaries are updated before the buffers grow; word breaks are rebuilt lazily by the next
  // WordBreakBefore.
  UpdateBoundaries(at, removed, inserted);
  wordBreaksKnown_ = false;
  GrowBuffers();
}

void TPxTextControl::GrowBuffers() {
  const size_t length = text_.size();
  Reserve(text_, length);
  Reserve(indices_, length);
  indices_.resize(length, 0);
  Reserve(cache_, length + 1);
  // One entry more than there are bytes: the last holds the end position, after the final
  // character.
  cache_.resize(length + 1);
  // Keeps laid-out positions within the cache, so CharX never reads past it.
  laidOut_ = std::min(laidOut_, cache_.size());
}

// --- clusters --------------------------------------------------------------------

const std::vector<size_t>& TPxTextControl::Clusters() const {
  // Clusters and ideographic breaks are found together, which is why IdeographicBreakBefore calls
  // Clusters() only for this side effect.
  if (!clustersKnown_) {
    clusters_ = GraphemeBoundaries(text_);
    ideographicBreaks_ = IdeographicBreaks(text_);
    clustersKnown_ = true;
  }
  return clusters_;
}

// A line feed ends every cluster and every line, and the rules of both
// look no further than the line feed before: only the paragraphs an edit
// touched are searched afresh, the boundaries after them move along.
void TPxTextControl::UpdateBoundaries(size_t at, size_t removed, size_t inserted) {
  // Unknown boundaries have nothing to update.
  if (!clustersKnown_) return;  // found for the whole text when next needed
  const std::string_view text(text_);
  const size_t lineFeedBefore = at == 0 ? std::string_view::npos : text.rfind('\n', at - 1);
  const size_t from = lineFeedBefore == std::string_view::npos ? 0 : lineFeedBefore + 1;
  const size_t lineFeedAfter = text.find('\n', at + inserted);
  const size_t to = lineFeedAfter == std::string_view::npos ? text.size() : lineFeedAfter + 1;
  // Example: "ab\ncd\nef" with 'x' inserted at 4 gives from = 3 and to = 7; oldTo = 7 − 1 + 0 = 6,
  // just after the same line feed in the old text.
  const size_t oldTo = to - inserted + removed;

  // Those from `first` up to `last` give way to `found`, those after move.
  const auto replace = [&](std::vector<size_t>& boundaries, std::vector<size_t>::iterator first,
                           std::vector<size_t>::iterator last, std::vector<size_t> found) {
    // Boundaries from `last` on lie at or after oldTo, hence past the removed bytes, so the
    // unsigned subtraction does not wrap.
    for (auto b = last; b != boundaries.end(); ++b) *b = *b - removed + inserted;
    boundaries.insert(boundaries.erase(first, last), found.begin(), found.end());
  };

  // Clusters: all of those from `from` to `to` found afresh, both included.
  std::vector<size_t> clusters = GraphemeBoundaries(text.substr(from, to - from));
  for (size_t& b : clusters) b += from;
  // upper_bound takes the old boundary at oldTo out too, since the fresh list already holds `to`.
  replace(clusters_, std::lower_bound(clusters_.begin(), clusters_.end(), from),
          std::upper_bound(clusters_.begin(), clusters_.end(), oldTo), std::move(clusters));

  // Breaks: from the line feed before on, so that a break just after it is
  // seen; the one at `to` stays as it was.
  const size_t context = from == 0 ? 0 : from - 1;
  std::vector<size_t> breaks = IdeographicBreaks(text.substr(context, to - context));
  for (size_t& b : breaks) b += context;
  // lower_bound at oldTo keeps the old break there, shifted by `replace` rather than found again.
  replace(ideographicBreaks_, std::lower_bound(ideographicBreaks_.begin(), ideographicBreaks_.end(), from),
          std::lower_bound(ideographicBreaks_.begin(), ideographicBreaks_.end(), oldTo), std::move(breaks));
}

bool TPxTextControl::IdeographicBreakBefore(int index) const {
  Clusters();
  return std::binary_search(ideographicBreaks_.begin(), ideographicBreaks_.end(), static_cast<size_t>(index));
}

bool TPxTextControl::IsWordBlank(int index) const {
  if (index < 0 || index >= TextLength()) return false;
  const auto first = static_cast<unsigned char>(text_[static_cast<size_t>(index)]);
  // ASCII bytes up to 32 (control codes and the space) are blanks; anything else is left to
  // IsSpaceAt.
  return first < 0x80 ? first <= 32 : IsSpaceAt(text_, static_cast<size_t>(index));
}

bool TPxTextControl::WordBreakBefore(int index) const {
  if (!wordBreaksKnown_) {
    wordBreaks_.clear();
    const auto isAscii = [&](size_t from, size_t to) {
      return std::all_of(text_.begin() + static_cast<std::ptrdiff_t>(from),
                         text_.begin() + static_cast<std::ptrdiff_t>(to),
                         [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    };
    for (const size_t at : WordBoundaries(text_)) {
      const int i = static_cast<int>(at);
      const int before = PreviousCluster(i), after = NextCluster(i);
      // Kept only on cluster starts not touching a blank on either side.
      if (!IsClusterStart(i) || IsWordBlank(before) || IsWordBlank(i)) continue;
      // A boundary with ASCII on both sides is dropped, so only breaks next to non-ASCII text
      // remain.
      if (isAscii(static_cast<size_t>(before), at) && isAscii(at, static_cast<size_t>(after))) continue;
      wordBreaks_.push_back(at);
    }
    wordBreaksKnown_ = true;
  }
  return std::binary_search(wordBreaks_.begin(), wordBreaks_.end(), static_cast<size_t>(index));
}

bool TPxTextControl::IsClusterStart(int index) const {
  // Positions at or before 0 and at or past the end always count as cluster starts.
  if (index <= 0 || index >= TextLength()) return true;
  const std::vector<size_t>& at = Clusters();
  return std::binary_search(at.begin(), at.end(), static_cast<size_t>(index));
}

int TPxTextControl::NextCluster(int index) const {
  if (index < 0) return 0;
  if (index >= TextLength()) return TextLength();
  const std::vector<size_t>& at = Clusters();
  // Relies on the boundary list ending with the text length, so some entry always exceeds an index
  // below it; e.g. with {0,1,3,4}, NextCluster(1) = 3.
  return static_cast<int>(*std::upper_bound(at.begin(), at.end(), static_cast<size_t>(index)));
}

int TPxTextControl::PreviousCluster(int index) const {
  if (index <= 0) return 0;
  if (index > TextLength()) return TextLength();
  const std::vector<size_t>& at = Clusters();
  // The largest boundary below index; with {0,1,3,4}, PreviousCluster(3) = 1.
  return static_cast<int>(*(std::lower_bound(at.begin(), at.end(), static_cast<size_t>(index)) - 1));
}

int TPxTextControl::ClusterStart(int index) const {
  if (index <= 0) return 0;
  if (index >= TextLength()) return TextLength();
  const std::vector<size_t>& at = Clusters();
  // The largest boundary at or below index; with {0,1,3,4}, ClusterStart(2) = 1 and
  // ClusterStart(3) = 3.
  return static_cast<int>(*(std::upper_bound(at.begin(), at.end(), static_cast<size_t>(index)) - 1));
}

// --- measurements ----------------------------------------------------------------

namespace {

// Fonts measure alike when face, height and style are equal.
bool SameFont(const TPxCharFormat& a, const TPxCharFormat& b) {
  // FaceName's first byte holds its length: lengths are compared first, then that many bytes;
  // colours play no part.
  return a.Height == b.Height && a.Style == b.Style && a.FaceName[0] == b.FaceName[0] &&
         std::memcmp(a.FaceName + 1, b.FaceName + 1, a.FaceName[0]) == 0;
}

// A text of more fonts than this starts its measurements afresh.
constexpr size_t kMaxMeasuredFonts = 64;

}  // namespace

TPxTextControl::TFontMeasures& TPxTextControl::MeasuresOf(const TPxCharFormat& format) {
  // The last font asked for is tried before the linear search.
  if (lastMeasures_ != nullptr && SameFont(lastMeasures_->Font, format)) return *lastMeasures_;
  for (const auto& measures : fontMeasures_)
    if (SameFont(measures->Font, format)) return *(lastMeasures_ = measures.get());
  // Clearing destroys every record, so a reference returned earlier is no longer valid;
  // lastMeasures_ is set again at 297 before it can be used.
  if (fontMeasures_.size() >= kMaxMeasuredFonts) fontMeasures_.clear();
  auto measures = std::make_unique<TFontMeasures>();
  SetFaceName(measures->Font, FaceNameOf(format));
  measures->Font.Height = format.Height;
  measures->Font.Style = format.Style;
  lastMeasures_ = measures.get();
  fontMeasures_.push_back(std::move(measures));
  return *lastMeasures_;
}

// --- formats -------------------------------------------------------------------

const TPxCharFormat& TPxTextControl::EffectiveFormat(int index) const {
  // No bounds check: index must lie inside the text and the table must pass FormatsConsistent.
  return formats_[static_cast<size_t>(indices_[static_cast<size_t>(index)])];
}

uint8_t TPxTextControl::EffectiveAlignment(int index) const {
  if (lockFont_) return alignment_;
  return EffectiveFormat(index).Alignment;
}

TPxCharFormat TPxTextControl::CharFormat(int index) const {
  // The end position and anything outside the text answer with the typing format.
  if (index < 0 || index >= TextLength()) return typingFormat_;
  if (lockFont_) return ControlFormat();
  return EffectiveFormat(index);
}

void TPxTextControl::SetCharFormat(int index, const TPxCharFormat& format) {
  if (index < 0 || index >= TextLength()) return;
  // An equal entry is reused, so identical formats share one table entry.
  auto found = std::find_if(formats_.begin(), formats_.end(),
                            [&](const TPxCharFormat& f) { return SameFormat(f, format); });
  if (found == formats_.end()) {
    TPxCharFormat copy = format;
    copy.UseCount = 0;
    formats_.push_back(copy);
    // Looked up again after push_back, which may reallocate and leave an earlier iterator
    // dangling.
    found = formats_.end() - 1;
  }
  const auto newIndex = static_cast<int32_t>(found - formats_.begin());
  int32_t& slot = indices_[static_cast<size_t>(index)];
  // Assigning the same entry lowers and raises its count by one, leaving it unchanged; entries
  // that drop to 0 stay until RemoveUnusedFormats.
  if (slot >= 0 && static_cast<size_t>(slot) < formats_.size()) --formats_[static_cast<size_t>(slot)].UseCount;
  slot = newIndex;
  ++found->UseCount;
}

void TPxTextControl::RemoveUnusedFormats() {
  // newIndex[i]: where entry i goes, or -1 when it is removed.
  std::vector<int32_t> newIndex(formats_.size(), -1);
  size_t kept = 0;
  // Order is kept; e.g. counts {2,0,1} give newIndex {0,−1,1}, two entries remain, and an index of
  // 2 becomes 1.
  for (size_t i = 0; i < formats_.size(); ++i) {
    if (formats_[i].UseCount == 0) continue;
    newIndex[i] = static_cast<int32_t>(kept);
    if (kept != i) formats_[kept] = formats_[i];
    ++kept;
  }
  formats_.resize(kept);
  // Indices pointing outside the table or at removed entries are left as they are.
  for (int32_t& index : indices_)
    if (index >= 0 && static_cast<size_t>(index) < newIndex.size() && newIndex[static_cast<size_t>(index)] >= 0)
      index = newIndex[static_cast<size_t>(index)];
}

// --- settings --------------------------------------------------------------------

void TPxTextControl::SetLockFont(bool on) {
  if (on == lockFont_) return;
  lockFont_ = on;
  // Measurements depend on the effective formats, so all of them must be redone.
  ClearCaches(0);
}

void TPxTextControl::SetFixedLineHeight(int32_t pixels) {
  if (pixels == fixedLineHeight_) return;
  fixedLineHeight_ = pixels;
  ClearCaches(0);
}

void TPxTextControl::SetZoom(double zoom) {
  // A zoom that is not a positive number would make every size meaningless.
  if (!std::isfinite(zoom) || zoom <= 0) return;
  zoom_ = zoom;
}

// --- caches ------------------------------------------------------------------------

void TPxTextControl::ClearCaches(int index) {
  // The buffers are sized first, so the loop reaches every position, the end position included;
  // only the Measured flags are reset, positions stay.
  if (cache_.size() != text_.size() + 1) SizeBuffers();
  for (size_t i = static_cast<size_t>(std::max(index, 0)); i < cache_.size(); ++i) cache_[i].Measured = false;
}

void TPxTextControl::Update() {
  ClearCaches(0);
  Invalidate();
}

int TPxTextControl::CharX(int index) const {
  // Out of range answers 0; positions not yet laid out answer kNotLaidOut; a zoomed layout leaves
  // destination pixels here.
  if (index < 0 || static_cast<size_t>(index) >= cache_.size()) return 0;
  if (static_cast<size_t>(index) >= laidOut_) return kNotLaidOut;
  return cache_[static_cast<size_t>(index)].X;
}

int TPxTextControl::CharLineTop(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= cache_.size()) return 0;
  if (static_cast<size_t>(index) >= laidOut_) return kNotLaidOut;
  return cache_[static_cast<size_t>(index)].Top;
}

}  // namespace quill
