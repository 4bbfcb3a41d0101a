/*
 * Looks up a permission's settings page in a fixed table of desktop, permission, program and
 * arguments. commandFor tries each running desktop in the given order and then the any-desktop
 * rows, and returns the first row whose program the caller says is installed; table order breaks
 * ties within a desktop.
 */
#include "platform/linux/SettingsPages.h"

#include <QtGlobal>

namespace {
using Permission = PermissionBackend::Permission;

struct Page
{
    const char *desktop; // as in XDG_CURRENT_DESKTOP, lower case; empty: any desktop
    Permission permission;
    // Run by name; the caller's isInstalled decides whether it is there.
    const char *program;
    QStringList arguments;
};

const QList<Page> &pages()
{
    // Rows for one desktop are tried top to bottom: on KDE, systemsettings wins over
    // systemsettings5 when both are installed. Only the microphone has an any-desktop row, so
    // accessibility on an unlisted desktop gets nothing.
    static const QList<Page> list = {
        {"gnome", Permission::microphone, "gnome-control-center", {QStringLiteral("sound")}},
        {"gnome", Permission::accessibility, "gnome-control-center", {QStringLiteral("keyboard")}},
        {"unity", Permission::microphone, "gnome-control-center", {QStringLiteral("sound")}},
        {"unity", Permission::accessibility, "gnome-control-center", {QStringLiteral("keyboard")}},
        {"kde", Permission::microphone, "systemsettings", {QStringLiteral("kcm_pulseaudio")}},
        {"kde", Permission::microphone, "systemsettings5", {QStringLiteral("kcm_pulseaudio")}},
        {"kde", Permission::accessibility, "systemsettings", {QStringLiteral("kcm_keys")}},
        {"kde", Permission::accessibility, "systemsettings5", {QStringLiteral("kcm_keys")}},
        {"x-cinnamon", Permission::microphone, "cinnamon-settings", {QStringLiteral("sound")}},
        {"x-cinnamon", Permission::accessibility, "cinnamon-settings", {QStringLiteral("keyboard")}},
        {"mate", Permission::microphone, "mate-volume-control", {}},
        {"mate", Permission::accessibility, "mate-keybinding-properties", {}},
        {"xfce", Permission::microphone, "pavucontrol", {QStringLiteral("--tab=4")}},
        {"xfce", Permission::accessibility, "xfce4-keyboard-settings", {}},
        {"lxqt", Permission::microphone, "pavucontrol-qt", {}},
        {"lxqt", Permission::accessibility, "lxqt-config-globalkeyshortcuts", {}},
        // Any desktop: the PulseAudio mixer's input devices tab.
        {"", Permission::microphone, "pavucontrol", {QStringLiteral("--tab=4")}},
    };
    return list;
}
} // namespace

QStringList SettingsPages::currentDesktops()
{
    const QString value = qEnvironmentVariable("XDG_CURRENT_DESKTOP").toLower();
    // Empty parts are skipped: an empty name would match the any-desktop row before the listed
    // desktops had their turn.
    return value.split(QLatin1Char(':'), Qt::SkipEmptyParts);
}

std::optional<SettingsCommand> SettingsPages::commandFor(Permission permission, const QStringList &desktops,
                                                         const std::function<bool(const QString &)> &isInstalled)
{
    QStringList candidates = desktops;
    // The empty desktop comes last and matches only the any-desktop row. For the microphone with
    // desktops ubuntu, gnome: ubuntu has no rows, gnome gives gnome-control-center sound if it is
    // installed, and otherwise pavucontrol --tab=4 is tried.
    candidates.append(QString());
    for (const QString &desktop : candidates) {
        for (const Page &page : pages()) {
            if (page.permission != permission || desktop != QLatin1String(page.desktop))
                continue;
            const QString program = QString::fromLatin1(page.program);
            if (isInstalled(program))
                return SettingsCommand{program, page.arguments};
        }
    }
    return std::nullopt;
}
