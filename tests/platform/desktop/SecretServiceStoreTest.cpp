#include "BuildInfo.h"
#include "app/KeychainStore.h"
#include "platform/linux/LibsecretCall.h"
#include "platform/linux/SecretServiceStore.h"
#include "support/FrozenKeyring.h"
#include "support/KeyringDaemon.h"
#include "support/KeyringItems.h"
#include "support/LoginKeyringLock.h"
#include "support/NoKeyringSession.h"
#include "support/PrivateHome.h"
#include "support/PrivateKeyringDaemon.h"
#include "support/PrivateSessionBus.h"
#include "support/QtPrinters.h"
#include "support/SecondKeyring.h"
#include "support/WaitForTask.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusVirtualObject>

#include <gtest/gtest.h>

#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")
#include <functional>
#include <memory>
#include <optional>

using namespace std::chrono_literals;

// These tests talk to the real Secret Service of the (headless) desktop session. Each test files
// its items under a service name of its own.

namespace {
QString uniqueService() { return QStringLiteral("com.quistavel.Lumko.test-") + QUuid::createUuid().toString(QUuid::WithoutBraces); }
const QString account = QStringLiteral("openai_api_key");

// Some checks need a process whose session bus is not the desktop's: the keyring library binds
// to one bus per process. They run as a child copy of this program, selected by a filter and an
// environment variable; without it they are skipped.
const char *childModeVariable = "LUMKO_KEYRING_CHILD";

struct ChildRun
{
    int exitCode = -1;
    QString output;
};

ChildRun runChild(const QString &testName, QProcessEnvironment env)
{
    env.insert(QString::fromLatin1(childModeVariable), QStringLiteral("1"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=") + testName});
    if (!child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
    }
    return {child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1, QString::fromLocal8Bit(child.readAll())};
}

bool isChild() { return qEnvironmentVariableIsSet(childModeVariable); }

// The attributes of the item Lumko files a secret under.
QMap<QString, QString> lumkoAttributes(const QString &service)
{
    return {{QStringLiteral("xdg:schema"), QStringLiteral("org.qt.keychain")},
            {QStringLiteral("user"), account},
            {QStringLiteral("server"), service},
            {QStringLiteral("type"), QStringLiteral("plaintext")}};
}

// What picks out every item of one secret, whoever filed it.
QMap<QString, QString> itemsOf(const QString &service)
{
    return {{QStringLiteral("user"), account}, {QStringLiteral("server"), service}};
}

QStringList filesUnder(const QString &dir)
{
    QStringList files;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}
} // namespace

TEST(SecretServiceStoreTest, ItemsAreAddedReplacedAndDeletedInTheKeyring)
{
    SecretServiceStore store;
    const QString service = uniqueService();

    auto missing = waitForTask(store.read(service, account));
    ASSERT_TRUE(missing.ok()) << missing.error().description().toStdString();
    EXPECT_EQ(*missing, std::nullopt);

    ASSERT_TRUE(waitForTask(store.write(service, account, "sk-first")).ok());
    EXPECT_EQ(*waitForTask(store.read(service, account)), std::optional<QByteArray>("sk-first"));
    ASSERT_TRUE(waitForTask(store.write(service, account, "sk-second")).ok());
    EXPECT_EQ(*waitForTask(store.read(service, account)), std::optional<QByteArray>("sk-second"));

    // Only text is kept; other bytes are refused and the item stays as it was.
    const auto binary = waitForTask(store.write(service, account, QByteArray("\x00\xff\xfe-not-text", 12)));
    ASSERT_FALSE(binary.ok());
    EXPECT_EQ(binary.error().code(), int(KeyringErrorCode::invalidText));
    EXPECT_EQ(*waitForTask(store.read(service, account)), std::optional<QByteArray>("sk-second"));

    ASSERT_TRUE(waitForTask(store.remove(service, account)).ok());
    EXPECT_EQ(*waitForTask(store.read(service, account)), std::nullopt);
    EXPECT_TRUE(waitForTask(store.remove(service, account)).ok());
}

// The keyring daemon ends and another starts in its place while the store is in use (an update, a
// crash, `gnome-keyring-daemon --replace`): the new daemon holds the same items, and reads, stores
// and removals go on working through it at once, without starting Lumko again.
TEST(SecretServiceStoreTest, AKeyringDaemonThatRestartedIsUsedAgainAtOnce)
{
    SecretServiceStore store;
    const QString service = uniqueService();
    ASSERT_TRUE(waitForTask(store.write(service, account, "sk-before-restart")).ok());
    ASSERT_EQ(*waitForTask(store.read(service, account)), std::optional<QByteArray>("sk-before-restart"));

    ASSERT_TRUE(KeyringDaemon::restart());
    const auto read = waitForTask(store.read(service, account));
    ASSERT_TRUE(read.ok()) << "a read after the restart: " << read.error().description().toStdString();
    EXPECT_EQ(*read, std::optional<QByteArray>("sk-before-restart"));

    ASSERT_TRUE(KeyringDaemon::restart());
    const auto written = waitForTask(store.write(service, account, "sk-after-restart"));
    ASSERT_TRUE(written.ok()) << "a store after the restart: " << written.error().description().toStdString();
    EXPECT_EQ(*waitForTask(store.read(service, account)), std::optional<QByteArray>("sk-after-restart"));

    ASSERT_TRUE(KeyringDaemon::restart());
    const auto removed = waitForTask(store.remove(service, account));
    ASSERT_TRUE(removed.ok()) << "a removal after the restart: " << removed.error().description().toStdString();
    EXPECT_EQ(*waitForTask(store.read(service, account)), std::nullopt);
}

TEST(SecretServiceStoreTest, ALockedKeyringIsAFailedReadNeverAMissingKey)
{
    // libsecret answers a locked item as "no secret" once its unlock prompt fails (no prompt can
    // be shown on this desktop); on a real desktop the prompt may also wait until the time limit.
    SecretServiceStore store(10s);
    const QString stored = uniqueService();
    const QString neverStored = uniqueService();
    ASSERT_TRUE(waitForTask(store.write(stored, account, "sk-locked-away")).ok());

    {
        LoginKeyringLock lock;
        ASSERT_TRUE(LoginKeyringLock::isLocked());
        for (const QString &service : {stored, neverStored}) {
            SCOPED_TRACE(service.toStdString());
            const auto read = waitForTask(store.read(service, account));
            ASSERT_FALSE(read.ok()) << "a locked keyring read as a missing key";
            EXPECT_EQ(read.error().domain(), ErrorDomain::keyring);
            EXPECT_TRUE(read.error().code() == int(KeyringErrorCode::accessDenied)
                        || read.error().code() == int(KeyringErrorCode::timedOut))
                << read.error().description().toStdString();
            EXPECT_FALSE(read.error().description().contains(QStringLiteral("sk-locked-away")));
        }
        const auto key = waitForTask(KeychainStore(store, stored, account).read());
        EXPECT_FALSE(key.ok());
        ASSERT_TRUE(lock.unlock());
    }

    // Unlocked again, the same reads find the key and the missing item as they are.
    EXPECT_EQ(*waitForTask(store.read(stored, account)), std::optional<QByteArray>("sk-locked-away"));
    const auto missing = waitForTask(store.read(neverStored, account));
    ASSERT_TRUE(missing.ok()) << missing.error().description().toStdString();
    EXPECT_EQ(*missing, std::nullopt);
    EXPECT_TRUE(waitForTask(store.remove(stored, account)).ok());
}

TEST(SecretServiceStoreTest, KeychainStoreKeepsKeysExactlyThroughTheRealKeyring)
{
    SecretServiceStore secrets;
    KeychainStore store(secrets, uniqueService(), account);
    for (const QString &key : {QStringLiteral("  sk-padded\n"), QString(), QStringLiteral("sk-\U0001F511")}) {
        const auto saved = waitForTask(store.save(key));
        ASSERT_TRUE(saved.ok()) << saved.error().description().toStdString();
        const auto read = waitForTask(store.read());
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(*read, std::optional<QString>(key));
    }
    EXPECT_TRUE(waitForTask(store.remove()).ok());
}

// No session bus at all, and a session bus on which no Secret Service runs or can be started (no
// keyring daemon, an empty service folder): each call fails at once as "no keyring", and nothing
// lands in a file.
TEST(SecretServiceStoreTest, WithoutASecretServiceCallsSayNoKeyringRunsAndNothingIsWrittenInPlainText)
{
    for (const bool withBus : {false, true}) {
        SCOPED_TRACE(withBus ? "a bus without a keyring" : "no bus");
        QTemporaryDir home;
        const QList<std::pair<QString, QString>> folders{
            {QStringLiteral("HOME"), home.path()},
            {QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config"))},
            {QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data"))},
            {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")}};
        const QString child = QStringLiteral("SecretServiceStoreChild.NoSecretService");
        if (withBus) {
            EXPECT_EQ(NoKeyringSession::run(child, folders), 0);
        } else {
            auto env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + home.filePath(QStringLiteral("no-bus")));
            for (const auto &[name, value] : folders)
                env.insert(name, value);
            const ChildRun run = runChild(child, env);
            EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
            EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << run.output.toStdString();
        }
        EXPECT_EQ(filesUnder(home.path()), QStringList());
    }
}

TEST(SecretServiceStoreChild, NoSecretService)
{
    if (!isChild() && !NoKeyringSession::isChild())
        GTEST_SKIP() << "runs in a child process";
    SecretServiceStore store(10s);
    const QString service = uniqueService();
    const auto read = waitForTask(store.read(service, account));
    ASSERT_FALSE(read.ok());
    const auto written = waitForTask(store.write(service, account, "sk-secret"));
    ASSERT_FALSE(written.ok());
    const auto removed = waitForTask(store.remove(service, account));
    ASSERT_FALSE(removed.ok());
    for (const Error &error : {read.error(), written.error(), removed.error()}) {
        EXPECT_EQ(error.domain(), ErrorDomain::keyring);
        EXPECT_EQ(error.code(), int(KeyringErrorCode::unavailable)) << error.description().toStdString();
    }
}

TEST(SecretServiceStoreTest, AKeyringThatNeverAnswersTimesOut)
{
    // A private session bus without a keyring, on which the child itself plays a Secret Service
    // that never answers, as a locked keyring waiting on its unlock prompt does.
    EXPECT_EQ(NoKeyringSession::run(QStringLiteral("SecretServiceStoreChild.SilentSecretService")), 0);
}

namespace {
// Takes every call and answers none.
class SilentObject final : public QDBusVirtualObject
{
public:
    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &, const QDBusConnection &) override { return true; }
};
} // namespace

TEST(SecretServiceStoreChild, SilentSecretService)
{
    if (!NoKeyringSession::isChild())
        GTEST_SKIP() << "runs in a child process";
    SilentObject silent;
    QDBusConnection bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    ASSERT_TRUE(bus.registerVirtualObject(QStringLiteral("/org/freedesktop/secrets"), &silent, QDBusConnection::SubPath));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.secrets")));

    SecretServiceStore store(1s);
    const auto read = waitForTask(store.read(uniqueService(), account));
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().code(), int(KeyringErrorCode::timedOut)) << read.error().description().toStdString();
    const auto written = waitForTask(store.write(uniqueService(), account, "sk-secret"));
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().code(), int(KeyringErrorCode::timedOut));
}

// The README's line, pasted as it stands, files the key as Lumko itself does (the same attributes
// and label), so Lumko finds it and a save replaces that very item.
TEST(SecretServiceStoreTest, TheReadmesSecretToolLineFilesTheKeyAsLumkoDoes)
{
    QFile readme(QDir::cleanPath(QStringLiteral(LUMKO_TEST_DATA_DIR "/../../README.md")));
    ASSERT_TRUE(readme.open(QIODevice::ReadOnly));
    QString line;
    for (const QByteArray &raw : readme.readAll().split('\n')) {
        const QString trimmed = QString::fromUtf8(raw).trimmed();
        if (trimmed.startsWith(QStringLiteral("secret-tool store ")))
            line = trimmed;
    }
    ASSERT_FALSE(line.isEmpty()) << "README.md has no secret-tool line";

    SecretServiceStore secrets;
    const QString service = QString::fromUtf8(BuildInfo::appId);
    const KeychainStore store(secrets, service, KeychainStore::apiKeyAccount);
    ASSERT_TRUE(waitForTask(store.save(QStringLiteral("sk-filed-by-lumko"))).ok());
    const auto own = KeyringItems::find(itemsOf(service));
    ASSERT_EQ(own.size(), 1);
    ASSERT_TRUE(waitForTask(store.remove()).ok());

    ASSERT_EQ(KeyringItems::runSecretTool(line, "sk-from-the-readme"), std::nullopt);
    const auto filed = KeyringItems::find(itemsOf(service));
    ASSERT_EQ(filed.size(), 1);
    EXPECT_EQ(filed[0].attributes, own[0].attributes);
    EXPECT_EQ(filed[0].label, own[0].label);
    const auto key = waitForTask(store.read());
    ASSERT_TRUE(key.ok()) << key.error().description().toStdString();
    EXPECT_EQ(*key, std::optional<QString>(QStringLiteral("sk-from-the-readme")));

    ASSERT_TRUE(waitForTask(store.save(QStringLiteral("sk-saved-later"))).ok());
    const auto replaced = KeyringItems::find(itemsOf(service));
    ASSERT_EQ(replaced.size(), 1);
    EXPECT_EQ(replaced[0].path, filed[0].path) << "the README's item was not replaced in place";
    EXPECT_EQ(replaced[0].secret, QByteArray("sk-saved-later"));
    EXPECT_TRUE(waitForTask(store.remove()).ok());
}

// Whatever filed the key before, with Lumko's user and server attributes, a read finds it, and a
// save leaves exactly one item: Lumko's own, holding the new key, so no later read can come back
// with the replaced key. A removal clears every such item. Items of other services stay.
TEST(SecretServiceStoreTest, ASaveLeavesOneItemWithTheNewKeyWhateverFiledTheOldOne)
{
    const QString formerReadmeLine = QStringLiteral("secret-tool store --label='Lumko API key' user %1 server %2 type plaintext");
    const struct
    {
        const char *name;
        QStringList lines; // %1 the account, %2 the service
    } cases[] = {
        {"the README's former line, without the schema attribute", {formerReadmeLine}},
        {"the former line, then an item exactly like Lumko's",
         {formerReadmeLine, QStringLiteral("secret-tool store --label=exact xdg:schema org.qt.keychain user %1 server %2 type plaintext")}},
        {"a binary item and one with a further attribute",
         {QStringLiteral("secret-tool store --label=binary xdg:schema org.qt.keychain user %1 server %2 type base64"),
          QStringLiteral("secret-tool store --label=noted xdg:schema org.qt.keychain user %1 server %2 type plaintext note older")}},
    };
    SecretServiceStore store;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString service = uniqueService();
        const QString otherService = service + QStringLiteral(".other");
        const auto fileOldItems = [&] {
            for (const QString &line : c.lines)
                ASSERT_EQ(KeyringItems::runSecretTool(line.arg(account, service), "sk-old"), std::nullopt);
        };
        fileOldItems();
        ASSERT_EQ(KeyringItems::runSecretTool(formerReadmeLine.arg(account, otherService), "sk-other"), std::nullopt);
        ASSERT_EQ(KeyringItems::find(itemsOf(service)).size(), c.lines.size());
        const auto old = waitForTask(store.read(service, account));
        ASSERT_TRUE(old.ok()) << old.error().description().toStdString();
        EXPECT_EQ(*old, std::optional<QByteArray>("sk-old")) << "the key filed before is not found";

        const QByteArray newKey = "sk-new";
        const auto saved = waitForTask(store.write(service, account, newKey));
        ASSERT_TRUE(saved.ok()) << saved.error().description().toStdString();
        const auto items = KeyringItems::find(itemsOf(service));
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items[0].attributes, lumkoAttributes(service));
        EXPECT_EQ(items[0].secret, newKey);
        EXPECT_EQ(*waitForTask(store.read(service, account)), std::optional<QByteArray>(newKey));

        fileOldItems();
        ASSERT_TRUE(waitForTask(store.remove(service, account)).ok());
        EXPECT_EQ(KeyringItems::find(itemsOf(service)).size(), 0);

        const auto others = KeyringItems::find(itemsOf(otherService));
        ASSERT_EQ(others.size(), 1);
        EXPECT_EQ(others[0].secret, QByteArray("sk-other"));
        EXPECT_TRUE(waitForTask(store.remove(otherService, account)).ok());
    }
}

