/*
 * Locks the collection on construction and unlocks it again on destruction, both through
 * KeyringCollections.
 */
#include "support/LoginKeyringLock.h"

#include "support/KeyringCollections.h"

LoginKeyringLock::LoginKeyringLock() { KeyringCollections::lock(collection); }

// Unlocks again even when unlock() was already called early.
LoginKeyringLock::~LoginKeyringLock() { unlock(); }

bool LoginKeyringLock::isLocked() { return KeyringCollections::isLocked(collection); }

bool LoginKeyringLock::unlock() { return KeyringCollections::unlock(collection); }
