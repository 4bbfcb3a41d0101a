#pragma once

#include "platform/SecretStore.h"

#include <qt6keychain/keychain.h>

// What the session bus says of the Secret Service once a keyring call has failed.
enum class SecretServicePresence {
    running, // a keyring owns org.freedesktop.secrets
    absent,  // no session bus, or nothing owns the name (the failed call already tried to start one)
    unknown, // the bus did not say in time
};

// The keyring error a failed QtKeychain job stands for. libsecret reports a desktop without a
// keyring only as "other error" with D-Bus's words for it, so that error (and the other vague
// ones) means "unavailable" when the bus says no keyring is there.
KeyringErrorCode classifyKeychainError(QKeychain::Error error, SecretServicePresence presence);

// Whether classifying `error` needs the bus's word on the Secret Service.
bool keychainErrorNeedsPresence(QKeychain::Error error);
