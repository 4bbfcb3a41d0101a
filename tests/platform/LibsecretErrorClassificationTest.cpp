#include "platform/linux/LibsecretErrorClassification.h"

#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <gtest/gtest.h>

#include <memory>

TEST(LibsecretErrorClassificationTest, EachLibsecretErrorStandsForOneKeyringError)
{
    using P = SecretServicePresence;
    using K = KeyringErrorCode;
    struct Case
    {
        const char *what;
        GQuark domain;
        int code;
        P presence;
        K expected;
        bool asksTheBus;
    };
    const Case cases[] = {
        // A keyring that is there and refuses is never "no keyring", whatever the bus says.
        {"locked", SECRET_ERROR, SECRET_ERROR_IS_LOCKED, P::absent, K::accessDenied, false},
        {"refused by the bus", G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED, P::running, K::accessDenied, false},
        // Only Lumko cancels a call, when it stops waiting: never said as locked or refused.
        {"a call cut short", G_IO_ERROR, G_IO_ERROR_CANCELLED, P::running, K::timedOut, false},
        // The bus's own word that no keyring runs or can be started.
        {"no such service", G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN, P::unknown, K::unavailable, false},
        {"name has no owner", G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER, P::running, K::unavailable, false},
        {"the keyring could not be started", G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_CHILD_EXITED, P::unknown, K::unavailable, false},
        {"the keyring's program is missing", G_DBUS_ERROR, G_DBUS_ERROR_SPAWN_EXEC_FAILED, P::unknown, K::unavailable, false},
        // Vague errors: no session bus ("Could not connect: No such file or directory"), a keyring that
        // went away, a stale session. The bus says which.
        {"could not connect, no keyring", G_IO_ERROR, G_IO_ERROR_NOT_FOUND, P::absent, K::unavailable, true},
        {"could not connect, a keyring runs", G_IO_ERROR, G_IO_ERROR_NOT_FOUND, P::running, K::failed, true},
        {"disconnected, the bus did not say", G_DBUS_ERROR, G_DBUS_ERROR_DISCONNECTED, P::unknown, K::failed, true},
        {"no such object while a keyring runs", SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT, P::running, K::failed, true},
        {"a protocol error, no keyring", SECRET_ERROR, SECRET_ERROR_PROTOCOL, P::absent, K::unavailable, true},
        {"unknown method while a keyring runs", G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD, P::running, K::failed, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<GError, decltype(&g_error_free)> error(g_error_new_literal(c.domain, c.code, c.what), &g_error_free);
        EXPECT_EQ(classifyLibsecretError(error.get(), c.presence), c.expected);
        EXPECT_EQ(libsecretErrorNeedsPresence(error.get()), c.asksTheBus);
    }
}
