#pragma once

#include <QByteArray>

// Secrets are kept as text, so other keyring tools show them as they are.
namespace SecretText {
// Whether `bytes` are UTF-8 text; the stores keep nothing else.
bool isUtf8(const QByteArray &bytes);
// What the Secret Service holds of `secret` once QtKeychain stored it: QtKeychain hands it to
// libsecret as a C string, so it ends at its first NUL.
QByteArray asLibsecretHolds(const QByteArray &secret);
} // namespace SecretText
