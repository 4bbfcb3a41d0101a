/*
 * Creates a uniquely named keyring collection through KeyringCollections, files secrets into it
 * with secret-tool, and deletes it on destruction.
 */
#include "support/SecondKeyring.h"

#include "support/KeyringCollections.h"
#include "support/KeyringItems.h"

#include <QUuid>

SecondKeyring::SecondKeyring()
    : m_path(KeyringCollections::create(QStringLiteral("Lumko test ") + QUuid::createUuid().toString(QUuid::WithoutBraces)))
{
}

SecondKeyring::~SecondKeyring()
{
    // An empty path means creation failed, so there is nothing to remove.
    if (m_path.isEmpty())
        return;
    unlock();
    KeyringCollections::remove(m_path);
}

bool SecondKeyring::fileKey(const QString &service, const QString &account, const QByteArray &secret) const
{
    const QString line = QStringLiteral("secret-tool store --collection='%1' --label=older xdg:schema org.qt.keychain user %2 server %3 "
                                        "type plaintext");
    // %1 is the collection path, %2 the account as "user" and %3 the service as "server". The
    // result is the negation of runSecretTool's answer.
    return !m_path.isEmpty() && !KeyringItems::runSecretTool(line.arg(m_path, account, service), secret);
}

void SecondKeyring::lock() const { KeyringCollections::lock(m_path); }

bool SecondKeyring::unlock() const { return KeyringCollections::unlock(m_path); }
