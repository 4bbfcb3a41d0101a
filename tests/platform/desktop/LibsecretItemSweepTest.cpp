#include "platform/SecretStore.h"
#include "platform/linux/LibsecretItemSweep.h"
#include "support/FrozenKeyring.h"
#include "support/KeyringItems.h"
#include "support/WaitForTask.h"

#include <QUuid>

#include <gtest/gtest.h>

#include <algorithm>

using namespace std::chrono_literals;

// The sweep on the real keyring of the headless desktop, over items filed by secret-tool: one
// exactly as QtKeychain files a text secret, and one as the README's former line did (without the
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

// Only the item exactly like QtKeychain's that holds the secret just stored stays. When no such item
// holds it (a newer store replaced it meanwhile, or only another kind of item holds it), nothing
// is deleted: the sweep never takes away a newer key, nor the one copy of the stored one.
TEST(LibsecretItemSweepTest, KeepsQtKeychainsItemHoldingTheSecretAndElseDeletesNothing)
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
        const auto swept = waitForTask(LibsecretItemSweep::keepOnly(service, account, stored, deadline));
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
        const auto swept = waitForTask(LibsecretItemSweep::keepOnly(service, account, stored, deadline));
        ASSERT_FALSE(swept.ok());
        EXPECT_EQ(swept.error().domain(), ErrorDomain::keyring);
        EXPECT_EQ(swept.error().code(), int(KeyringErrorCode::timedOut)) << swept.error().description().toStdString();
    }
    EXPECT_EQ(secretsOf(service), (QList<QByteArray>{"sk-old", stored}));

    const QDeadlineTimer deadline(20s);
    const auto swept = waitForTask(LibsecretItemSweep::keepOnly(service, account, stored, deadline));
    ASSERT_TRUE(swept.ok()) << swept.error().description().toStdString();
    EXPECT_EQ(secretsOf(service), QList<QByteArray>{stored});
    clear(service);
}
