#pragma once

#include <QByteArray>

// Secrets are kept as text, so other keyring tools show them as they are.
namespace SecretText {
// Whether `bytes` are UTF-8 text; the stores keep nothing else.
bool isUtf8(const QByteArray &bytes);
} // namespace SecretText
