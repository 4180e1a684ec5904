#pragma once
// TPxTextControl: formatted text, its layout and drawing.
//
// Formatted text is three parts that a text object owns and lends to a
// control while it works on them:
//   - the text: UTF-8; byte 10 (line feed) ends a paragraph; no carriage
//     returns are stored;
//   - one format index per byte of the text, into
//   - the format table: TPxCharFormat records shared by any number of
//     characters, each with the count of characters using it.
//
// Drawing a text object through a temporary control, one pass:
//
//   TPxTextControl text;
//   text.SetText(std::move(object.Text));                    // lend
//   text.SetCharFormatIndices(std::move(object.CharFormatIndices));
//   text.SetCharFormats(std::move(object.CharFormats));
//   text.SetZoom(zy);                                        // settings
//   text.SetMargins(object.TextMargins);
//   text.SetFont(TPxFont{*object.Font, object.PenColor});
//   text.SetCharBrush({object.BrushColor, object.TextCharBrushStyle});
//   text.SetAlignment(object.TextAlignment);
//   text.SetBoxBrush({object.BrushColor, object.BrushStyle});
//   text.SetDrawingAlpha(alphaPass);
//   text.SetLockFont(object.TextLockFont);
//   text.SetAutoGrow(object.TextAutoGrow);
//   text.SetExtraLineSpacing(object.ExtraLineSpacing);
//   text.SetBorderPen({object.TextBorderColor, object.TextBorderStyle});
//   text.SetFixedLineHeight(object.FixedLineHeight);
//   text.PrepareText();
//   text.LayoutAndPaint(canvas, x0, y0, pageWidth, pageHeight);
//   object.Text = text.TakeText();                           // take back
//   object.CharFormatIndices = text.TakeCharFormatIndices();
//   object.CharFormats = text.TakeCharFormats();
//
// The same control is the easel's in-place editor, a live control on a host:
// lent the text, given the settings with the easel's zoom, a background
// picture and PrepareText, then shown and focused. It takes typing, keys,
// the mouse and the clipboard, paints itself over the page picture with a
// caret, and gives the text back when closed (RemoveUnusedFormats first).
// Files: _formats (lending, table), _layout (LayoutAndPaint), _edit
// (primitives, formatting), _keys (keys, typing, mouse, painting),
// _clipboard (copy and paste).
//
// A character as the reader sees it is a grapheme cluster: one or more code
// points ("é" as e plus a combining accent, a flag, emoji joined by
// zero-width joiners), each of one to four bytes. The caret stands only
// between clusters; they are measured, drawn, moved over and deleted whole.
// Indices into the text are byte offsets; the layout records a position for
// every byte, the bytes after a cluster's first one at its right edge.
#include <array>
#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <string_view>
#include <vector>

#include "common/pxcolor.h"
#include "common/pxdrawstyles.h"
#include "common/pxfont.h"
#include "common/pxmemoeditcharinfo.h"
#include "easel/pxcanvas.h"
#include "easel/pxcharformat.h"
#include "platform/control/pxview.h"
#include "platform/gui/platformcanvas.h"

namespace quill {

// Fill of the box or behind characters: a colour and a brush style.
struct TPxTextBrush {
  TColor Color = clWhite;
  TBrushStyle Style = bsClear;
  friend bool operator==(const TPxTextBrush&, const TPxTextBrush&) = default;
};

// The dialogs the editor opens (Ctrl+F, Ctrl+G); the application provides
// them. Each returns false when cancelled and then changes nothing.
class IPxTextEditDialogs {
 public:
  virtual ~IPxTextEditDialogs() = default;
  // The font dialog, opened with `font` (face, height, style, colour).
  virtual bool ChooseFont(TPxFont& font) = 0;
  // The colour dialog, opened with `color`.
  virtual bool ChooseColor(TColor& color) = 0;
};

using TPxKeyEvent = std::function<void(TPxView* sender, uint16_t& key, TShiftState shift)>;

// The frame line of the box; always one pixel wide.
struct TPxTextPen {
  TColor Color = clWhite;
  TPenStyle Style = psSolid;
  friend bool operator==(const TPxTextPen&, const TPxTextPen&) = default;
};

class TPxTextControl : public TPxView {
 public:
  TPxTextControl();
  ~TPxTextControl() override;

