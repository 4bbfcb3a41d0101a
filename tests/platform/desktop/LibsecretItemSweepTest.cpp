#include "platform/SecretStore.h"
#include "platform/linux/LibsecretItemSweep.h"
#include "support/FrozenKeyring.h"
#include "support/KeyringItems.h"
#include "support/NoKeyringSession.h"
#include "support/WaitForTask.h"

#include <QUuid>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusObjectPath>
#include <QtDBus/QDBusVariant>
#include <QtDBus/QDBusVirtualObject>

#include <gtest/gtest.h>

#include <algorithm>

using namespace std::chrono_literals;

// The sweep on the real keyring of the headless desktop, over items filed by secret-tool: one
// exactly as Lumko files a text secret, and one as the README's former line did (without the
// schema attribute). Each test files its items under a service name of its own.

namespace {
const QString account = QStringLiteral("openai_api_key");
const QString exactLine = QStringLiteral("secret-tool store --label=exact xdg:schema org.qt.keychain user %1 server %2 type plaintext");
const QString formerLine = QStringLiteral("secret-tool store --label=former user %1 server %2 type plaintext");

QString uniqueService() { return QStringLiteral("com.quistavel.Lumko.test-") + QUuid::createUuid().toString(QUuid::WithoutBraces); }

QMap<QString, QString> itemsOf(const QString &service)
{
    return {{QStringLiteral("user"), account}, {QStringLiteral("server"), service}};
}

QList<QByteArray> secretsOf(const QString &service)
{
    QList<QByteArray> secrets;
    for (const KeyringItem &item : KeyringItems::find(itemsOf(service)))
        secrets << item.secret;
    std::sort(secrets.begin(), secrets.end());
    return secrets;
}

// Files the former item first: filed second, it would replace the exact one (the keyring replaces
// an item whose attributes include all of the new one's).
void fileBoth(const QString &service, const QByteArray &former, const QByteArray &exact)
{
    ASSERT_EQ(KeyringItems::runSecretTool(formerLine.arg(account, service), former), std::nullopt);
    ASSERT_EQ(KeyringItems::runSecretTool(exactLine.arg(account, service), exact), std::nullopt);
    ASSERT_EQ(KeyringItems::find(itemsOf(service)).size(), 2);
}

void clear(const QString &service)
{
    EXPECT_EQ(KeyringItems::runSecretTool(QStringLiteral("secret-tool clear user %1 server %2").arg(account, service), {}), std::nullopt);
}
} // namespace

