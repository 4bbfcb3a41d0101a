#include "support/LoginKeyringLock.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>

namespace {
const QString busName = QStringLiteral("org.freedesktop.secrets");
const QString servicePath = QStringLiteral("/org/freedesktop/secrets");
const QString serviceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QByteArray password = "lumko-test"; // as scripts/headless-desktop unlocks it

QDBusMessage call(QDBusMessage message) { return QDBusConnection::sessionBus().call(message, QDBus::Block, 10000); }
} // namespace

LoginKeyringLock::LoginKeyringLock()
{
    QDBusMessage lock = QDBusMessage::createMethodCall(busName, servicePath, serviceInterface, QStringLiteral("Lock"));
    lock << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(collection)});
    call(lock);
}

LoginKeyringLock::~LoginKeyringLock() { unlock(); }

bool LoginKeyringLock::isLocked()
{
    QDBusMessage get = QDBusMessage::createMethodCall(busName, collection, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    const QDBusMessage reply = call(get);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && qdbus_cast<QDBusVariant>(reply.arguments().first()).variant().toBool();
}

bool LoginKeyringLock::unlock()
{
    if (!isLocked())
        return true;
    // The Secret Service's own Unlock asks the user through a prompt; gnome-keyring takes the
    // password directly on its private interface, inside a plain session of this connection.
    QDBusMessage open = QDBusMessage::createMethodCall(busName, servicePath, serviceInterface, QStringLiteral("OpenSession"));
    open << QStringLiteral("plain") << QVariant::fromValue(QDBusVariant(QString()));
    const QDBusMessage session = call(open);
    if (session.type() != QDBusMessage::ReplyMessage || session.arguments().size() != 2)
        return false;
    const QDBusObjectPath sessionPath = qdbus_cast<QDBusObjectPath>(session.arguments().at(1));

    QDBusArgument secret;
    secret.beginStructure();
    secret << sessionPath << QByteArray() << password << QStringLiteral("text/plain");
    secret.endStructure();
    QDBusMessage unlock = QDBusMessage::createMethodCall(busName, servicePath,
                                                         QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
                                                         QStringLiteral("UnlockWithMasterPassword"));
    unlock << QVariant::fromValue(QDBusObjectPath(collection)) << QVariant::fromValue(secret);
    call(unlock);

    QDBusMessage close = QDBusMessage::createMethodCall(busName, sessionPath.path(), QStringLiteral("org.freedesktop.Secret.Session"),
                                                        QStringLiteral("Close"));
    call(close);
    return !isLocked();
}
