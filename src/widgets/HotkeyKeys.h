#pragma once

#include "platform/input/KeyChord.h"

#include <QStringList>

#include <optional>

// What the hot-key display draws for a chord, as plain rules.
namespace HotkeyKeys {

// One key cap per entry: the modifiers held, in the order Super, Shift, Ctrl, Alt (not the order
// of the chord's text), then the key's label. None for no chord, or when nothing is left to show.
std::optional<QStringList> keys(const std::optional<KeyChord> &shortcut);

// The key's label from a chord's text: the text without its leading modifier names
// ("Super+Shift+R" → "R", "Ctrl++" → "+"); empty when nothing is left.
QString keyLabel(const QString &displayText);

// A cap is at least 28 wide; a label of two or more characters gets 10 more on each side, so that
// it stays clear of the cap's rounded ends.
qreal capWidth(qreal textWidth, qsizetype characterCount);

} // namespace HotkeyKeys
