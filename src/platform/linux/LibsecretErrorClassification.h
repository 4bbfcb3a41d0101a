#pragma once

#include "platform/SecretStore.h"
#include "platform/linux/SecretServicePresenceProbe.h"

typedef struct _GError GError;

// The keyring error a failed libsecret call stands for. A keyring that is there and refuses
// (locked, an unlock or access prompt dismissed) is accessDenied, never "no keyring". A bus that
// says no Secret Service runs or can be started is unavailable. libsecret reports a desktop
// without a session bus only in the words of the failed connection, so that error (and every
// other vague one) means "unavailable" when the bus says no keyring is there, else "failed".
KeyringErrorCode classifyLibsecretError(const GError *error, SecretServicePresence presence);

// Whether classifying `error` needs the bus's word on the Secret Service.
bool libsecretErrorNeedsPresence(const GError *error);
