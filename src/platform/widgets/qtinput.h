#pragma once
// Translation of Qt's input to the controls' buttons, shift states and
// virtual-key codes.
#include <QKeyEvent>
#include <Qt>

#include "platform/control/controlhost.h"
#include "platform/control/keys.h"

namespace quill {

TMouseButton FromQtButton(Qt::MouseButton button);
Qt::MouseButton ToQtButton(TMouseButton button);
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons);
// The virtual-key code of a key event, or 0 for keys the controls ignore.
uint16_t VirtualKeyOf(const QKeyEvent* event);

}  // namespace quill
