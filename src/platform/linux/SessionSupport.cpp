/*
 * Classifies the session from environment variables alone. unsupportedReason rejects Wayland first
 * and then a missing DISPLAY, while hasNoDisplay looks for either kind of display.
 */
#include "platform/linux/SessionSupport.h"

namespace SessionSupport {

std::optional<QString> unsupportedReason(const QProcessEnvironment &environment)
{
    const QString sessionType = environment.value(QStringLiteral("XDG_SESSION_TYPE")).trimmed().toLower();
    if (sessionType == QLatin1String("wayland"))
        return QStringLiteral("this is a Wayland session (XDG_SESSION_TYPE=wayland); recording needs an X11 session");
    // Checked after the session type, so a Wayland session that also sets DISPLAY for XWayland
    // still reports Wayland.
    if (environment.value(QStringLiteral("DISPLAY")).isEmpty())
        return QStringLiteral("there is no X11 display (DISPLAY is not set); recording needs an X11 session");
    return std::nullopt;
}

bool hasNoDisplay(const QProcessEnvironment &environment)
{
    return environment.value(QStringLiteral("DISPLAY")).isEmpty()
        && environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
}

} // namespace SessionSupport
