#include "platform/linux/DesktopSecretStore.h"
#include "support/FakeSecretStore.h"
#include "support/QtPrinters.h"
#include "support/WaitForTask.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
const QString service = QStringLiteral("com.example.App");
const QString account = QStringLiteral("api_key");
const QPair<QString, QString> item{service, account};

QCoro::Task<KeyringRoad::Road> roadOf(KeyringRoad::Road road) { co_return road; }

// Both stores in memory, and the road the test says runs.
struct Desktop
{
    explicit Desktop(bool plasma5, const QString &lastSaveFile)
        : own(plasma5 ? kwallet : secretService), other(plasma5 ? secretService : kwallet),
          ownStore(plasma5 ? KeyStore::kwallet : KeyStore::secretService),
          otherStore(plasma5 ? KeyStore::secretService : KeyStore::kwallet),
          store(plasma5, {secretService, secretService}, {kwallet, kwallet}, lastSaveFile, [this] { return roadOf(road); })
    {
    }

    void bothRun() { road = {ownStore, otherStore}; }
    void onlyOwnRuns() { road = {ownStore, std::nullopt}; }
    void onlyOtherRuns() { road = {otherStore, std::nullopt}; }

    std::shared_ptr<FakeSecretStore> secretService = std::make_shared<FakeSecretStore>();
    std::shared_ptr<FakeSecretStore> kwallet = std::make_shared<FakeSecretStore>();
    std::shared_ptr<FakeSecretStore> own;
    std::shared_ptr<FakeSecretStore> other;
    KeyStore ownStore;
    KeyStore otherStore;
    KeyringRoad::Road road;
    DesktopSecretStore store;
};

std::optional<QByteArray> keyRead(DesktopSecretStore &store)
{
    auto read = waitForTask(store.read(service, account));
    EXPECT_TRUE(read.ok()) << read.error().description().toStdString();
    return read.ok() ? *read : std::nullopt;
}

Error timedOut() { return Error(ErrorDomain::keyring, int(KeyringErrorCode::timedOut), QStringLiteral("did not answer")); }
} // namespace

// The store beside the desktop's own is asked whether it holds a copy, which never prompts; its
// calls that may open or unlock it are made only for a copy that is there.
TEST(DesktopSecretStoreTest, TheOtherStoreIsOpenedOnlyForACopyItHolds)
{
    for (const bool plasma5 : {true, false}) {
        for (const bool copy : {false, true}) {
            SCOPED_TRACE(std::string(plasma5 ? "Plasma 5" : "another desktop") + (copy ? ", a copy in the other store" : ", no copy"));
            QTemporaryDir config;
            Desktop desktop(plasma5, config.filePath(QStringLiteral("last-save.json")));
            desktop.bothRun();
            if (copy)
                desktop.other->items.insert(item, "sk-copy");

            EXPECT_EQ(keyRead(desktop.store), copy ? std::optional<QByteArray>("sk-copy") : std::nullopt);
            EXPECT_EQ(desktop.other->calls, copy ? 1 : 0);

            const auto saved = waitForTask(desktop.store.write(service, account, "sk-new"));
            ASSERT_TRUE(saved.ok());
            EXPECT_FALSE(saved->olderCopyLeft);
            EXPECT_FALSE(saved->storedAside);
            EXPECT_TRUE(desktop.other->items.isEmpty());
            EXPECT_EQ(desktop.other->calls, copy ? 2 : 0);

            if (copy)
                desktop.other->items.insert(item, "sk-copy");
            const auto removed = waitForTask(desktop.store.remove(service, account));
            EXPECT_TRUE(removed.ok());
            EXPECT_TRUE(desktop.own->items.isEmpty());
            EXPECT_TRUE(desktop.other->items.isEmpty());
            EXPECT_EQ(desktop.other->calls, copy ? 3 : 0);
            EXPECT_EQ(desktop.other->copyQuestions, 3);
        }
    }
}

