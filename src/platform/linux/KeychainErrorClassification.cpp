/*
 * Maps a failed QtKeychain job's error to a keyring error code; only the vague errors depend on
 * the bus's word on the Secret Service.
 */
#include "platform/linux/KeychainErrorClassification.h"

bool keychainErrorNeedsPresence(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return false;
    default:
        return true;
    }
}

KeyringErrorCode classifyKeychainError(QKeychain::Error error, SecretServicePresence presence)
{
    switch (error) {
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
        return KeyringErrorCode::unavailable;
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
        return KeyringErrorCode::accessDenied;
    default:
        // Any other error, such as OtherError, is unavailable only when the bus says absent;
        // running or unknown both give failed.
        return presence == SecretServicePresence::absent ? KeyringErrorCode::unavailable : KeyringErrorCode::failed;
    }
}
