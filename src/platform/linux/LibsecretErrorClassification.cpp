#include "platform/linux/LibsecretErrorClassification.h"

#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <optional>

namespace {
// What the error alone says, if anything.
std::optional<KeyringErrorCode> plainMeaning(const GError *error)
{
    // libsecret answers a dismissed prompt as nothing unlocked or no secret, never as an error: a
    // cancelled call is one Lumko gave up waiting for.
    if (g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
        return KeyringErrorCode::timedOut;
    if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED) || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED))
        return KeyringErrorCode::accessDenied;
    if (error->domain != G_DBUS_ERROR)
        return std::nullopt;
    switch (GDBusError(error->code)) {
    case G_DBUS_ERROR_SERVICE_UNKNOWN:
    case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
    case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
    case G_DBUS_ERROR_SPAWN_FORK_FAILED:
    case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
    case G_DBUS_ERROR_SPAWN_CHILD_SIGNALED:
    case G_DBUS_ERROR_SPAWN_FAILED:
    case G_DBUS_ERROR_SPAWN_SETUP_FAILED:
    case G_DBUS_ERROR_SPAWN_CONFIG_INVALID:
    case G_DBUS_ERROR_SPAWN_SERVICE_INVALID:
    case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
    case G_DBUS_ERROR_SPAWN_PERMISSIONS_INVALID:
    case G_DBUS_ERROR_SPAWN_FILE_INVALID:
        // Nothing owns the name and the bus could not start a keyring.
        return KeyringErrorCode::unavailable;
    default:
        return std::nullopt;
    }
}
} // namespace

bool libsecretErrorNeedsPresence(const GError *error) { return !plainMeaning(error); }

KeyringErrorCode classifyLibsecretError(const GError *error, SecretServicePresence presence)
{
    if (const auto meaning = plainMeaning(error))
        return *meaning;
    return presence == SecretServicePresence::absent ? KeyringErrorCode::unavailable : KeyringErrorCode::failed;
}
