/*
 * Checks that KeychainStore keeps a single text secret under a service and account in a
 * SecretStore. The fake store is an in-memory map keyed by that pair, with an optional failure
 * that every call returns and a call counter. save, read and remove return tasks that waitForTask
 * runs to completion. read gives nullopt when nothing is stored.
 */
#include "app/KeychainStore.h"
#include "platform/SecretStore.h"
#include "support/FakeSecretStore.h"
#include "support/QtPrinters.h"
#include "support/WaitForTask.h"

#include "BuildInfo.h"

#include <QCoroTask>

#include <gtest/gtest.h>

namespace {
struct KeychainStoreTest : ::testing::Test
{
    FakeSecretStore secrets;
    KeychainStore store{secrets, QStringLiteral("com.quistavel.Lumko"), KeychainStore::apiKeyAccount};
    // The map key the store is expected to use, so tests can inspect or plant the raw bytes.
    const QPair<QString, QString> item{QStringLiteral("com.quistavel.Lumko"), QStringLiteral("openai_api_key")};

    // An error result fails the test and is folded into nullopt, so callers compare only the key.
    std::optional<QString> readKey()
    {
        auto key = waitForTask(store.read());
        EXPECT_TRUE(key.ok());
        return key.ok() ? *key : std::nullopt;
    }
};
} // namespace

// Keys are stored as their UTF-8 bytes without trimming or other change: padding and newlines
// survive, empty text reads back as empty, and non-ASCII text round-trips.
TEST_F(KeychainStoreTest, KeysRoundTripExactlyAsGiven)
{
    EXPECT_EQ(readKey(), std::nullopt);
    const QList<QString> keys = {QStringLiteral("sk-test-123"), QStringLiteral("  sk-padded \n"), QString(),
                                 QStringLiteral("sk-ünïcödé-\U0001F511")};
    for (const QString &key : keys) {
        ASSERT_TRUE(waitForTask(store.save(key)).ok());
        EXPECT_EQ(secrets.items.value(item), key.toUtf8());
        EXPECT_EQ(readKey(), std::optional<QString>(key)); // the empty text reads as empty, not absent
    }
    ASSERT_TRUE(waitForTask(store.remove()).ok());
    EXPECT_EQ(readKey(), std::nullopt);
    EXPECT_TRUE(waitForTask(store.remove()).ok()); // deleting a missing key is fine
}

TEST_F(KeychainStoreTest, StoredBytesThatAreNotUtf8ReadAsNoKey)
{
    // The length is given so that exactly these five bytes are stored; bytes that fail to decode
    // read as no key, not as an error.
    secrets.items.insert(item, QByteArray("sk-\xff\xfe", 5));
    EXPECT_EQ(readKey(), std::nullopt);
}

TEST_F(KeychainStoreTest, FailuresReachTheCallerAndKeepTheOldKey)
{
    secrets.items.insert(item, "sk-old");
    const Error locked(ErrorDomain::keyring, int(KeyringErrorCode::accessDenied), QStringLiteral("locked"));
    // With a failure set, save, read and remove all fail with that exact error. After the reset
    // the old key is still there, so the failed save wrote nothing.
    secrets.failure = locked;
    const auto saved = waitForTask(store.save(QStringLiteral("sk-new")));
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error(), locked);
    const auto read = waitForTask(store.read());
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error(), locked);
    EXPECT_FALSE(waitForTask(store.remove()).ok());

    secrets.failure.reset();
    EXPECT_EQ(readKey(), std::optional<QString>(QStringLiteral("sk-old")));
}

TEST_F(KeychainStoreTest, TextThatIsNotValidUnicodeIsRefusedWithoutTouchingTheKeyring)
{
    // A lone surrogate cannot be encoded as UTF-8, so save refuses with invalidText before any
    // call reaches the secret store.
    const QString loneSurrogate = QStringLiteral("sk-") + QChar(0xD800);
    const auto saved = waitForTask(store.save(loneSurrogate));
    ASSERT_FALSE(saved.ok());
    EXPECT_EQ(saved.error().code(), int(KeyringErrorCode::invalidText));
    EXPECT_EQ(secrets.calls, 0);
}

TEST_F(KeychainStoreTest, ApiKeyStoreFilesTheKeyUnderTheAppId)
{
    // forApiKey files the key under the build's app id as the service.
    EXPECT_EQ(KeychainStore::forApiKey(secrets).service(), QString::fromUtf8(BuildInfo::appId));
    EXPECT_EQ(KeychainStore::forApiKey(secrets).account(), QStringLiteral("openai_api_key"));
}
