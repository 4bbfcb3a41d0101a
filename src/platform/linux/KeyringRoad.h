#pragma once

#include "platform/KeyStore.h"

#include <QProcessEnvironment>

#include <optional>

// Which of the desktop's key stores hold Lumko's key: the Secret Service (gnome-keyring,
// KeePassXC, ...) or KWallet's own interface. Chosen afresh for every call from what the session
// bus says then, so a key store that starts late is used once it is there.
class KeyringRoad
{
public:
    // What the bus says of one store's name.
    struct Presence
    {
        bool running = false;     // the name has an owner
        bool activatable = false; // the bus can start it
    };

    struct Road
    {
        // Where the key is read first and saved; none when no store runs and the desktop's own
        // cannot be started.
        std::optional<KeyStore> keyStore;
        // The other store when it runs: read when the key's store has no key, and cleared of
        // Lumko's copies by a save or a removal, each only once it says it holds a copy. Never
        // started.
        std::optional<KeyStore> other;
    };

    // A Plasma 5 session keeps its keys in KWallet (where QtKeychain 0.13 put them), other desktops
    // in the Secret Service.
    static bool isPlasma5(const QProcessEnvironment &environment);

    // The desktop's own store when it runs or the bus can start it; else the other one if it runs
    // (using it starts nothing), or, on a Plasma 5 session with no KWallet, the Secret Service the
    // bus can start (the only store that desktop has). Lumko starts no store but the desktop's own.
    static Road choose(bool plasma5, Presence secretService, Presence kwallet);
};
