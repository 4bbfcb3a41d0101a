#pragma once

#include "platform/PermissionBackend.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The desktop settings page that lets the user fix a permission: the sound input page for the
// microphone, the keyboard shortcuts page for the hot key (what stands for accessibility on
// X11). X11 does not gate screen capture, so no page fits screen recording.
struct SettingsCommand
{
    QString program;
    QStringList arguments;

    bool operator==(const SettingsCommand &) const = default;
};

namespace SettingsPages {
// The running desktops, lower case, from XDG_CURRENT_DESKTOP ("ubuntu:GNOME" -> ubuntu, gnome).
QStringList currentDesktops();

// The page for `permission` on the first of `desktops` that has one whose program
// `isInstalled`; a sound mixer is the microphone page of last resort.
std::optional<SettingsCommand> commandFor(PermissionBackend::Permission permission, const QStringList &desktops,
                                          const std::function<bool(const QString &program)> &isInstalled);
} // namespace SettingsPages
