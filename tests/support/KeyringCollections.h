#pragma once

#include <QString>

// Collections of the headless desktop's keyring (scripts/headless-desktop), by their paths: created,
// locked, unlocked and deleted as gnome-keyring allows without a prompt (the Secret Service's
// Unlock and CreateCollection ask the user through one, which this desktop cannot show; gnome-
// keyring's own calls take the desktop's throw-away password instead). Main thread; the session
// bus, each call waiting at most a few seconds.
namespace KeyringCollections {
// Creates a collection labelled `label`, unlocked; its path, empty when that failed.
QString create(const QString &label);
// Locks it, as a screen lock or the user's "Lock" button does.
void lock(const QString &path);
// Unlocks it; true once the keyring says it is unlocked.
bool unlock(const QString &path);
// The collection's Locked property as the keyring tells it now.
bool isLocked(const QString &path);
// Deletes it with its items.
void remove(const QString &path);
} // namespace KeyringCollections
