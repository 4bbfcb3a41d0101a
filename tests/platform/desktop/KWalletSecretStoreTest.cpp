// KWallet's own interface, spoken to a stand-in for its daemon on a private session bus that has
// no Secret Service: what each answer of the wallet is said as, and what is left in it.
#include "BuildInfo.h"
#include "app/KeychainStore.h"
#include "platform/linux/KWalletSecretStore.h"
#include "platform/linux/SessionBusCall.h"
#include "support/KWalletStandIn.h"
#include "support/NoKeyringSession.h"
#include "support/QtPrinters.h"
#include "support/WaitForTask.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {
using Mode = KWalletStandIn::Mode;
const QString service = QString::fromLatin1(BuildInfo::appId);
const QString account = KeychainStore::apiKeyAccount;
// Where QtKeychain's KWallet backend filed the key: folder = service, entry = account.
const QString place = service + QStringLiteral("/openai_api_key");
const QString olderKey = QStringLiteral("sk-older-key");
const QString newKey = QStringLiteral("sk-new-key");

enum class Operation { read, write, remove };
constexpr int made = 0;

struct Case
{
    const char *name;
    Mode mode;
    Operation operation;
    int code; // made, or the KeyringErrorCode it fails with
};

// Runs `operation` on a wallet holding the older key; its error code (made when it succeeded) and
// what it read.
std::pair<int, std::optional<QByteArray>> run(KWalletSecretStore &store, Operation operation)
{
    switch (operation) {
    case Operation::read: {
        const auto read = waitForTask(store.read(service, account));
        return {read ? made : read.error().code(), read ? *read : std::nullopt};
    }
    case Operation::write: {
        const auto written = waitForTask(store.write(service, account, newKey.toUtf8()));
        return {written ? made : written.error().code(), std::nullopt};
    }
    case Operation::remove:
        break;
    }
    const auto removed = waitForTask(store.remove(service, account));
    return {removed ? made : removed.error().code(), std::nullopt};
}

bool inChild(const char *test)
{
    if (NoKeyringSession::isChild())
        return true;
    EXPECT_EQ(NoKeyringSession::run(QStringLiteral("KWalletSecretStoreTest.") + QLatin1String(test)), 0);
    return false;
}
} // namespace

// A wallet that refuses or fails is never said as having done what was asked, a failed read is
// never "no key", and a wallet that hangs is given up on with nothing sent after. Only the wallet
// KWallet names is opened, and what is opened is closed.
TEST(KWalletSecretStoreTest, EachAnswerOfTheWalletIsSaidAsItIs)
{
    if (!inChild("EachAnswerOfTheWalletIsSaidAsItIs"))
        return;
    const int accessDenied = int(KeyringErrorCode::accessDenied);
    const int failed = int(KeyringErrorCode::failed);
    const int timedOut = int(KeyringErrorCode::timedOut);
    const Case cases[] = {
        {"read", Mode::normal, Operation::read, made},
        {"write", Mode::normal, Operation::write, made},
        {"removal", Mode::normal, Operation::remove, made},
        {"read, open refused", Mode::openRefused, Operation::read, accessDenied},
        {"write, open refused", Mode::openRefused, Operation::write, accessDenied},
        {"removal, open refused", Mode::openRefused, Operation::remove, accessDenied},
        {"read, open failing", Mode::openFailing, Operation::read, failed},
        {"write, open failing", Mode::openFailing, Operation::write, failed},
        {"removal, open failing", Mode::openFailing, Operation::remove, failed},
        {"write refused", Mode::writeRefused, Operation::write, accessDenied},
        {"write failing", Mode::writeFailing, Operation::write, failed},
        {"removal refused", Mode::removeRefused, Operation::remove, accessDenied},
        {"removal failing", Mode::removeFailing, Operation::remove, failed},
        {"read failing", Mode::readFailing, Operation::read, failed},
        {"read, hung", Mode::hung, Operation::read, timedOut},
        {"write, hung", Mode::hung, Operation::write, timedOut},
        {"removal, hung", Mode::hung, Operation::remove, timedOut},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        KWalletStandIn wallet;
        ASSERT_TRUE(wallet.start());
        wallet.passwords.insert(place, olderKey);
        wallet.setMode(c.mode);
        // Hung: the limit is what the test waits for; otherwise an upper bound.
        KWalletSecretStore store(c.mode == Mode::hung ? 300ms : 20s);

        const auto [code, read] = run(store, c.operation);
        EXPECT_EQ(code, c.code);
        std::optional<QString> left = olderKey;
        if (c.code == made && c.operation == Operation::read) {
            EXPECT_EQ(read, std::optional<QByteArray>(olderKey.toUtf8()));
        }
        if (c.code == made && c.operation == Operation::write)
            left = newKey;
        if (c.code == made && c.operation == Operation::remove)
            left = std::nullopt;

        if (c.mode == Mode::hung) {
            // The wallet answers after Lumko gave up: nothing more is asked of it.
            QStringList asked = wallet.calls();
            wallet.answerHeldCalls();
            // A round trip through the bus after the late answers: whatever they set off is sent by then.
            const QDBusMessage probe = QDBusMessage::createMethodCall(KWalletSecretStore::busName, KWalletSecretStore::objectPath,
                                                                      KWalletSecretStore::interfaceName, QStringLiteral("networkWallet"));
            EXPECT_EQ(waitForTask(SessionBusCall::reply(probe, QDeadlineTimer(10s))).type(), QDBusMessage::ReplyMessage);
            asked << QStringLiteral("networkWallet");
            EXPECT_EQ(wallet.calls(), asked);
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return wallet.openHandles() == 0 || c.mode == Mode::hung; }, 10000)) << "a handle left open";
        QStringList otherWallets = wallet.calls().filter(QStringLiteral("open "));
        otherWallets.removeAll(QStringLiteral("open ") + KWalletStandIn::walletName);
        EXPECT_EQ(otherWallets, QStringList());
        EXPECT_EQ(wallet.passwords.contains(place) ? std::optional<QString>(wallet.passwords.value(place)) : std::nullopt, left);
    }
}

