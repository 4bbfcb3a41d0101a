#include "platform/linux/SettingsPages.h"

#include <gtest/gtest.h>

using Permission = PermissionBackend::Permission;

namespace {
std::function<bool(const QString &)> installed(QStringList programs)
{
    return [programs](const QString &program) { return programs.contains(program); };
}
} // namespace

TEST(SettingsPagesTest, PicksTheDesktopsOwnPageWhenItsProgramIsInstalled)
{
    struct Case
    {
        const char *name;
        Permission permission;
        QStringList desktops;
        QStringList programs;
        std::optional<SettingsCommand> expected;
    };
    const QStringList everything = {"gnome-control-center", "systemsettings5", "pavucontrol", "xfce4-keyboard-settings"};
    const Case cases[] = {
        {"gnome microphone", Permission::microphone, {"ubuntu", "gnome"}, everything,
         SettingsCommand{"gnome-control-center", {"sound"}}},
        {"gnome hot key", Permission::accessibility, {"gnome"}, everything,
         SettingsCommand{"gnome-control-center", {"keyboard"}}},
        {"plasma 5 binary", Permission::microphone, {"kde"}, everything,
         SettingsCommand{"systemsettings5", {"kcm_pulseaudio"}}},
        {"xfce keyboard", Permission::accessibility, {"xfce"}, everything, SettingsCommand{"xfce4-keyboard-settings", {}}},
        {"no page for screen recording on X11", Permission::screenRecording, {"gnome"}, everything, std::nullopt},
        {"desktop's program missing: the mixer", Permission::microphone, {"gnome"}, {"pavucontrol"},
         SettingsCommand{"pavucontrol", {"--tab=4"}}},
        {"unknown desktop, no mixer", Permission::microphone, {"openbox"}, {"gnome-control-center"}, std::nullopt},
        {"no desktop, hot key", Permission::accessibility, {}, everything, std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SettingsPages::commandFor(c.permission, c.desktops, installed(c.programs)), c.expected);
    }
}

TEST(SettingsPagesTest, ReadsTheDesktopListLowerCase)
{
    const QByteArray old = qgetenv("XDG_CURRENT_DESKTOP");
    qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
    EXPECT_EQ(SettingsPages::currentDesktops(), (QStringList{"ubuntu", "gnome"}));
    qputenv("XDG_CURRENT_DESKTOP", old);
}
