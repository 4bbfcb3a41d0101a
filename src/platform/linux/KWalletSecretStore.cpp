#include "platform/linux/KWalletSecretStore.h"

#include "platform/linux/SecretServicePresenceProbe.h"
#include "platform/linux/SecretText.h"
#include "platform/linux/SessionBusCall.h"

#include <QCoroSignal>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusError>
#include <QtDBus/QDBusPendingCallWatcher>

#include <chrono>
#include <limits>
#include <optional>

namespace {
// KWallet's entry types (KWallet::Wallet::EntryType).
enum EntryType { unknownEntry = 0, passwordEntry = 1, streamEntry = 2 };

// Named, as awaited calls take no temporaries.
const QString networkWalletMethod = QStringLiteral("networkWallet");
const QString openMethod = QStringLiteral("open");
const QString entryTypeMethod = QStringLiteral("entryType");
const QString readPasswordMethod = QStringLiteral("readPassword");
const QString readEntryMethod = QStringLiteral("readEntry");
const QString writePasswordMethod = QStringLiteral("writePassword");
const QString removeEntryMethod = QStringLiteral("removeEntry");
const QString hasEntryMethod = QStringLiteral("hasEntry");
const QString folderDoesNotExistMethod = QStringLiteral("folderDoesNotExist");
const QString keyDoesNotExistMethod = QStringLiteral("keyDoesNotExist");
const QList<QVariant> noArguments;
constexpr QMetaType::Type intAnswer = QMetaType::Int;
constexpr QMetaType::Type textAnswer = QMetaType::QString;
constexpr QMetaType::Type bytesAnswer = QMetaType::QByteArray;
constexpr QMetaType::Type truthAnswer = QMetaType::Bool;
// A Plasma session starts KWallet on its first call.
constexpr SessionBusCall::ServiceStart startKWallet = SessionBusCall::ServiceStart::allowed;
// Asking whether a copy is there starts nothing: it is asked of a KWallet that runs.
constexpr SessionBusCall::ServiceStart leaveKWallet = SessionBusCall::ServiceStart::never;

Error keyringError(KeyringErrorCode code, const QString &description)
{
    return Error(ErrorDomain::keyring, int(code), description);
}

QDBusMessage message(const QString &method)
{
    return QDBusMessage::createMethodCall(KWalletSecretStore::busName, KWalletSecretStore::objectPath,
                                          KWalletSecretStore::interfaceName, method);
}

// Not waited for: the wallet stays usable by others, and a hung KWallet holds up nobody.
void closeWallet(int handle, const QString &appId)
{
    QDBusMessage close = message(QStringLiteral("close"));
    close.setArguments({handle, false, appId});
    close.setAutoStartService(false);
    QDBusConnection::sessionBus().send(close);
}

// The handle in an answer to open; none for a refusal or a failure.
std::optional<int> openedHandle(const QDBusMessage &answer)
{
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()
        || answer.arguments().first().metaType().id() != intAnswer)
        return std::nullopt;
    const int handle = answer.arguments().first().toInt();
    return handle >= 0 ? std::optional<int>(handle) : std::nullopt;
}

// Asks KWallet to open a wallet and waits for its answer until `deadline`: the answer; NoReply, as
// the bus says it, when none came in time; an invalid message without a session bus. The bus itself sets no limit, so that an answer
// after the deadline still arrives (a user slow over the unlock prompt): the wallet it opened is then
// closed at once, as nobody uses it. The bus ends the call should KWallet leave it.
QCoro::Task<QDBusMessage> openAnswer(QDBusMessage question, QDeadlineTimer deadline, QString appId)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        co_return QDBusMessage();
    if (deadline.hasExpired())
        co_return QDBusMessage::createError(QDBusError::NoReply, QStringLiteral("no time was left to open the wallet"));
    question.setAutoStartService(startKWallet == SessionBusCall::ServiceStart::allowed);
    constexpr int noBusLimit = std::numeric_limits<int>::max(); // libdbus's "infinite"
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(question, noBusLimit));
    if (!watcher->isFinished()) {
        const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(deadline.remainingTimeAsDuration());
        const auto finished = co_await qCoro(watcher, &QDBusPendingCallWatcher::finished, remaining);
        (void)finished;
    }
    if (watcher->isFinished()) {
        QDBusMessage answer = watcher->reply();
        watcher->deleteLater();
        co_return answer;
    }
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [appId](QDBusPendingCallWatcher *late) {
        late->deleteLater();
        if (const std::optional<int> handle = openedHandle(late->reply()))
            closeWallet(*handle, appId);
    });
    co_return QDBusMessage::createError(QDBusError::NoReply, QStringLiteral("KWallet did not answer open in time"));
}

