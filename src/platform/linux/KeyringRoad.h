#pragma once

#include <QProcessEnvironment>

// Which of the desktop's key stores a keyring call goes to: the Secret Service (gnome-keyring,
// KeePassXC, ...) or KWallet's own interface. Chosen afresh for every call from what the session
// bus says then, so a key store that starts late is used once it is there.
class KeyringRoad
{
public:
    enum class Store { secretService, kwallet };

    // What the bus says of one store's name.
    struct Presence
    {
        bool running = false;     // the name has an owner
        bool activatable = false; // the bus can start it
    };

    // A Plasma 5 session keeps its keys in KWallet, and prefers it (as the desktop's own tools do)
    // even when a Secret Service runs beside it.
    static bool isPlasma5(const QProcessEnvironment &environment);

    // The preferred store when it runs, else the other one when it runs, else whichever the bus
    // can start, preferred first. With neither, the Secret Service, whose road says that no keyring
    // runs.
    static Store choose(bool plasma5, Presence secretService, Presence kwallet);
};
