#pragma once
// The numbered cursors of the easel views. Every view registers them in the
// cursor registry (platform/control/cursors.h) when it is created; the
// pictures are 32 × 32 one-bit cursors drawn here by code.
#include "platform/control/cursors.h"

namespace quill {

// "CROCE3": a thin inverting cross-hair over the whole cursor with a small
// hollow square round the centre; the default cursor of a view.
constexpr int crCroce3 = 1785;
// "CROCE3+": the cross-hair with a small plus sign at the upper right, shown
// while Shift is held.
constexpr int crCroce3Plus = 1791;
// "MOVE2": double arrow from upper left to lower right.
constexpr int crMove2 = 1786;
// "MOVEY": vertical double arrow.
constexpr int crMoveY = 1787;
// "MOVE1": double arrow from upper right to lower left.
constexpr int crMove1 = 1788;
// "MOVEX": horizontal double arrow.
constexpr int crMoveX = 1789;
// "MOVE": four-headed arrow.
constexpr int crMove = 1790;

// The picture of one of the cursors above; an empty picture for others.
TCursorImage MakeViewCursor(int number);

// Registers the cursors above; later calls do nothing.
void RegisterViewCursors();

}  // namespace quill
