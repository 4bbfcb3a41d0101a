#include "platform/linux/KeyringRoad.h"

#include <gtest/gtest.h>

namespace {
using Store = KeyringRoad::Store;
constexpr KeyringRoad::Presence running{true, false};
constexpr KeyringRoad::Presence startable{false, true};
constexpr KeyringRoad::Presence absent{false, false};
} // namespace

TEST(KeyringRoadTest, TheDesktopsOwnStoreWhenItRunsElseTheOneThereElseTheOneTheBusCanStart)
{
    struct Case
    {
        const char *name;
        bool plasma5;
        KeyringRoad::Presence secretService;
        KeyringRoad::Presence kwallet;
        Store expected;
    };
    const Case cases[] = {
        {"Plasma, both running", true, running, running, Store::kwallet},
        {"Plasma, only a Secret Service running", true, running, startable, Store::secretService},
        {"Plasma, KWallet not started yet", true, absent, startable, Store::kwallet},
        {"Plasma, both startable", true, startable, startable, Store::kwallet},
        {"Plasma, only a Secret Service startable", true, startable, absent, Store::secretService},
        {"Plasma, nothing", true, absent, absent, Store::secretService},
        {"other desktop, both running", false, running, running, Store::secretService},
        {"other desktop, only KWallet running", false, startable, running, Store::kwallet},
        {"other desktop, only KWallet startable", false, absent, startable, Store::kwallet},
        {"other desktop, both startable", false, startable, startable, Store::secretService},
        {"other desktop, nothing", false, absent, absent, Store::secretService},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KeyringRoad::choose(c.plasma5, c.secretService, c.kwallet), c.expected) << c.name;
}

TEST(KeyringRoadTest, APlasma5SessionIsKnownByItsEnvironment)
{
    struct Case
    {
        const char *name;
        QStringList variables;
        bool plasma5;
    };
    const Case cases[] = {
        {"Plasma 5", {"XDG_CURRENT_DESKTOP=KDE", "KDE_SESSION_VERSION=5"}, true},
        {"Plasma 5 among others", {"XDG_CURRENT_DESKTOP=X-Test:KDE", "KDE_SESSION_VERSION=5"}, true},
        {"a full KDE session", {"KDE_FULL_SESSION=true", "KDE_SESSION_VERSION=5"}, true},
        {"Plasma 6", {"XDG_CURRENT_DESKTOP=KDE", "KDE_SESSION_VERSION=6"}, false},
        {"GNOME", {"XDG_CURRENT_DESKTOP=GNOME"}, false},
        {"a version without a desktop", {"KDE_SESSION_VERSION=5"}, false},
        {"nothing set", {}, false},
    };
    for (const Case &c : cases) {
        QProcessEnvironment environment;
        for (const QString &variable : c.variables)
            environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
        EXPECT_EQ(KeyringRoad::isPlasma5(environment), c.plasma5) << c.name;
    }
}
