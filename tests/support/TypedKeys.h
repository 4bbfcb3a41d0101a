#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Keys typed on the desktop as a user types them (XTest through xdotool), to whichever window
// has the keyboard or to a global grab: "super+shift+r", "Escape", "Caps_Lock".
inline bool typeKeys(const QString &keys)
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), keys}) == 0;
}