// Only the item exactly like Lumko's that holds the secret just stored stays. When no such item
// holds it (a newer store replaced it meanwhile, or only another kind of item holds it), nothing
// is deleted: the sweep never takes away a newer key, nor the one copy of the stored one.
TEST(LibsecretItemSweepTest, KeepsLumkosItemHoldingTheSecretAndElseDeletesNothing)
{
    const QByteArray stored = "sk-stored";
    const struct
    {
        const char *name;
        QByteArray former;
        QByteArray exact;
        QList<QByteArray> left; // sorted
    } cases[] = {
        {"the exact item holds it", "sk-old", stored, {stored}},
        {"a newer store replaced it", "sk-old", "sk-newer", {"sk-newer", "sk-old"}},
        {"only the former kind of item holds it", stored, "sk-other", {"sk-other", stored}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString service = uniqueService();
        fileBoth(service, c.former, c.exact);
        const QDeadlineTimer deadline(20s);
        const auto swept = waitForTask(LibsecretItemSweep::keepOnly(service, account, stored, deadline, 20s));
        ASSERT_TRUE(swept.ok()) << swept.error().description().toStdString();
        EXPECT_EQ(secretsOf(service), c.left);
        clear(service);
    }
}

// A keyring that stops answering (halted, as a hung one is): the sweep gives up at its deadline
// with timedOut, having deleted nothing, and the calls it cancelled end quietly; once the keyring
// goes on, a sweep works again.
TEST(LibsecretItemSweepTest, AKeyringThatDoesNotAnswerTimesOut)
{
    const QString service = uniqueService();
    const QByteArray stored = "sk-stored";
    fileBoth(service, "sk-old", stored);
    {
        FrozenKeyring frozen;
        ASSERT_TRUE(frozen.isFrozen());
        const QDeadlineTimer deadline(1s);
        const auto swept = waitForTask(LibsecretItemSweep::keepOnly(service, account, stored, deadline, 1s));
        ASSERT_FALSE(swept.ok());
        EXPECT_EQ(swept.error().domain(), ErrorDomain::keyring);
        EXPECT_EQ(swept.error().code(), int(KeyringErrorCode::timedOut)) << swept.error().description().toStdString();
    }
    EXPECT_EQ(secretsOf(service), (QList<QByteArray>{"sk-old", stored}));

    const QDeadlineTimer deadline(20s);
    const auto swept = waitForTask(LibsecretItemSweep::keepOnly(service, account, stored, deadline, 20s));
    ASSERT_TRUE(swept.ok()) << swept.error().description().toStdString();
    EXPECT_EQ(secretsOf(service), QList<QByteArray>{stored});
    clear(service);
}

// A sweep when the Secret Service cannot be searched: none on the bus, nor one the bus could start
// (no keyring: nothing was cleared, and the sweep says so), or one whose search fails. Each sweep
// returns, and says what it found, in a child on a bus of its own.
TEST(LibsecretItemSweepTest, ASecretServiceThatCannotBeSearchedEndsTheSweepWithoutACrash)
{
    for (const char *child : {"LibsecretItemSweepChild.NoSecretService", "LibsecretItemSweepChild.SearchFails"}) {
        SCOPED_TRACE(child);
        EXPECT_EQ(NoKeyringSession::run(QString::fromLatin1(child)), 0);
    }
}

TEST(LibsecretItemSweepChild, NoSecretService)
{
    if (!NoKeyringSession::isChild())
        GTEST_SKIP() << "runs in a child process";
    const QString service = uniqueService();
    const auto kept = waitForTask(LibsecretItemSweep::keepOnly(service, account, "sk-stored", QDeadlineTimer(10s), 10s));
    ASSERT_FALSE(kept.ok());
    EXPECT_EQ(kept.error().code(), int(KeyringErrorCode::unavailable)) << kept.error().description().toStdString();
    const auto removed = waitForTask(LibsecretItemSweep::removeAll(service, account, 0, QDeadlineTimer(10s), 10s));
    ASSERT_FALSE(removed.ok());
    EXPECT_EQ(removed.error().code(), int(KeyringErrorCode::unavailable)) << removed.error().description().toStdString();
}

namespace {
// A Secret Service that opens plain sessions and fails every search.
class FailingSearchService final : public QDBusVirtualObject
{
public:
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString method = message.member();
        if (method == QLatin1String("OpenSession")) {
            if (message.arguments().value(0).toString() != QLatin1String("plain"))
                return connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
                                                                QStringLiteral("plain only")));
            return connection.send(message.createReply(
                {QVariant::fromValue(QDBusVariant(QString())), QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/freedesktop/secrets/session/s1")))}));
        }
        if (method == QLatin1String("SearchItems"))
            return connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.Failed"), QStringLiteral("search refused")));
        if (method == QLatin1String("GetAll"))
            return connection.send(message.createReply(QVariant::fromValue(QVariantMap())));
        return connection.send(message.createReply());
    }
};
} // namespace

TEST(LibsecretItemSweepChild, SearchFails)
{
    if (!NoKeyringSession::isChild())
        GTEST_SKIP() << "runs in a child process";
    FailingSearchService fake;
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/org/freedesktop/secrets"), &fake, QDBusConnection::SubPath));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.secrets")));

    const QString service = uniqueService();
    const auto kept = waitForTask(LibsecretItemSweep::keepOnly(service, account, "sk-stored", QDeadlineTimer(10s), 10s));
    ASSERT_FALSE(kept.ok());
    EXPECT_EQ(kept.error().code(), int(KeyringErrorCode::failed)) << kept.error().description().toStdString();
    EXPECT_TRUE(kept.error().description().contains(QStringLiteral("search refused"))) << kept.error().description().toStdString();
    const auto removed = waitForTask(LibsecretItemSweep::removeAll(service, account, 0, QDeadlineTimer(10s), 10s));
    ASSERT_FALSE(removed.ok());
    EXPECT_EQ(removed.error().code(), int(KeyringErrorCode::failed)) << removed.error().description().toStdString();
}