namespace {
// A write as a change that was made or not.
QCoro::Task<Result<void, Error>> anyChange(QCoro::Task<Result<SecretWrite, Error>> write)
{
    const auto written = co_await std::move(write);
    if (!written)
        co_return fail(written.error());
    co_return Result<void, Error>();
}
} // namespace

// Two changes of one item begun together right after the keyring daemon restarted: the keyring
// then holds what the user did last, also after the next restart. The overtaken save either stored
// its key before the newer change replaced it, or failed on the connection the restart made stale
// and, a newer change having begun, was not made again: then it says it failed.
TEST(SecretServiceStoreTest, AfterARestartTheLastChangeOfAnItemStands)
{
    const struct
    {
        const char *name;
        std::optional<QByteArray> last; // saved last; none: removed last
    } cases[] = {
        {"a save, then another", QByteArray("sk-saved-last")},
        {"a save, then a removal", std::nullopt},
    };
    SecretServiceStore store;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString service = uniqueService();
        const QByteArray before = "sk-before";
        ASSERT_TRUE(waitForTask(store.write(service, account, before)).ok());
        ASSERT_TRUE(KeyringDaemon::restart());

        const QByteArray overtaken = "sk-overtaken";
        auto first = store.write(service, account, overtaken);
        auto last = c.last ? anyChange(store.write(service, account, *c.last)) : store.remove(service, account);
        const auto firstDone = waitForTask(std::move(first));
        const auto lastDone = waitForTask(std::move(last));
        ASSERT_TRUE(lastDone.ok()) << lastDone.error().description().toStdString();
        if (!firstDone.ok()) {
            EXPECT_EQ(firstDone.error().code(), int(KeyringErrorCode::failed)) << firstDone.error().description().toStdString();
        }

        EXPECT_EQ(*waitForTask(store.read(service, account)), c.last);
        EXPECT_EQ(KeyringItems::find(itemsOf(service)).size(), c.last ? 1 : 0);
        ASSERT_TRUE(KeyringDaemon::restart());
        const auto afterRestart = waitForTask(store.read(service, account));
        ASSERT_TRUE(afterRestart.ok()) << afterRestart.error().description().toStdString();
        EXPECT_EQ(*afterRestart, c.last);
        EXPECT_TRUE(waitForTask(store.remove(service, account)).ok());
    }
}

