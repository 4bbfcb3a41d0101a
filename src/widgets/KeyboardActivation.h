#pragma once

class QKeyEvent;

// Which keys press a focused control. Buttons get Space from Qt already; Return (and Enter on the
// keypad) presses them too, as it does everywhere else on the desktop.
namespace KeyboardActivation {
bool isReturn(const QKeyEvent *event);
bool isSpaceOrReturn(const QKeyEvent *event);
} // namespace KeyboardActivation
