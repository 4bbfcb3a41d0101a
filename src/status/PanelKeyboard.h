#pragma once

#include "platform/input/KeyChord.h"

#include <QList>
#include <Qt>

#include <optional>

// The tray panel from the keyboard: which key does what, and where the highlight goes. The panel
// holds the keyboard while it is open, so its rows take no focus of their own; one highlight (the
// hover colour) moves over the rows that can run.
namespace PanelKeyboard {
enum class Command {
    none,
    previousRow,
    nextRow,
    runRow,          // the highlighted row, as a click
    openSubmenu,     // the highlighted row's submenu, where it has one
    close,
    quit,            // the quit row's chord
    pasteLastPrompt, // the paste row's chord
    openSettings,    // the "Preferences…" row's chord
    recordingRow,    // the recording row's chord: the recording hot key
};

// `recordingHotKey`: the chord the recording row prints, none while it prints none. The open
// panel holds the keyboard, so the desktop's hot key cannot fire: the panel answers it itself. The
// user's own chord comes before the panel's fixed ones, as it does everywhere else.
Command commandFor(Qt::Key key, Qt::KeyboardModifiers modifiers, const std::optional<KeyChord> &recordingHotKey = std::nullopt);

// The row the highlight moves to from `current`: the next row down (or up) whose `enabled` is
// true, round at the ends. From no highlight, down starts at the first row and up at the last.
// None when no row is enabled.
std::optional<int> move(const QList<bool> &enabled, std::optional<int> current, bool down);
} // namespace PanelKeyboard
