#pragma once

#include "platform/KeyChord.h"

#include <QString>

#include <optional>

// The name of one global shortcut of the application, with the chord it has until the user
// chooses another. Names are compared by their text.
struct ShortcutName
{
    QString text;
    std::optional<KeyChord> defaultChord;

    // "toggleRecording", Super+Shift+R by default: starts and stops a recording.
    static const ShortcutName &toggleRecording()
    {
        static const ShortcutName name{QStringLiteral("toggleRecording"), KeyChord::defaultRecording()};
        return name;
    }

    bool operator==(const ShortcutName &other) const { return text == other.text; }
};
