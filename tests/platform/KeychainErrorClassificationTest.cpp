#include "platform/linux/KeychainErrorClassification.h"

#include <gtest/gtest.h>

TEST(KeychainErrorClassificationTest, EachKeychainErrorStandsForOneKeyringError)
{
    using P = SecretServicePresence;
    using K = KeyringErrorCode;
    struct Case
    {
        const char *what;
        QKeychain::Error error;
        P presence;
        K expected;
    };
    const Case cases[] = {
        // libsecret's "other error" on a desktop without a keyring ("The name org.freedesktop.secrets
        // was not provided by any .service files", "Could not connect"): the bus says which.
        {"no keyring on the bus", QKeychain::OtherError, P::absent, K::unavailable},
        {"other error while a keyring runs", QKeychain::OtherError, P::running, K::failed},
        {"other error, the bus did not say", QKeychain::OtherError, P::unknown, K::failed},
        {"delete failed, no keyring", QKeychain::CouldNotDeleteEntry, P::absent, K::unavailable},
        {"delete failed while a keyring runs", QKeychain::CouldNotDeleteEntry, P::running, K::failed},
        // QtKeychain's own word for no keyring at all, whatever the bus says.
        {"no backend", QKeychain::NoBackendAvailable, P::unknown, K::unavailable},
        {"no backend, bus has a keyring", QKeychain::NoBackendAvailable, P::running, K::unavailable},
        {"not implemented", QKeychain::NotImplemented, P::unknown, K::unavailable},
        // A keyring that is there and refuses is never "no keyring".
        {"locked", QKeychain::AccessDenied, P::running, K::accessDenied},
        {"locked, bus did not say", QKeychain::AccessDenied, P::unknown, K::accessDenied},
        {"dismissed by the user", QKeychain::AccessDeniedByUser, P::absent, K::accessDenied},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(classifyKeychainError(c.error, c.presence), c.expected);
    }

    // The bus is asked only when the error alone does not tell.
    for (const auto error : {QKeychain::OtherError, QKeychain::CouldNotDeleteEntry, QKeychain::EntryNotFound})
        EXPECT_TRUE(keychainErrorNeedsPresence(error)) << int(error);
    for (const auto error : {QKeychain::NoBackendAvailable, QKeychain::NotImplemented, QKeychain::AccessDenied, QKeychain::AccessDeniedByUser})
        EXPECT_FALSE(keychainErrorNeedsPresence(error)) << int(error);
}
