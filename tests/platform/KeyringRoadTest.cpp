/*
 * Checks how KeyringRoad::choose picks a key store and an optional second store from whether the
 * session is Plasma 5 and how each store stands on the bus. It also checks how isPlasma5 reads
 * that from a session environment.
 */
#include "platform/linux/KeyringRoad.h"

#include <gtest/gtest.h>

namespace {
// Going by the case names below, each Presence is built as {running, startable}: running now, or
// not running but able to be started by the bus.
constexpr KeyringRoad::Presence running{true, false};
constexpr KeyringRoad::Presence startable{false, true};
constexpr KeyringRoad::Presence absent{false, false};
constexpr std::optional<KeyStore> none;
} // namespace

// The cases the desktop tests do not start stores for: a store the bus can start is started only
// when it is the desktop's own, and the other store is used only while it runs.
TEST(KeyringRoadTest, OnlyTheDesktopsOwnStoreIsStartedAndTheOtherIsUsedWhileItRuns)
{
    struct Case
    {
        const char *name;
        bool plasma5;
        KeyringRoad::Presence secretService;
        KeyringRoad::Presence kwallet;
        std::optional<KeyStore> keyStore;
        std::optional<KeyStore> other;
    };
    // On Plasma with a running Secret Service and a startable KWallet, KWallet is the store and
    // the Secret Service the other. Off Plasma with both startable, the Secret Service is chosen,
    // and KWallet, not running, is not the other.
    const Case cases[] = {
        {"Plasma, KWallet not started yet beside a Secret Service", true, running, startable, KeyStore::kwallet, KeyStore::secretService},
        {"Plasma, no KWallet, a Secret Service that could start", true, startable, absent, KeyStore::secretService, none},
        {"other desktop, no Secret Service, a KWallet that could start", false, absent, startable, none, none},
        {"other desktop, no Secret Service, KWallet running", false, absent, running, KeyStore::kwallet, none},
        {"other desktop, both could start", false, startable, startable, KeyStore::secretService, none},
    };
    for (const Case &c : cases) {
        const KeyringRoad::Road road = KeyringRoad::choose(c.plasma5, c.secretService, c.kwallet);
        EXPECT_EQ(road.keyStore, c.keyStore) << c.name;
        EXPECT_EQ(road.other, c.other) << c.name;
    }
}

TEST(KeyringRoadTest, APlasma5SessionIsKnownByItsEnvironment)
{
    struct Case
    {
        const char *name;
        QStringList variables;
        bool plasma5;
    };
    // Version 5 alone is not enough: the session also needs KDE among the colon-separated desktops
    // or the full-session flag, and version 6 is refused.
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
        // Splits each entry at its first '=' into a name and, as the value, everything after it.
        for (const QString &variable : c.variables)
            environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
        EXPECT_EQ(KeyringRoad::isPlasma5(environment), c.plasma5) << c.name;
    }
}