  // --- lending ------------------------------------------------------------
  // The control takes each part over (moved in) until it is taken back. A
  // text that was never set (nothing) reads as empty. Call PrepareText after
  // lending and after changing the settings it reads.
  void SetText(std::optional<std::string> text);
  void SetCharFormatIndices(std::vector<int32_t> indices);
  void SetCharFormats(std::vector<TPxCharFormat> formats);
  // Gives the parts back and leaves the control empty. The text comes back
  // as nothing when nothing was lent and nothing was typed.
  std::optional<std::string> TakeText();
  std::vector<int32_t> TakeCharFormatIndices();
  std::vector<TPxCharFormat> TakeCharFormats();

  // Before the first layout of lent text: caret and selection to 0, the
  // text cut at its first NUL, an all-zero index array when none was lent,
  // a table with one entry of the control font, character brush and default
  // alignment when none was lent and the text is not empty, and the typing
  // format from the same settings. Indices that name no table entry are set
  // to 0 and the use counts are counted afresh, so that inconsistent lent
  // data cannot make the layout read outside the table. Bytes that are not
  // valid UTF-8 become U+FFFD, in the format of the byte they stand for.
  void PrepareText();

  std::string_view Text() const { return text_; }
  int TextLength() const { return static_cast<int>(text_.size()); }
  const std::vector<int32_t>& CharFormatIndices() const { return indices_; }
  const std::vector<TPxCharFormat>& CharFormats() const { return formats_; }
  // The format in effect for character `index` (the table record, or the
  // control's own in lock-font mode); the typing format for an index out of range.
  TPxCharFormat CharFormat(int index) const;

  // --- the format table ----------------------------------------------------
  // Gives character `index` the format: an equal table entry is shared, or a
  // copy is appended; its use count goes up and that of the entry the
  // character used before goes down.
  void SetCharFormat(int index, const TPxCharFormat& format);
  // Deletes every entry no character uses and renumbers the indices.
  void RemoveUnusedFormats();
  // A record of the control font, the character brush and the default alignment.
  TPxCharFormat ControlFormat() const;

  // --- editing primitives ---------------------------------------------------
  // Inserts `c` at the caret in the typing format and moves the caret past it.
  void InsertChar(char c);
  // Deletes the bytes from..to - 1; the caret stays where it is (within the text).
  void DeleteRange(int from, int to);
  // Deletes the character at `index`; the caret stays where it is.
  void DeleteChar(int index);
  // Deletes the selected characters and puts the caret at their start.
  void DeleteSelection();

  // --- caret and selection ---------------------------------------------------
  int Caret() const { return caret_; }
  // Limited to 0 .. length.
  void SetCaret(int index);
  int SelStart() const { return selStart_; }
  int SelEnd() const { return selEnd_; }
  bool HasSelection() const { return selStart_ < selEnd_; }
  // Selects start .. end - 1 (limited to the text); start >= end clears.
  void SetSelection(int start, int end);
  const TPxCharFormat& TypingFormat() const { return typingFormat_; }
  // The cluster boundaries around byte `index`: the next one after it (the
  // length at most) and the one before it (0 at least).
  int NextCluster(int index) const;
  int PreviousCluster(int index) const;
  // The start of the cluster that holds byte `index`.
  int ClusterStart(int index) const;
  void SetTypingFormat(const TPxCharFormat& format) { typingFormat_ = format; }

