#pragma once

#include <QString>

// A tooltip that shows text from outside (a microphone's name) as it is written: Qt takes a
// tooltip that looks like markup for formatted text, so "<b>Mic</b>" would lose its tags.
namespace PlainToolTip {
// `text` escaped for the tooltip, on one line as the name it stands for.
QString of(const QString &text);
} // namespace PlainToolTip