// One call's conversation with KWallet, within one deadline. KWallet files an application's access
// under its id; QtKeychain gave the service as that id, and so does this.
class WalletSession
{
public:
    WalletSession(QString appId, QDeadlineTimer deadline, std::chrono::milliseconds timeout)
        : m_appId(std::move(appId)), m_deadline(deadline), m_timeout(timeout)
    {
    }

    ~WalletSession()
    {
        if (m_handle >= 0)
            closeWallet(m_handle, m_appId);
    }

    WalletSession(const WalletSession &) = delete;
    WalletSession &operator=(const WalletSession &) = delete;

    // The handle of the wallet KWallet names for network passwords; never another wallet's.
    QCoro::Task<Result<int, Error>> open()
    {
        const auto named = co_await call(networkWalletMethod, noArguments, textAnswer);
        if (!named)
            co_return fail(named.error());
        const QString wallet = named->toString();
        if (wallet.isEmpty())
            co_return fail(keyringError(KeyringErrorCode::failed, QStringLiteral("KWallet named no wallet")));
        QDBusMessage question = message(openMethod);
        question.setArguments({wallet, qlonglong(0), m_appId});
        const QDBusMessage answer = co_await openAnswer(question, m_deadline, m_appId);
        const auto opened = co_await firstArgument(answer, openMethod, intAnswer);
        if (!opened)
            co_return fail(opened.error());
        const int handle = opened->toInt();
        if (handle < 0)
            co_return fail(keyringError(KeyringErrorCode::accessDenied, QStringLiteral("the wallet did not open")));
        m_handle = handle;
        co_return handle;
    }

    // The first argument of `method`'s answer, of type `type`.
    QCoro::Task<Result<QVariant, Error>> call(QString method, QList<QVariant> arguments, QMetaType::Type type,
                                              SessionBusCall::ServiceStart start = startKWallet)
    {
        QDBusMessage question = message(method);
        question.setArguments(arguments);
        const QDBusMessage answer = co_await SessionBusCall::reply(question, m_deadline, start);
        auto first = co_await firstArgument(answer, method, type);
        co_return first;
    }

private:
    // The first argument of `answer`, of type `type`, or what its failure stands for.
    QCoro::Task<Result<QVariant, Error>> firstArgument(QDBusMessage answer, QString method, QMetaType::Type type)
    {
        if (answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty()
            && answer.arguments().first().metaType().id() == type)
            co_return answer.arguments().first();
        Error error = co_await failure(answer, method);
        co_return fail(std::move(error));
    }

    QCoro::Task<Error> failure(QDBusMessage answer, QString method)
    {
        // The bus gives up at the deadline with NoReply, which may come a moment before the deadline
        // itself; a KWallet that went away mid-call did not answer either.
        const QDBusError::ErrorType kind = QDBusError(answer).type();
        if (m_deadline.hasExpired() || kind == QDBusError::NoReply || kind == QDBusError::Timeout || kind == QDBusError::TimedOut)
            co_return keyringError(KeyringErrorCode::timedOut,
                                   QStringLiteral("the keyring did not answer within %1 ms").arg(m_timeout.count()));
        if (answer.type() == QDBusMessage::InvalidMessage)
            co_return keyringError(KeyringErrorCode::unavailable, QStringLiteral("no session bus"));
        if (answer.type() != QDBusMessage::ErrorMessage)
            co_return keyringError(KeyringErrorCode::failed, QStringLiteral("KWallet gave an unexpected answer to %1").arg(method));
        if (kind == QDBusError::ServiceUnknown
            || answer.errorName() == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner")) {
            // KWallet is not there and could not be started; a Secret Service may be.
            const SecretServicePresence presence = co_await SecretServicePresenceProbe::ask(m_deadline);
            if (presence == SecretServicePresence::absent)
                co_return keyringError(KeyringErrorCode::unavailable, answer.errorMessage());
        }
        co_return keyringError(KeyringErrorCode::failed, QStringLiteral("KWallet's %1 failed: %2").arg(method, answer.errorMessage()));
    }

    QString m_appId;
    QDeadlineTimer m_deadline;
    std::chrono::milliseconds m_timeout;
    int m_handle = -1;
};
} // namespace

