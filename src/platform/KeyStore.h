#pragma once

#include "common/Error.h"

#include <optional>

// The two kinds of key store a Linux desktop has: a Secret Service keyring (GNOME Keyring,
// KeePassXC, ...) and KWallet's own.
enum class KeyStore { secretService = 1, kwallet = 2 };

// A keyring error said of one of two stores a call went to, so that what is said of it (a copy
// left there, a copy that could not be read) can name where it is: its domain and code stay, its
// detail begins with the store's name.
namespace KeyStoreError {
Error in(KeyStore store, const Error &error);
// The store `error` was said of; none for an error of the only store there was.
std::optional<KeyStore> of(const Error &error);
} // namespace KeyStoreError
