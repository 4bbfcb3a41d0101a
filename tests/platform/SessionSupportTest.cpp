#include "platform/linux/SessionSupport.h"

#include <gtest/gtest.h>

namespace {
QProcessEnvironment environment(std::initializer_list<std::pair<const char *, const char *>> variables)
{
    QProcessEnvironment env;
    for (const auto &[name, value] : variables)
        env.insert(QString::fromLatin1(name), QString::fromLatin1(value));
    return env;
}
} // namespace

TEST(SessionSupportTest, OnlyAnX11DisplayCanBeRecorded)
{
    struct Case
    {
        const char *what;
        QProcessEnvironment env;
        bool recordable;
        bool noDisplay;
    };
    const Case cases[] = {
        {"Xorg session", environment({{"XDG_SESSION_TYPE", "x11"}, {"DISPLAY", ":0"}}), true, false},
        {"X display, no session type", environment({{"DISPLAY", ":1"}}), true, false},
        {"Wayland session with XWayland", environment({{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":0"}, {"WAYLAND_DISPLAY", "wayland-0"}}), false, false},
        {"Wayland session, type in capitals", environment({{"XDG_SESSION_TYPE", "Wayland"}, {"DISPLAY", ":0"}}), false, false},
        {"Wayland without XWayland", environment({{"XDG_SESSION_TYPE", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}}), false, false},
        {"no display at all", environment({{"XDG_SESSION_TYPE", "tty"}}), false, true},
        {"empty environment", environment({}), false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<QString> reason = SessionSupport::unsupportedReason(c.env);
        EXPECT_EQ(!reason.has_value(), c.recordable);
        if (reason) {
            EXPECT_TRUE(reason->contains(QLatin1String("X11 session"))) << reason->toStdString();
        }
        EXPECT_EQ(SessionSupport::hasNoDisplay(c.env), c.noDisplay);
    }
}
