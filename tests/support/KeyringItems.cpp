/*
 * Reads keyring items over the session bus and runs secret-tool lines through sh. find() searches
 * by attributes, opens one plain session, then for each path reads Label and Attributes as Item
 * properties and the secret with GetSecret through that session, and closes the session at the
 * end. Everything is a blocking call with a ten second timeout.
 */
#include "support/KeyringItems.h"

#include <QProcess>
#include <QtDBus/QDBusArgument>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusMetaType>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>

#include <algorithm>

namespace {
const QString busName = QStringLiteral("org.freedesktop.secrets");
const QString servicePath = QStringLiteral("/org/freedesktop/secrets");
const QString serviceInterface = QStringLiteral("org.freedesktop.Secret.Service");
const QString itemInterface = QStringLiteral("org.freedesktop.Secret.Item");

using Attributes = QMap<QString, QString>;

QDBusMessage call(const QDBusMessage &message) { return QDBusConnection::sessionBus().call(message, QDBus::Block, 10000); }

// Reads one property of the Item interface; an invalid QVariant on any error, so a missing label
// reads as empty text.
QVariant property(const QString &path, const QString &name)
{
    QDBusMessage get = QDBusMessage::createMethodCall(busName, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << itemInterface << name;
    const QDBusMessage reply = call(get);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return qdbus_cast<QDBusVariant>(reply.arguments().first()).variant();
}

QByteArray secretOf(const QString &path, const QDBusObjectPath &session)
{
    QDBusMessage get = QDBusMessage::createMethodCall(busName, path, itemInterface, QStringLiteral("GetSecret"));
    get << QVariant::fromValue(session);
    const QDBusMessage reply = call(get);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // (session, parameters, value, content type); a plain session sends the value as it is.
    const auto secret = reply.arguments().first().value<QDBusArgument>();
    QDBusObjectPath from;
    QByteArray parameters;
    QByteArray value;
    QString contentType;
    secret.beginStructure();
    secret >> from >> parameters >> value >> contentType;
    secret.endStructure();
    return value;
}
} // namespace

QList<KeyringItem> KeyringItems::find(const QMap<QString, QString> &attributes)
{
    // Registers the string map type once per process, so qdbus_cast can read the Attributes
    // property; the static initialiser runs only on the first call.
    static const bool registered = [] {
        qDBusRegisterMetaType<Attributes>();
        return true;
    }();
    (void)registered;

    QDBusMessage search = QDBusMessage::createMethodCall(busName, servicePath, serviceInterface, QStringLiteral("SearchItems"));
    // SearchItems matches items holding every given attribute; an empty map gives no constraint.
    search << QVariant::fromValue(attributes);
    const QDBusMessage found = call(search);
    // The reply holds the unlocked paths and then the locked ones; only the first list is read,
    // which is why locked items are left out.
    if (found.type() != QDBusMessage::ReplyMessage || found.arguments().size() != 2)
        return {};
    auto paths = qdbus_cast<QList<QDBusObjectPath>>(found.arguments().first());
    // Paths are sorted as text so the order is the same from one run to the next.
    std::sort(paths.begin(), paths.end(), [](const auto &a, const auto &b) { return a.path() < b.path(); });

    QDBusMessage open = QDBusMessage::createMethodCall(busName, servicePath, serviceInterface, QStringLiteral("OpenSession"));
    open << QStringLiteral("plain") << QVariant::fromValue(QDBusVariant(QString()));
    const QDBusMessage opened = call(open);
    if (opened.type() != QDBusMessage::ReplyMessage || opened.arguments().size() != 2)
        return {};
    // The session path is the second argument; the first is the empty output of the plain
    // algorithm.
    const auto session = qdbus_cast<QDBusObjectPath>(opened.arguments().at(1));

    QList<KeyringItem> items;
    for (const QDBusObjectPath &path : paths) {
        KeyringItem item;
        item.path = path.path();
        item.label = property(item.path, QStringLiteral("Label")).toString();
        item.attributes = qdbus_cast<Attributes>(property(item.path, QStringLiteral("Attributes")));
        // A secret that cannot be read is left empty rather than leaving the item out.
        item.secret = secretOf(item.path, session);
        items << item;
    }
    // The session is closed after every item is read, since GetSecret needs it open.
    call(QDBusMessage::createMethodCall(busName, session.path(), QStringLiteral("org.freedesktop.Secret.Session"), QStringLiteral("Close")));
    return items;
}

std::optional<std::string> KeyringItems::runSecretTool(const QString &line, const QByteArray &secret)
{
    QProcess shell;
    // Standard error joins standard output, so a failure message carries both.
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), line});
    if (!shell.waitForStarted())
        return "sh did not start";
    shell.write(secret);
    // Closing standard input ends the secret, as secret-tool store reads it until end of input.
    shell.closeWriteChannel();
    // A timeout of thirty seconds, a crash and a non-zero exit all count as failure, reported with
    // the command line and everything it printed.
    if (!shell.waitForFinished(30000) || shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0)
        return line.toStdString() + " failed: " + shell.readAll().toStdString();
    return std::nullopt;
}