// An other store that can't say whether it holds a copy may hold one: a read does not say "no
// key", a save says a copy may be left, and a removal fails, each naming that store, and nothing
// that may prompt is sent to it.
TEST(DesktopSecretStoreTest, AnOtherStoreThatDoesNotSayIsNeverTakenToHoldNothing)
{
    QTemporaryDir config;
    Desktop desktop(false, config.filePath(QStringLiteral("last-save.json")));
    desktop.bothRun();
    desktop.other->failure = timedOut();

    const auto read = waitForTask(desktop.store.read(service, account));
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().code(), int(KeyringErrorCode::timedOut));
    EXPECT_EQ(KeyStoreError::of(read.error()), KeyStore::kwallet);

    const auto saved = waitForTask(desktop.store.write(service, account, "sk-new"));
    ASSERT_TRUE(saved.ok());
    ASSERT_TRUE(saved->olderCopyLeft);
    EXPECT_EQ(saved->olderCopyLeft->code(), int(KeyringErrorCode::timedOut));
    EXPECT_EQ(KeyStoreError::of(*saved->olderCopyLeft), KeyStore::kwallet);

    const auto removed = waitForTask(desktop.store.remove(service, account));
    ASSERT_FALSE(removed.ok());
    EXPECT_EQ(KeyStoreError::of(removed.error()), KeyStore::kwallet);
    EXPECT_TRUE(desktop.own->items.isEmpty());
    EXPECT_EQ(desktop.other->calls, 0);
}

// A save made while only the other store runs says so, and stands over the older key the desktop's
// own store holds once it is back: read first while its store runs, and an error naming that store
// while it doesn't. A save to the desktop's own store, or a removal of every copy, ends that.
TEST(DesktopSecretStoreTest, TheKeySavedAsideIsReadBeforeAnOlderOneInTheDesktopsOwnStore)
{
    for (const bool plasma5 : {true, false}) {
        SCOPED_TRACE(plasma5 ? "Plasma 5" : "another desktop");
        QTemporaryDir config;
        const QString lastSaveFile = config.filePath(QStringLiteral("Lumko/last-save.json"));
        Desktop desktop(plasma5, lastSaveFile);
        desktop.own->items.insert(item, "sk-old");

        desktop.onlyOtherRuns();
        const auto saved = waitForTask(desktop.store.write(service, account, "sk-aside"));
        ASSERT_TRUE(saved.ok());
        EXPECT_EQ(saved->storedAside, desktop.otherStore);
        EXPECT_EQ(desktop.other->items.value(item), "sk-aside");

        desktop.bothRun();
        EXPECT_EQ(keyRead(desktop.store), std::optional<QByteArray>("sk-aside"));
        // Noted in the file: the program's next start reads it first too.
        DesktopSecretStore fresh(plasma5, {desktop.secretService, desktop.secretService}, {desktop.kwallet, desktop.kwallet}, lastSaveFile,
                                 [&desktop] { return roadOf(desktop.road); });
        EXPECT_EQ(keyRead(fresh), std::optional<QByteArray>("sk-aside"));

        desktop.onlyOwnRuns();
        const auto unread = waitForTask(desktop.store.read(service, account));
        ASSERT_FALSE(unread.ok());
        EXPECT_EQ(unread.error().code(), int(KeyringErrorCode::unavailable));
        EXPECT_EQ(KeyStoreError::of(unread.error()), desktop.otherStore);
        const auto notRemoved = waitForTask(desktop.store.remove(service, account));
        ASSERT_FALSE(notRemoved.ok());
        EXPECT_EQ(KeyStoreError::of(notRemoved.error()), desktop.otherStore);
        EXPECT_EQ(desktop.other->items.value(item), "sk-aside");

        // Saved where it belongs: that copy goes, and the desktop's own store is read alone.
        desktop.bothRun();
        const auto savedHome = waitForTask(desktop.store.write(service, account, "sk-home"));
        ASSERT_TRUE(savedHome.ok());
        EXPECT_FALSE(savedHome->storedAside);
        EXPECT_FALSE(desktop.other->items.contains(item));
        desktop.onlyOwnRuns();
        EXPECT_EQ(keyRead(desktop.store), std::optional<QByteArray>("sk-home"));

        // Saved aside again, then removed from both: nothing is said missing afterwards.
        desktop.onlyOtherRuns();
        ASSERT_TRUE(waitForTask(desktop.store.write(service, account, "sk-aside-again")).ok());
        desktop.bothRun();
        ASSERT_TRUE(waitForTask(desktop.store.remove(service, account)).ok());
        EXPECT_TRUE(desktop.own->items.isEmpty());
        EXPECT_TRUE(desktop.other->items.isEmpty());
        desktop.onlyOwnRuns();
        EXPECT_EQ(keyRead(desktop.store), std::nullopt);
    }
}
