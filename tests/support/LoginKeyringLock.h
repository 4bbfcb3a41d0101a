#pragma once

#include <QString>

// Locks the headless desktop's login keyring (scripts/headless-desktop) for as long as it lives,
// as a screen lock or the user's "Lock" button does, and unlocks it again with the desktop's
// throw-away password, without a prompt. Main thread; the desktop's session bus.
class LoginKeyringLock
{
public:
    static inline const QString collection = QStringLiteral("/org/freedesktop/secrets/collection/login");

    LoginKeyringLock();
    ~LoginKeyringLock();
    LoginKeyringLock(const LoginKeyringLock &) = delete;
    LoginKeyringLock &operator=(const LoginKeyringLock &) = delete;

    // The collection's Locked property as the keyring tells it now.
    static bool isLocked();
    // Unlocks ahead of the destructor; true once the keyring says it is unlocked.
    bool unlock();
};