// A removal that skipped locked items would say it removed them. A removal leaves no item of the
// key in any keyring, or fails as refused: with the login keyring locked after the key was read,
// and with an older copy in a second, locked keyring. A save beside that older copy stores the new
// key (a read returns it) and says the copy is left; once that keyring is unlocked, a save or a
// removal clears it.
TEST(SecretServiceStoreTest, ACopyInALockedKeyringFailsARemovalAndIsSaidAsLeftByASave)
{
    SecretServiceStore store(10s);
    auto refused = [](const Result<void, Error> &removed) {
        ASSERT_FALSE(removed.ok()) << "a removal that left a locked item said it was made";
        EXPECT_EQ(removed.error().code(), int(KeyringErrorCode::accessDenied)) << removed.error().description().toStdString();
    };
    {
        SCOPED_TRACE("the login keyring locked after the key was read");
        const QString service = uniqueService();
        ASSERT_TRUE(waitForTask(store.write(service, account, "sk-stored")).ok());
        ASSERT_EQ(*waitForTask(store.read(service, account)), std::optional<QByteArray>("sk-stored"));
        {
            LoginKeyringLock lock;
            ASSERT_TRUE(LoginKeyringLock::isLocked());
            refused(waitForTask(store.remove(service, account)));
            ASSERT_TRUE(lock.unlock());
        }
        EXPECT_EQ(*waitForTask(store.read(service, account)), std::optional<QByteArray>("sk-stored"));
        ASSERT_TRUE(waitForTask(store.remove(service, account)).ok());
        EXPECT_EQ(KeyringItems::find(itemsOf(service)).size(), 0);
    }
    {
        SCOPED_TRACE("an older copy in a second, locked keyring");
        const QString service = uniqueService();
        SecondKeyring second;
        ASSERT_TRUE(second.fileKey(service, account, "sk-older"));
        second.lock();

        const auto saved = waitForTask(store.write(service, account, "sk-new"));
        ASSERT_TRUE(saved.ok()) << "a stored key said as not stored: " << saved.error().description().toStdString();
        ASSERT_TRUE(saved->olderCopyLeft);
        EXPECT_EQ(saved->olderCopyLeft->code(), int(KeyringErrorCode::accessDenied)) << saved->olderCopyLeft->description().toStdString();
        EXPECT_EQ(*waitForTask(store.read(service, account)), std::optional<QByteArray>("sk-new"));

        refused(waitForTask(store.remove(service, account)));
        // Only the locked copy is left: a read is a failed read, never "no key".
        EXPECT_FALSE(waitForTask(store.read(service, account)).ok());

        ASSERT_TRUE(second.unlock());
        const auto again = waitForTask(store.write(service, account, "sk-new"));
        ASSERT_TRUE(again.ok()) << again.error().description().toStdString();
        EXPECT_FALSE(again->olderCopyLeft);
        const auto items = KeyringItems::find(itemsOf(service));
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items[0].secret, QByteArray("sk-new"));

        ASSERT_TRUE(second.fileKey(service, account, "sk-older"));
        second.lock();
        refused(waitForTask(store.remove(service, account)));
        ASSERT_TRUE(second.unlock());
        ASSERT_TRUE(waitForTask(store.remove(service, account)).ok());
        EXPECT_EQ(KeyringItems::find(itemsOf(service)).size(), 0);
    }
}

