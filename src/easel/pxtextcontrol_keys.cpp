// TPxTextControl as the in-place editor: typing, keys, the mouse, painting
// over the page picture and the caret.
#include <algorithm>
#include <string_view>

#include "common/numbers.h"
#include "easel/pxtextcontrol.h"
#include "platform/control/cursors.h"
#include "platform/gui/unicodetext.h"

namespace quill {

namespace {
constexpr uint16_t VK_F2 = VK_F1 + 1;
constexpr int kCaretWidth = 1;  // the system's border width
}  // namespace

void TPxTextControl::SetBackgroundPicture(const TPxBitmap* picture, int left, int top) {
  // Only the pointer is kept, so the picture must stay alive for as long as ComposeBackBuffer may
  // read it.
  background_ = picture;
  // The box's offset within the picture: buffer pixel (x, y) shows picture pixel (x + left, y +
  // top).
  backgroundOrigin_ = TPoint{left, top};
  Invalidate();
}

// --- typing and keys ------------------------------------------------------------

void TPxTextControl::KeyPress(char& key) { TypeText(std::string_view(&key, 1)); }

void TPxTextControl::TypeText(std::string_view utf8) {
  // Control codes (below 32, and 127) insert nothing.
  std::string typed = ValidUtf8(utf8);
  // Control codes are removed only after the input has been made valid UTF-8.
  std::erase_if(typed, [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; });
  if (!typed.empty()) {
    DeleteSelection();
    if (!insertMode_) {
      // Overwriting: as many characters give way as are typed.
      const size_t count = GraphemeBoundaries(typed).size() - 1;
      int end = caret_;
      for (size_t k = 0; k < count; ++k) end = NextCluster(end);
      DeleteRange(caret_, end);
    }
    InsertText(typed);
    Changed();
  }
  // Repaints even when nothing was inserted.
  if (Host() != nullptr) Host()->RepaintNow();
}

void TPxTextControl::KeyDown(uint16_t& key, TShiftState shift) {
  const bool ctrl = (shift & ssCtrl) != 0, withShift = (shift & ssShift) != 0;
  // Kept so CaretMoved learns where the caret came from.
  const int old = caret_;
  const int length = TextLength();
  bool caretKey = false;
  switch (key) {
    case VK_BACK:
      if (HasSelection()) {
        DeleteSelection();
      } else if (caret_ > 0) {
        const int from = PreviousCluster(caret_);
        DeleteRange(from, caret_);
        // The caret moves to where the removed cluster began.
        caret_ = from;
      }
      Changed();
      break;
    case VK_DELETE:
      if (HasSelection())
        DeleteSelection();
      else
        DeleteRange(caret_, NextCluster(caret_));
      Changed();
      break;
    case VK_RETURN:
      DeleteSelection();
      InsertChar('\n');
      Changed();
      break;
    case VK_HOME:
      // Line positions exist only after a layout, so a pending one is run first.
      EnsureLayout();
      caret_ = ctrl ? 0 : LineStart();
      caretKey = true;
      break;
    case VK_END:
      EnsureLayout();
      caret_ = ctrl ? length : LineEnd();
      caretKey = true;
      break;
    case VK_LEFT:
      if (ctrl)
        caret_ = WordLeft(caret_);
      else if (caret_ > 0)
        caret_ = PreviousCluster(caret_);
      caretKey = true;
      break;
    case VK_RIGHT:
      if (ctrl)
        caret_ = WordRight(caret_);
      else if (caret_ < length)
        caret_ = NextCluster(caret_);
      caretKey = true;
      break;
    case VK_UP:
    case VK_DOWN: {
      EnsureLayout();
      const int target = key == VK_UP ? LineUp() : LineDown();
      // A negative target means there is no line in that direction; the caret stays.
      if (target >= 0) caret_ = target;
      caretKey = true;
      break;
    }
    case VK_INSERT: insertMode_ = !insertMode_; break;
    case VK_F1:
    case VK_F2:
      // Only with Shift, as ClaimsKey says; the argument tells F2 from F1.
      if (withShift) GrowFont(key == VK_F2);
      break;
    default:
      if (!ctrl) break;
      switch (key) {
        case 'L': ApplyAlignment(taLeftJustify); break;
        case 'E': ApplyAlignment(taCenter); break;
        case 'R': ApplyAlignment(taRightJustify); break;
        case 'J': ApplyAlignment(taJustify); break;
        case 'B': ToggleStyle(fsBold); break;
        case 'I': ToggleStyle(fsItalic); break;
        case 'U': ToggleStyle(fsUnderline); break;
        case 'C': CopyToClipboard(); break;
        case 'X': CutToClipboard(); break;
        case 'V': PasteFromClipboard(); break;
        case 'A':
          // The whole text, the caret after it.
          caret_ = length;
          SetSelection(0, length);
          TypingFormatFromCaret();
          Changed();
          break;
        case 'F':
          if (!lockFont_ && dialogs_ != nullptr) {
            TPxMemoEditCharInfo info = CurrentCharInfo();
            // The dialogs are used only when the font is not locked and a dialog provider is
            // present.
            if (dialogs_->ChooseFont(info.Font)) ApplyFont(info.Font);
            TakeFocusBack();
          }
          break;
        case 'G':
          if (!lockFont_ && dialogs_ != nullptr) {
            TColor color = typingFormat_.BackColor;
            if (dialogs_->ChooseColor(color)) ApplyBackColor(color);
            TakeFocusBack();
          }
          break;
        default: break;
      }
      break;
  }
  // Only caret keys that actually moved the caret report a move.
  if (caretKey && caret_ != old) {
    CaretMoved(old, withShift);
    Changed();
  }
  // The handler is called for every key, after the control has acted on it.
  if (OnKeyDown) OnKeyDown(this, key, shift);
}

bool TPxTextControl::ClaimsKey(uint16_t key, TShiftState shift) const {
  switch (key) {
    case VK_BACK:
    case VK_DELETE:
    case VK_RETURN:
    case VK_TAB:
    case VK_HOME:
    case VK_END:
    case VK_LEFT:
    case VK_RIGHT:
    case VK_UP:
    case VK_DOWN:
    case VK_INSERT: return true;
    case VK_F1:
    case VK_F2: return (shift & ssShift) != 0;
    default: break;
  }
  constexpr std::string_view kCtrlLetters = "LERJBIUCXVFGA";
  // The letters of the Ctrl switch in KeyDown; key < 128 keeps the char cast exact.
  return (shift & ssCtrl) != 0 && key < 128 && kCtrlLetters.find(static_cast<char>(key)) != std::string_view::npos;
}

void TPxTextControl::TakeFocusBack() {
  // Typing goes on in the editor once a dialog it opened has closed.
  if (Host() != nullptr && Host()->CanFocus()) Host()->SetFocus();
}

void TPxTextControl::EnsureLayout() {
  // A client area with no width or height cannot be laid out.
  if (Dirty() && ClientWidth() > 0 && ClientHeight() > 0) Paint(ClientRect());
}

// --- mouse ------------------------------------------------------------------------

void TPxTextControl::MouseDown(TMouseButton, TShiftState shift, int x, int y) {
  if (Host() != nullptr && !Host()->Focused() && Host()->CanFocus()) Host()->SetFocus();
  EnsureLayout();
  if ((shift & ssShift) != 0) {
    // Shift-click: positions come from the stored anchor point and the new one, found afresh under
    // the current layout, and the new point becomes the anchor.
    const int from = CaretFromPoint(anchor_.X, anchor_.Y);
    const int to = CaretFromPoint(x, y);
    anchor_ = TPoint{x, y};
    if (from != to) {
      selStart_ = selEnd_ = 0;
      caret_ = to;
      CaretMoved(from, true);
    }
  } else {
    anchor_ = TPoint{x, y};
    selStart_ = selEnd_ = 0;
    caret_ = CaretFromPoint(x, y);
    TypingFormatFromCaret();
  }
  Changed();
  if (OnTextEditCursorMoved) OnTextEditCursorMoved(this);
}

void TPxTextControl::MouseMove(TShiftState shift, int x, int y) {
  if (Host() != nullptr) Host()->ShowCursor(crIBeam);
  // Without the left button only the cursor shape changes.
  if ((shift & ssLeft) == 0) return;
  EnsureLayout();
  selStart_ = selEnd_ = 0;
  // Dragging measures from the point of the last press.
  const int from = CaretFromPoint(anchor_.X, anchor_.Y);
  caret_ = CaretFromPoint(x, y);
  if (caret_ != from) CaretMoved(from, true);
  TypingFormatFromCaret();
  Changed();
  if (OnTextEditCursorMoved) OnTextEditCursorMoved(this);
}

void TPxTextControl::DblClick(TMouseButton, TShiftState, int, int) {
  if (text_.empty()) return;
  selStart_ = selEnd_ = 0;
  // A click on a word's first character puts the caret at the word's
  // start, from where a word left would reach the word before.
  const bool atWordStart = caret_ < TextLength() && !IsWordBlank(caret_) &&
                           (caret_ == 0 || IsWordBlank(PreviousCluster(caret_)) || WordBreakBefore(caret_));
  // The caret was put here by the MouseDown that came before.
  const int start = atWordStart ? caret_ : WordLeft(caret_);
  caret_ = WordEnd(start);
  // The typing format follows the word's last cluster.
  typingFormat_ = EffectiveFormat(PreviousCluster(caret_));
  SetSelection(start, caret_);
  Changed();
}

// --- focus and painting --------------------------------------------------------------

void TPxTextControl::FocusIn() {
  // Repainting shows the caret, which ShowEditorCaret draws only while focused.
  Invalidate();
  TPxView::FocusIn();
}

void TPxTextControl::FocusOut() {
  if (Host() != nullptr) Host()->HideCaret();
  TPxView::FocusOut();
}

void TPxTextControl::Resized() {
  ClearCaches(0);
  Invalidate();
}

void TPxTextControl::ComposeBackBuffer() {
  // The caret is hidden while the buffer is drawn and shown again at the end.
  if (Host() != nullptr) Host()->HideCaret();
  TPxBitmap& buffer = BackBuffer();
  buffer.Fill(clWhite);
  // The page is copied in only when the box brush is not solid.
  if (boxBrush_.Style != bsSolid && background_ != nullptr && !background_->IsEmpty()) {
    // The page shows through where the box is not filled.
    for (int y = 0; y < buffer.Height(); ++y) {
      const int sy = y + backgroundOrigin_.Y;
      if (sy < 0 || sy >= background_->Height()) continue;
      for (int x = 0; x < buffer.Width(); ++x) {
        const int sx = x + backgroundOrigin_.X;
        if (sx < 0 || sx >= background_->Width()) continue;
        const TRGB p = background_->PixelRGB(sx, sy);
        uint8_t* d = buffer.Scanline(y) + 3 * x;
        // The buffer holds three bytes per pixel, in blue, green, red order.
        d[0] = p.b;
        d[1] = p.g;
        d[2] = p.r;
      }
    }
  }
  TPlatformCanvas plain(buffer);
  // A brush that is not clear paints over the page, covering all of it when solid.
  if (boxBrush_.Style != bsClear) {
    plain.Brush() = TCanvasBrush{boxBrush_.Color, boxBrush_.Style};
    plain.FillRect(TRect{0, 0, buffer.Width(), buffer.Height()});
  }
  {
    TPxCanvas canvas(plain, true, true);
    // The client size divided by the zoom gives the box in page pixels; the layout multiplies by
    // the zoom again.
    LayoutAndPaint(canvas, 0, 0, static_cast<int>(Trunc(ClientWidth() / zoom_)),
                   static_cast<int>(Trunc(ClientHeight() / zoom_)));
  }
  ShowEditorCaret();
}

// The caret of the last layout, in device pixels, shown as the logical
// rectangle that holds it.
void TPxTextControl::ShowEditorCaret() {
  // No caret without a host that has the focus.
  if (Host() == nullptr || !Host()->Focused()) return;
  // One device pixel wide, covered by a logical rectangle whose width is then set to kCaretWidth.
  const TRect caret = Device().LogicalCover(TRect{caretX_, caretTop_, caretX_ + 1, caretTop_ + caretHeight_});
  Host()->ShowCaret(TRect{caret.Left, caret.Top, caret.Left + kCaretWidth, caret.Bottom});
}

}  // namespace quill
