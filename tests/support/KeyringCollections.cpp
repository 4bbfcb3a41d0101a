/*
 * Creates, locks, unlocks and deletes keyring collections over the session bus. create() and
 * unlock() go through withPassword(), which opens a plain Secret Service session, sends the
 * password as a secret of that session to gnome-keyring's private interface, and closes the
 * session. lock(), isLocked() and remove() use the standard Secret Service calls directly, and
 * unlock() reads Locked again to decide whether it worked.
 */
#include "support/KeyringCollections.h"

#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>


namespace {
const QString busName = QStringLiteral("org.freedesktop.secrets");
const QString servicePath = QStringLiteral("/org/freedesktop/secrets");
const QByteArray password = "lumko-test"; // as scripts/headless-desktop unlocks its keyring

// Each call blocks the calling thread for at most ten seconds; a timeout or a missing service
// comes back as an error message rather than a reply.
QDBusMessage call(const QDBusMessage &message) { return QDBusConnection::sessionBus().call(message, QDBus::Block, 10000); }

// Calls `method` of gnome-keyring's private interface with `first` and the password as a secret of
// a plain session opened for the call.
QDBusMessage withPassword(const QString &method, const QVariant &first)
{
    QDBusMessage open = QDBusMessage::createMethodCall(busName, servicePath, QStringLiteral("org.freedesktop.Secret.Service"),
                                                       QStringLiteral("OpenSession"));
    // The plain algorithm takes an empty input; its reply carries that output and then the session
    // path, hence the check for two arguments and the read of the second.
    open << QStringLiteral("plain") << QVariant::fromValue(QDBusVariant(QString()));
    const QDBusMessage session = call(open);
    // The failed open reply is handed back as it is, and its type is not ReplyMessage, so callers
    // treat it as any other failure.
    if (session.type() != QDBusMessage::ReplyMessage || session.arguments().size() != 2)
        return session;
    const QDBusObjectPath sessionPath = qdbus_cast<QDBusObjectPath>(session.arguments().at(1));

    QDBusArgument secret;
    secret.beginStructure();
    // A Secret Service secret is (session, parameters, value, content type); a plain session sends
    // an empty parameters field with the value as is.
    secret << sessionPath << QByteArray() << password << QStringLiteral("text/plain");
    secret.endStructure();
    QDBusMessage request = QDBusMessage::createMethodCall(busName, servicePath,
                                                          QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"), method);
    request << first << QVariant::fromValue(secret);
    const QDBusMessage reply = call(request);

    // The session is closed whatever the request answered; the close's own reply is not looked at.
    call(QDBusMessage::createMethodCall(busName, sessionPath.path(), QStringLiteral("org.freedesktop.Secret.Session"), QStringLiteral("Close")));
    return reply;
}
} // namespace

QString KeyringCollections::create(const QString &label)
{
    const QVariantMap properties{{QStringLiteral("org.freedesktop.Secret.Collection.Label"), label}};
    // The properties map carries only the label; the reply's first argument is the new
    // collection's path.
    const QDBusMessage reply = withPassword(QStringLiteral("CreateWithMasterPassword"), QVariant::fromValue(properties));
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return qdbus_cast<QDBusObjectPath>(reply.arguments().first()).path();
}

void KeyringCollections::lock(const QString &path)
{
    QDBusMessage lock = QDBusMessage::createMethodCall(busName, servicePath, QStringLiteral("org.freedesktop.Secret.Service"),
                                                       QStringLiteral("Lock"));
    lock << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(path)});
    // The reply is not checked; isLocked() tells whether the lock took effect.
    call(lock);
}

bool KeyringCollections::unlock(const QString &path)
{
    // A collection already unlocked needs no call, which also covers any path whose Locked
    // property cannot be read.
    if (!isLocked(path))
        return true;
    withPassword(QStringLiteral("UnlockWithMasterPassword"), QVariant::fromValue(QDBusObjectPath(path)));
    // The result rests on Locked read again, not on the reply to the unlock call.
    return !isLocked(path);
}

bool KeyringCollections::isLocked(const QString &path)
{
    QDBusMessage get = QDBusMessage::createMethodCall(busName, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    const QDBusMessage reply = call(get);
    // Any error, including an unknown path, reads as unlocked.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        && qdbus_cast<QDBusVariant>(reply.arguments().first()).variant().toBool();
}

void KeyringCollections::remove(const QString &path)
{
    // The reply to Delete is not checked either.
    call(QDBusMessage::createMethodCall(busName, path, QStringLiteral("org.freedesktop.Secret.Collection"), QStringLiteral("Delete")));
}