namespace {
// GLib's shared connection to the session bus, which libsecret's calls went through (taken after
// them, so as not to make it), watched for GLib's own handling of the bus going away: a handler
// that runs after GLib's.
class SharedBusClosing
{
public:
    SharedBusClosing() : m_connection(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr))
    {
        if (m_connection)
            g_signal_connect_after(m_connection, "closed", G_CALLBACK(closed), &m_handled);
    }
    ~SharedBusClosing()
    {
        if (!m_connection)
            return;
        g_signal_handlers_disconnect_by_data(m_connection, &m_handled);
        g_object_unref(m_connection);
    }
    SharedBusClosing(const SharedBusClosing &) = delete;
    SharedBusClosing &operator=(const SharedBusClosing &) = delete;

    bool handled() const { return m_handled; }

private:
    static void closed(GDBusConnection *, gboolean, GError *, gpointer handled) { *static_cast<bool *>(handled) = true; }

    GDBusConnection *m_connection;
    bool m_handled = false;
};
} // namespace

// The session bus goes away under a process that used the keyring (the session ends, or the bus
// crashed): the process keeps running, and each call then fails as with no keyring (not at the
// time limit).
TEST(SecretServiceStoreTest, TheSessionBusGoingAwayEndsNothingAndCallsSayNoKeyringRuns)
{
    if (!PrivateSessionBus::isChild()) {
        QTemporaryDir home;
        EXPECT_EQ(PrivateSessionBus::run(QStringLiteral("SecretServiceStoreTest.TheSessionBusGoingAwayEndsNothingAndCallsSayNoKeyringRuns"),
                                         PrivateHome::variables(home.path())),
                  0)
            << "the run did not end, or ended badly";
        return;
    }
    PrivateKeyringDaemon keyring;
    ASSERT_TRUE(keyring.start());
    SecretServiceStore store(10s);
    const QString service = uniqueService();
    ASSERT_TRUE(waitForTask(store.write(service, account, "sk-before-the-bus-ends")).ok());

    const auto read = waitForTask(store.read(service, account));
    ASSERT_TRUE(read.ok()) << read.error().description().toStdString();
    EXPECT_EQ(*read, std::optional<QByteArray>("sk-before-the-bus-ends"));

    SharedBusClosing closing;
    ASSERT_TRUE(PrivateSessionBus::end());
    ASSERT_TRUE(QTest::qWaitFor([&] { return closing.handled(); }, 10000)) << "GLib did not see the bus go";

    const auto readAfter = waitForTask(store.read(service, account));
    ASSERT_FALSE(readAfter.ok());
    const auto written = waitForTask(store.write(service, account, "sk-after-the-bus-ended"));
    ASSERT_FALSE(written.ok());
    const auto removed = waitForTask(store.remove(service, account));
    ASSERT_FALSE(removed.ok());
    for (const Error &error : {readAfter.error(), written.error(), removed.error()})
        EXPECT_EQ(error.code(), int(KeyringErrorCode::unavailable)) << error.description().toStdString();
}