  // --- settings the layout reads ---------------------------------------------
  // Face, style, height and colour of the control font.
  const TPxFont& Font() const { return font_; }
  void SetFont(const TPxFont& font) { font_ = font; }
  // Behind every character in lock-font mode.
  const TPxTextBrush& CharBrush() const { return charBrush_; }
  void SetCharBrush(const TPxTextBrush& brush) { charBrush_ = brush; }
  // The fill of the whole box.
  const TPxTextBrush& BoxBrush() const { return boxBrush_; }
  void SetBoxBrush(const TPxTextBrush& brush) { boxBrush_ = brush; }
  const TPxTextPen& BorderPen() const { return borderPen_; }
  void SetBorderPen(const TPxTextPen& pen) { borderPen_ = pen; }
  // Paragraph alignment in lock-font mode and of new text: 0 left, 1 right,
  // 2 centre, 3 justified.
  uint8_t Alignment() const { return alignment_; }
  void SetAlignment(uint8_t alignment) { alignment_ = alignment; }
  // Every character in the control font, character brush and default
  // alignment; the table is ignored.
  bool LockFont() const { return lockFont_; }
  void SetLockFont(bool on);
  // Left, top, right, bottom in percent of the box width or height.
  const std::array<double, 4>& Margins() const { return margins_; }
  void SetMargins(const std::array<double, 4>& margins) { margins_ = margins; }
  // Pixels added below every line.
  int32_t ExtraLineSpacing() const { return extraLineSpacing_; }
  void SetExtraLineSpacing(int32_t pixels) { extraLineSpacing_ = pixels; }
  // When not 0, every character counts as this high, without internal
  // leading or descent.
  int32_t FixedLineHeight() const { return fixedLineHeight_; }
  void SetFixedLineHeight(int32_t pixels);
  // Destination pixels per page pixel. The editor in a window lays out at
  // this zoom times its screen's device pixel ratio, so that its text is as
  // sharp as the easel's; its positions are then device pixels.
  double Zoom() const { return zoom_; }
  void SetZoom(double zoom);
  // While the easel draws an object's alpha plane: no character, background
  // or border colours, everything in the canvas's current colours.
  bool DrawingAlpha() const { return drawingAlpha_; }
  void SetDrawingAlpha(bool on) { drawingAlpha_ = on; }
  // The live editor grows its height to fit the text.
  bool AutoGrow() const { return autoGrow_; }
  void SetAutoGrow(bool on) { autoGrow_ = on; }
  // A shown editor with a host is live: only then does auto-grow resize it.
  bool Visible() const { return visible_; }
  void SetVisible(bool on) { visible_ = on; }

  // --- layout ---------------------------------------------------------------
  // Draws the box with its top-left corner at (x0, y0) in destination pixels,
  // `width` × `height` page pixels, lays out and draws the text in it and
  // records the caret and the character positions. Nothing happens when the
  // width or height is 1 or less. The canvas's pen, brush, font, clipping and
  // text alignment are as before afterwards.
  void LayoutAndPaint(TPxCanvas& canvas, int x0, int y0, int width, int height);

  // Positions of the last layout, relative to the box's top-left corner in
  // destination pixels (device pixels in the editor): of character `index`
  // (0 .. length) and of the caret. The caret the host shows is logical.
  // The layout goes past the box only as far as the caret's line and the
  // line after it (or as auto-grow needs); a character it did not reach
  // reads kNotLaidOut, below every line.
  static constexpr int kNotLaidOut = INT32_MAX;
  int CharX(int index) const;
  int CharLineTop(int index) const;
  int CaretX() const { return caretX_; }
  int CaretTop() const { return caretTop_; }
  int CaretHeight() const { return caretHeight_; }
  // Characters measured since the control was made: the cache at work.
  int64_t MeasureCount() const { return measureCount_; }
  // The capacity of the character buffers: a multiple of 256, more than the
  // text holds.
  size_t BufferCapacity() const { return indices_.capacity(); }

  // Forgets the measurements of the characters from `index` on.
  void ClearCaches(int index = 0);
  // Clears all caches and asks for a repaint.
  void Update();

  // Raised when auto-grow changed the height; the owner resizes the window.
  TNotifyEvent OnResize;

  // --- the in-place editor ------------------------------------------------------
  // The page picture under the editor, in device pixels: its pixel (left,
  // top) lies under the editor's client origin. Null: none. The caller keeps
  // it alive while lent.
  void SetBackgroundPicture(const TPxBitmap* picture, int left = 0, int top = 0);
  // Off: a typed character replaces the one at the caret. Survives closing.
  bool InsertMode() const { return insertMode_; }
  void SetInsertMode(bool on) { insertMode_ = on; }
  void SetDialogs(IPxTextEditDialogs* dialogs) { dialogs_ = dialogs; }

  // The typing format as the text style dialog shows it, and applying such
  // a record: the font to the selection and the typing format, the
  // alignment to the caret's paragraph when it differs.
  TPxMemoEditCharInfo CurrentCharInfo() const;
  void ApplyCharInfo(const TPxMemoEditCharInfo& info);