// An open answered after the limit (a user slow over the unlock prompt) opened the wallet for a
// call that gave up: it is closed when the answer arrives, and nothing else is asked or changed.
TEST(KWalletSecretStoreTest, AWalletOpenedAfterTheLimitIsClosedWhenItsAnswerArrives)
{
    if (!inChild("AWalletOpenedAfterTheLimitIsClosedWhenItsAnswerArrives"))
        return;
    KWalletStandIn wallet;
    ASSERT_TRUE(wallet.start());
    wallet.passwords.insert(place, olderKey);
    wallet.setMode(Mode::openHeld);
    KWalletSecretStore store(300ms); // the limit is what the test waits for
    EXPECT_EQ(run(store, Operation::write).first, int(KeyringErrorCode::timedOut));

    wallet.answerHeldCalls();
    ASSERT_TRUE(QTest::qWaitFor([&] { return wallet.calls().contains(QStringLiteral("close")); }, 10000))
        << "the wallet opened late was left open";
    EXPECT_EQ(wallet.openHandles(), 0);
    EXPECT_EQ(wallet.calls(), QStringList({QStringLiteral("networkWallet"), QStringLiteral("open ") + KWalletStandIn::walletName,
                                           QStringLiteral("close")}));
    EXPECT_EQ(wallet.passwords.value(place), olderKey);
}

// A missing entry reads as no key and removes as done; KWallet answers its removal with -3.
// A KWallet that is not running yet, with no Secret Service either, is no keyring; once it
// runs, the next call uses it.
TEST(KWalletSecretStoreTest, AMissingEntryIsNoKeyAndAWalletThatStartsLateIsUsedOnceThere)
{
    if (!inChild("AMissingEntryIsNoKeyAndAWalletThatStartsLateIsUsedOnceThere"))
        return;
    KWalletSecretStore store(20s);
    const auto early = waitForTask(store.read(service, account));
    ASSERT_FALSE(early.ok());
    EXPECT_EQ(KeyringErrorCode(early.error().code()), KeyringErrorCode::unavailable) << early.error().description().toStdString();

    KWalletStandIn wallet;
    ASSERT_TRUE(wallet.start());
    const auto none = waitForTask(store.read(service, account));
    ASSERT_TRUE(none.ok()) << none.error().description().toStdString();
    EXPECT_EQ(*none, std::nullopt);
    const auto removed = waitForTask(store.remove(service, account));
    EXPECT_TRUE(removed.ok()) << removed.error().description().toStdString();
    EXPECT_TRUE(wallet.calls().contains(QStringLiteral("removeEntry")));

    ASSERT_TRUE(waitForTask(store.write(service, account, newKey.toUtf8())).ok());
    EXPECT_EQ(wallet.passwords.value(place), newKey);
    const auto read = waitForTask(store.read(service, account));
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(*read, std::optional<QByteArray>(newKey.toUtf8()));
}

// Whether the wallet holds the entry is asked without opening it (which could bring up KWallet's
// unlock prompt), and a wallet that fails or hangs is never said to hold nothing.
TEST(KWalletSecretStoreTest, WhetherTheWalletHoldsTheEntryIsAskedWithoutOpeningIt)
{
    if (!inChild("WhetherTheWalletHoldsTheEntryIsAskedWithoutOpeningIt"))
        return;
    struct CopyCase
    {
        const char *name;
        QStringList entries;
        Mode mode;
        int code; // made, or the KeyringErrorCode it fails with
        bool holds;
    };
    const CopyCase cases[] = {
        {"an empty wallet", {}, Mode::normal, made, false},
        {"another entry in the folder", {service + QStringLiteral("/another")}, Mode::normal, made, false},
        {"the entry", {place}, Mode::normal, made, true},
        {"failing", {place}, Mode::readFailing, int(KeyringErrorCode::failed), false},
        {"hung", {place}, Mode::hung, int(KeyringErrorCode::timedOut), false},
    };
    for (const CopyCase &c : cases) {
        SCOPED_TRACE(c.name);
        KWalletStandIn wallet;
        ASSERT_TRUE(wallet.start());
        for (const QString &entry : c.entries)
            wallet.passwords.insert(entry, olderKey);
        wallet.setMode(c.mode);
        KWalletSecretStore store(c.mode == Mode::hung ? 300ms : 20s);
        const auto holds = waitForTask(store.holdsCopy(service, account));
        EXPECT_EQ(holds ? made : holds.error().code(), c.code);
        if (holds) {
            EXPECT_EQ(*holds, c.holds);
        }
        EXPECT_TRUE(wallet.calls().filter(QStringLiteral("open")).isEmpty()) << wallet.calls().join(QLatin1Char(' ')).toStdString();
    }
}
