#pragma once

#include "platform/input/KeyChord.h"

#include <QString>

#include <optional>

// What the shortcut recorder does with each key it reads, as plain rules:
// - Escape alone cancels, the chord stays as it was;
// - Backspace or Delete alone clears the chord (no hot key at all);
// - a modifier key only shows what is held so far;
// - a key that makes a global chord (KeyChord::isGlobal: with Super, Ctrl or Alt, or a function
//   key) is the new chord;
// - any other key (a bare letter, Shift with a letter) would take that key from every program's
//   typing, so it is refused and the recorder keeps reading.
namespace ChordRecording {

enum class Action { keepReading, cancel, clear, record };

struct Step
{
    Action action = Action::keepReading;
    std::optional<KeyChord> chord; // record only
    bool refused = false;          // keepReading after a key that makes no global chord

    bool operator==(const Step &) const = default;
};

Step keyPressed(int key, Qt::KeyboardModifiers modifiers);

// What the recorder shows while it reads: the modifiers held ("Super+Shift+…"), or its prompt
// when none is held.
QString heldText(Qt::KeyboardModifiers modifiers);

inline const QString prompt = QStringLiteral("Type shortcut");
inline const QString refusedHint = QStringLiteral("Add Super, Ctrl or Alt");

} // namespace ChordRecording