  // Formatting of the selection (and of the typing format where said).
  void ApplyFont(const TPxFont& font);
  void ApplyBackColor(TColor color);
  // Flips `bit` (fsBold, fsItalic, fsUnderline): with a selection the first
  // selected character's style with the bit flipped goes to all of them;
  // without, only the typing format changes.
  void ToggleStyle(uint8_t bit);
  // One unit bigger or smaller; held at the ends of the range, never 0.
  void GrowFont(bool grow);
  void ApplyAlignment(uint8_t alignment);

  // The clipboard: copy needs a selection; cut copies and deletes it; paste
  // replaces the selection with the clipboard's text.
  void CopyToClipboard();
  void CutToClipboard();
  void PasteFromClipboard();

  // Caret targets of the keys and the mouse, from the last layout.
  int WordLeft(int index) const;
  int WordRight(int index) const;
  // One past the last character of the word that starts at `start` (after
  // the blanks there when it starts with blanks): what a double-click selects.
  int WordEnd(int start) const;
  int LineStart() const;
  int LineEnd() const;
  // -1 when there is no line above or below.
  int LineUp() const;
  int LineDown() const;
  int CaretFromPoint(int x, int y) const;

  // Input from the host.
  void KeyDown(uint16_t& key, TShiftState shift) override;
  void KeyPress(char& key) override;
  void TypeText(std::string_view utf8) override;
  void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
  void MouseMove(TShiftState shift, int x, int y) override;
  void DblClick(TMouseButton button, TShiftState shift, int x, int y) override;
  void FocusIn() override;
  void FocusOut() override;
  bool WantsAllKeys() const override { return true; }
  // Every key of the editor's table (and Tab): while the editor has the
  // focus, none of them is a shortcut of the window.
  bool ClaimsKey(uint16_t key, TShiftState shift) const override;

  // After the editor's own handling of every key; the easel's key hook.
  TPxKeyEvent OnKeyDown;
  // After every change of the text or its formats made in the editor:
  // typing, deleting, pasting, formatting.
  TNotifyEvent OnChange;

  // Puts the text, each character's format index and the format table back
  // as recorded (the use counts are counted afresh), with the caret and a
  // selection of start .. end - 1, and repaints: a change undone or redone.
  // Raises no OnChange.
  void ReplaceContent(std::string text, std::vector<int32_t> indices, std::vector<TPxCharFormat> formats, int caret,
                      int selStart, int selEnd);
  // After every mouse-down and drag step.
  TNotifyEvent OnTextEditCursorMoved;

 protected:
  void ComposeBackBuffer() override;
  void Resized() override;
  // Caret moved by a key or the mouse from `old`: the selection follows
  // (with Shift it grows or shrinks, without it is cleared) and the typing
  // format becomes that of the character before the caret.
  void CaretMoved(int old, bool shift);
  void TypingFormatFromCaret();
  // Repaints after an edit; the edit has cleared the caches it touched.
  void Changed();
  // Lays the text out when the positions are out of date.
  void EnsureLayout();
  // Paragraph around the caret: first index and one past its line feed.
  std::pair<int, int> CaretParagraph() const;
  // Gives each selected character f(its format) and clears the caches
  // from the selection on.
  template <typename Change>
  void ChangeSelectedFormats(Change change);
  // Inserts `text` at the caret and moves the caret past it: each
  // character in its own format of `formats` when given (the typing format
  // ends as the last one's), else in the typing format.
  void InsertText(std::string_view text, std::span<const TPxCharFormat> formats = {});
  void TakeFocusBack();
  void ShowEditorCaret();

 protected:
  // Whether byte `index` begins a cluster (0 and the length do).
  bool IsClusterStart(int index) const;
  // Bytes that are not valid UTF-8 become U+FFFD, each in its byte's format.
  void RepairUtf8();
  // Forgets the cluster and word boundaries after a change of the text.
  void TextChanged() { clustersKnown_ = wordBreaksKnown_ = false; }
  const std::vector<size_t>& Clusters() const;
  // Whether a line may break before byte `index` between characters of
  // Chinese, Japanese or Korean, besides after blanks.
  bool IdeographicBreakBefore(int index) const;
  // Word moves and double-click: words are separated by blanks, and where
  // no blank separates them, by Unicode's word boundaries that only text
  // beyond ASCII has: letters beyond ASCII next to punctuation, each
  // ideograph, each emoji.
  //
  // Whether the cluster at `index` is a blank: a byte of value 32 or less
  // or white space of Unicode (a no-break or an ideographic space).
  bool IsWordBlank(int index) const;
  // Whether one word ends and another begins at cluster boundary `index`
  // without a blank between them. Between two ASCII characters never: there
  // only blanks part words (so "a-b" and "x,y" stay whole).
  bool WordBreakBefore(int index) const;

