/*
 * Maps a key press in the open tray panel to one command, and steps the keyboard highlight over
 * the enabled rows, wrapping round at either end.
 */
#include "status/PanelKeyboard.h"

namespace PanelKeyboard {
Command commandFor(Qt::Key key, Qt::KeyboardModifiers modifiers, const std::optional<KeyChord> &recordingHotKey)
{
    // Read as the shortcut recorder reads a chord.
    if (recordingHotKey && KeyChord(modifiers & KeyChord::kModifierMask, key) == *recordingHotKey)
        return Command::recordingRow;
    // Keypad is dropped so that the keypad's Enter runs a row just as Return does.
    const Qt::KeyboardModifiers held = modifiers & ~Qt::KeypadModifier;
    if (held == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Up: return Command::previousRow;
        case Qt::Key_Down: return Command::nextRow;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space: return Command::runRow;
        case Qt::Key_Right: return Command::openSubmenu;
        case Qt::Key_Escape: return Command::close;
        default: return Command::none;
        }
    }
    if (held == Qt::ControlModifier && key == Qt::Key_Q)
        return Command::quit;
    if (held == Qt::ControlModifier && key == Qt::Key_Comma)
        return Command::openSettings;
    // Super is Qt's Meta on Linux desktops.
    if (held == (Qt::ControlModifier | Qt::MetaModifier) && key == Qt::Key_V)
        return Command::pasteLastPrompt;
    return Command::none;
}

std::optional<int> move(const QList<bool> &enabled, std::optional<int> current, bool down)
{
    const int count = int(enabled.size());
    const int direction = down ? 1 : -1;
    const int from = current ? *current : (down ? -1 : count);
    for (int tried = 1; tried <= count; ++tried) {
        // Adding count before the second modulo keeps the index non-negative: with five rows, up
        // from row 0 gives (-1 % 5 + 5) % 5 = 4, and up from no highlight starts at from = 5 and
        // lands on row 4.
        const int candidate = ((from + direction * tried) % count + count) % count;
        if (enabled[candidate])
            return candidate;
    }
    // Also reached for an empty list, where the loop never runs, so no modulo by zero happens.
    return std::nullopt;
}
} // namespace PanelKeyboard