// The connection's setup is cut short (as at its time limit) before anything answered it. That call
// says it was not answered, never that the keyring is locked or refused; calls begun right after
// it, while the cut-short setup still winds down, and later ones connect and work. In a child: the
// setup is then the process's first keyring call.
TEST(SecretServiceStoreTest, ASetupCutShortSpoilsNoLaterCall)
{
    const ChildRun run = runChild(QStringLiteral("SecretServiceStoreChild.SetupCutShort"), QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
    EXPECT_TRUE(run.output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << run.output.toStdString();
}

TEST(SecretServiceStoreChild, SetupCutShort)
{
    if (!isChild())
        GTEST_SKIP() << "runs in a child process";
    int started = 0;
    LibsecretCall::setCutShort([&started] { return started++ == 0; });
    SecretServiceStore store;
    const QString service = uniqueService();
    auto cut = store.read(service, account);
    // Begun on the same turn of the event loop: nothing of the first setup has ended yet.
    auto read = store.read(service, account);
    auto saved = store.write(service, account, "sk-after-the-cut");

    const auto cutDone = waitForTask(std::move(cut));
    ASSERT_FALSE(cutDone.ok());
    EXPECT_EQ(cutDone.error().code(), int(KeyringErrorCode::timedOut)) << cutDone.error().description().toStdString();
    const auto readDone = waitForTask(std::move(read));
    EXPECT_TRUE(readDone.ok()) << readDone.error().description().toStdString();
    const auto savedDone = waitForTask(std::move(saved));
    ASSERT_TRUE(savedDone.ok()) << savedDone.error().description().toStdString();
    EXPECT_EQ(*waitForTask(store.read(service, account)), std::optional<QByteArray>("sk-after-the-cut"));
    EXPECT_TRUE(waitForTask(store.remove(service, account)).ok());
    LibsecretCall::setCutShort({});
}

namespace {
using Outcome = Result<std::optional<QByteArray>, Error>;

// A save or a removal as a read's outcome without a secret.
QCoro::Task<Outcome> asOutcome(QCoro::Task<Result<SecretWrite, Error>> write)
{
    const auto written = co_await std::move(write);
    if (!written)
        co_return fail(written.error());
    co_return std::optional<QByteArray>();
}

QCoro::Task<Outcome> asOutcome(QCoro::Task<Result<void, Error>> removal)
{
    const auto removed = co_await std::move(removal);
    if (!removed)
        co_return fail(removed.error());
    co_return std::optional<QByteArray>();
}
} // namespace

// The keyring daemon ends while a read, a save or a removal waits on it (halted first, so that the
// call is surely under way), and another takes the Secret Service's name a moment later, as a
// daemon that restarts does: the call goes on through the new daemon. On a bus of its own, which
// starts no keyring by itself.
TEST(SecretServiceStoreTest, AKeyringThatRestartsDuringACallIsUsedOnceBack)
{
    QTemporaryDir home;
    EXPECT_EQ(PrivateSessionBus::run(QStringLiteral("SecretServiceStoreChild.KeyringRestartsDuringACall"), PrivateHome::variables(home.path())), 0);
}

TEST(SecretServiceStoreChild, KeyringRestartsDuringACall)
{
    if (!PrivateSessionBus::isChild())
        GTEST_SKIP() << "runs in a child process";
    auto keyring = std::make_unique<PrivateKeyringDaemon>();
    ASSERT_TRUE(keyring->start());
    SecretServiceStore store;
    const QString service = uniqueService();
    ASSERT_TRUE(waitForTask(store.write(service, account, "sk-before")).ok());

    const struct
    {
        const char *name;
        std::function<QCoro::Task<Outcome>()> start;
        std::optional<QByteArray> answer; // what a read returns
        std::optional<QByteArray> left;   // the key in the keyring afterwards
    } cases[] = {
        {"a read", [&] { return store.read(service, account); }, QByteArray("sk-before"), QByteArray("sk-before")},
        {"a save", [&] { return asOutcome(store.write(service, account, "sk-saved")); }, std::nullopt, QByteArray("sk-saved")},
        {"a removal", [&] { return asOutcome(store.remove(service, account)); }, std::nullopt, std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<QCoro::Task<Outcome>> call;
        {
            FrozenKeyring frozen;
            ASSERT_TRUE(frozen.isFrozen());
            call.emplace(c.start());
            keyring->crash();
        }
        keyring = std::make_unique<PrivateKeyringDaemon>();
        ASSERT_TRUE(keyring->start());
        const auto done = waitForTask(std::move(*call));
        ASSERT_TRUE(done.ok()) << done.error().description().toStdString();
        EXPECT_EQ(*done, c.answer);
        const auto after = waitForTask(store.read(service, account));
        ASSERT_TRUE(after.ok()) << after.error().description().toStdString();
        EXPECT_EQ(*after, c.left);
    }
}