  // The measurements of one character and where the last layout put it.
  struct TCharCache {
    bool Measured = false;
    int32_t Height = 0;
    int32_t Width = 0;
    int32_t InternalLeading = 0;
    int32_t Descent = 0;
    int32_t X = 0;
    int32_t Top = 0;
  };

  // The caches one entry longer than the text, and the text buffers grown
  // to capacities that are multiples of 256; after any change of the text.
  void SizeBuffers();
  // The same after an edit: `removed` bytes at `at` gave way to `inserted`
  // ones. The boundaries are found afresh only around the edit.
  void TextEdited(size_t at, size_t removed, size_t inserted);
  void GrowBuffers();
  void UpdateBoundaries(size_t at, size_t removed, size_t inserted);
  // Pads or cuts the index array to the text, points stray indices at entry
  // 0 (making one when the table is empty) and counts the uses afresh.
  void RepairFormats();
  bool FormatsConsistent() const;
  // The format record in effect for a character (lock font honoured).
  const TPxCharFormat& EffectiveFormat(int index) const;
  uint8_t EffectiveAlignment(int index) const;

  std::string text_;
  bool textLent_ = false;  // a text was lent, even an empty one
  mutable std::vector<size_t> clusters_;  // the boundaries, 0 and the length included
  mutable std::vector<size_t> ideographicBreaks_;
  mutable bool clustersKnown_ = false;
  mutable std::vector<size_t> wordBreaks_;  // Unicode's, filtered as WordBreakBefore says
  mutable bool wordBreaksKnown_ = false;
  std::vector<int32_t> indices_;
  std::vector<TPxCharFormat> formats_;
  std::vector<TCharCache> cache_;
  // Entries 0 .. laidOut_ - 1 of the cache hold positions of the last layout.
  size_t laidOut_ = 0;
  // What each font measures: its line metrics and the width of every
  // character alone. A character's measurement depends on its font only, so
  // a long text is measured in a few hundred calls to the font engine.
  struct TFontMeasures {
    TPxCharFormat Font{};  // face, height and style; the rest is zero
    bool MetricsKnown = false;
    int32_t Height = 0, InternalLeading = 0, Descent = 0;
    std::array<int32_t, 256> Width{};  // clusters of one byte
    std::array<bool, 256> WidthKnown{};
    // Clusters of more than one byte.
    std::unordered_map<std::string, int32_t> ClusterWidth;
  };
  std::vector<std::unique_ptr<TFontMeasures>> fontMeasures_;
  TFontMeasures* lastMeasures_ = nullptr;
  TFontMeasures& MeasuresOf(const TPxCharFormat& format);

  int caret_ = 0;
  int selStart_ = 0;
  int selEnd_ = 0;
  TPxCharFormat typingFormat_{};

  TPxFont font_;
  TPxTextBrush charBrush_{clWhite, bsSolid};
  TPxTextBrush boxBrush_;
  TPxTextPen borderPen_;
  uint8_t alignment_ = 0;
  bool lockFont_ = false;
  std::array<double, 4> margins_{};
  int32_t extraLineSpacing_ = 0;
  int32_t fixedLineHeight_ = 0;
  double zoom_ = 1.0;
  bool drawingAlpha_ = false;
  bool autoGrow_ = false;
  bool visible_ = false;

  int caretX_ = 0;
  int caretTop_ = 0;
  int caretHeight_ = 0;
  int64_t measureCount_ = 0;

  bool insertMode_ = true;
  TPoint anchor_;
  const TPxBitmap* background_ = nullptr;
  TPoint backgroundOrigin_;
  IPxTextEditDialogs* dialogs_ = nullptr;

 private:
  class TLayout;
  friend class TLayout;
};

}  // namespace quill
