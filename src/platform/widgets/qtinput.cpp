/*
 * Converts Qt's mouse buttons, modifier flags and key codes into the controls' own buttons,
 * shift-state bits and virtual-key codes, and converts buttons back again.
 */
#include "platform/widgets/qtinput.h"

namespace quill {

TMouseButton FromQtButton(Qt::MouseButton button) {
  switch (button) {
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    // Any other button, including extra buttons and NoButton, is reported as the left one.
    default: return mbLeft;
  }
}

Qt::MouseButton ToQtButton(TMouseButton button) {
  switch (button) {
    case mbRight: return Qt::RightButton;
    case mbMiddle: return Qt::MiddleButton;
    case mbLeft: break;
  }
  // Reached by mbLeft and by any value the switch does not name.
  return Qt::LeftButton;
}

// Only Shift, Alt, Ctrl and the three named buttons set bits; other modifiers and buttons are
// dropped.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  TShiftState shift = 0;
  if (modifiers & Qt::ShiftModifier) shift |= ssShift;
  if (modifiers & Qt::AltModifier) shift |= ssAlt;
  if (modifiers & Qt::ControlModifier) shift |= ssCtrl;
  if (buttons & Qt::LeftButton) shift |= ssLeft;
  if (buttons & Qt::RightButton) shift |= ssRight;
  if (buttons & Qt::MiddleButton) shift |= ssMiddle;
  return shift;
}

uint16_t VirtualKeyOf(const QKeyEvent* event) {
  const int key = event->key();
  if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
    return static_cast<uint16_t>(key);  // Qt uses the same upper-case ASCII codes
  // F-keys go by offset: Key_F3 is Key_F1 + 2, so it gives VK_F1 + 2.
  if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<uint16_t>(VK_F1 + (key - Qt::Key_F1));
  switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    // Backtab (Shift+Tab) gives VK_TAB as well.
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    // The keypad Enter and the main Return key both give VK_RETURN.
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    default: return 0;
  }
}

}  // namespace quill
