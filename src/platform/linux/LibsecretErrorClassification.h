#pragma once

#include "platform/SecretStore.h"
#include "platform/linux/SecretServicePresenceProbe.h"

typedef struct _GError GError;

// The keyring error a failed libsecret call stands for. A keyring that is there and refuses
// (locked, access refused) is accessDenied, never "no keyring". A cancelled call is timedOut: only
// Lumko cancels, at a call's time limit (libsecret reports a dismissed prompt as nothing unlocked,
// not as an error). A bus that says no Secret Service runs or can be started is unavailable.
// libsecret reports a desktop without a session bus only in the words of the failed connection,
// so that error (and every other vague one) means "unavailable" when the bus says no keyring is
// there, else "failed".
KeyringErrorCode classifyLibsecretError(const GError *error, SecretServicePresence presence);

// Whether classifying `error` needs the bus's word on the Secret Service.
bool libsecretErrorNeedsPresence(const GError *error);