KWalletSecretStore::KWalletSecretStore(std::chrono::milliseconds timeout) : m_timeout(timeout) {}

QCoro::Task<Result<bool, Error>> KWalletSecretStore::holdsCopy(QString service, QString account)
{
    WalletSession wallet(service, QDeadlineTimer(m_timeout), m_timeout);
    const auto named = co_await wallet.call(networkWalletMethod, noArguments, textAnswer, leaveKWallet);
    if (!named)
        co_return fail(named.error());
    const QString walletName = named->toString();
    if (walletName.isEmpty())
        co_return false; // no wallet, so no copy
    // KWallet answers these from the wallet's unencrypted index, without opening it.
    const QList<QVariant> folder{walletName, service};
    const auto noFolder = co_await wallet.call(folderDoesNotExistMethod, folder, truthAnswer, leaveKWallet);
    if (!noFolder)
        co_return fail(noFolder.error());
    if (noFolder->toBool())
        co_return false;
    const QList<QVariant> entry{walletName, service, account};
    const auto noEntry = co_await wallet.call(keyDoesNotExistMethod, entry, truthAnswer, leaveKWallet);
    if (!noEntry)
        co_return fail(noEntry.error());
    co_return !noEntry->toBool();
}

QCoro::Task<Result<std::optional<QByteArray>, Error>> KWalletSecretStore::read(QString service, QString account)
{
    WalletSession wallet(service, QDeadlineTimer(m_timeout), m_timeout);
    const auto handle = co_await wallet.open();
    if (!handle)
        co_return fail(handle.error());
    const QList<QVariant> item{*handle, service, account, service};
    const auto type = co_await wallet.call(entryTypeMethod, item, intAnswer);
    if (!type)
        co_return fail(type.error());
    switch (type->toInt()) {
    case unknownEntry:
        co_return std::optional<QByteArray>();
    case passwordEntry: {
        const auto password = co_await wallet.call(readPasswordMethod, item, textAnswer);
        if (!password)
            co_return fail(password.error());
        co_return std::optional<QByteArray>(password->toString().toUtf8());
    }
    case streamEntry: { // binary data written by other tools
        const auto data = co_await wallet.call(readEntryMethod, item, bytesAnswer);
        if (!data)
            co_return fail(data.error());
        co_return std::optional<QByteArray>(data->toByteArray());
    }
    default:
        co_return fail(keyringError(KeyringErrorCode::failed, QStringLiteral("the wallet holds the item as a map, not a password")));
    }
}

QCoro::Task<Result<SecretWrite, Error>> KWalletSecretStore::write(QString service, QString account, QByteArray secret)
{
    if (!SecretText::isUtf8(secret))
        co_return fail(keyringError(KeyringErrorCode::invalidText, QStringLiteral("the secret is not UTF-8 text")));
    WalletSession wallet(service, QDeadlineTimer(m_timeout), m_timeout);
    const auto handle = co_await wallet.open();
    if (!handle)
        co_return fail(handle.error());
    const QList<QVariant> item{*handle, service, account, QString::fromUtf8(secret), service};
    const auto written = co_await wallet.call(writePasswordMethod, item, intAnswer);
    if (!written)
        co_return fail(written.error());
    if (written->toInt() != 0)
        co_return fail(keyringError(KeyringErrorCode::accessDenied, QStringLiteral("the wallet did not store the item")));
    co_return SecretWrite{};
}

QCoro::Task<Result<void, Error>> KWalletSecretStore::remove(QString service, QString account)
{
    WalletSession wallet(service, QDeadlineTimer(m_timeout), m_timeout);
    const auto handle = co_await wallet.open();
    if (!handle)
        co_return fail(handle.error());
    const QList<QVariant> item{*handle, service, account, service};
    const auto removed = co_await wallet.call(removeEntryMethod, item, intAnswer);
    if (!removed)
        co_return fail(removed.error());
    if (removed->toInt() == 0)
        co_return Result<void, Error>();
    // KWallet also answers non-zero for an entry that was not there: deleting a missing item succeeds.
    const auto left = co_await wallet.call(hasEntryMethod, item, truthAnswer);
    if (!left)
        co_return fail(left.error());
    if (left->toBool())
        co_return fail(keyringError(KeyringErrorCode::accessDenied, QStringLiteral("the wallet did not remove the item")));
    co_return Result<void, Error>();
}
