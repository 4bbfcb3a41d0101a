#include "platform/linux/QtKeychainSecretStore.h"

#include "platform/linux/KeychainErrorClassification.h"
#include "platform/linux/KeyringChangeOrder.h"
#include "platform/linux/LibsecretConnection.h"
#include "platform/linux/LibsecretItemSweep.h"
#include "platform/linux/SecretServiceLockProbe.h"
#include "platform/linux/SecretServicePresenceProbe.h"
#include "platform/linux/SecretText.h"

#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QObject>

#include <qt6keychain/keychain.h>

#include <algorithm>
#include <memory>

namespace {
struct JobOutcome
{
    QKeychain::Error error = QKeychain::NoError;
    QString errorString;
    QByteArray data;
};

// Carries a job's outcome out of its finished signal and announces it on a later turn of the
// event loop, so the awaiting coroutine never runs inside the keyring library's callback.
class JobRelay : public QObject
{
    Q_OBJECT
public:
    std::optional<JobOutcome> outcome;
signals:
    void done();
};

QCoro::Task<std::optional<JobOutcome>> run(QKeychain::Job *job, std::chrono::milliseconds timeout)
{
    auto relay = std::make_unique<JobRelay>();
    JobRelay *target = relay.get();
    // The relay is the connection's context: once this coroutine has given up and dropped it, a
    // late answer reaches nobody. The job deletes itself after it finished.
    QObject::connect(job, &QKeychain::Job::finished, target, [target](QKeychain::Job *finished) {
        JobOutcome outcome{finished->error(), finished->errorString(), {}};
        if (auto *read = qobject_cast<QKeychain::ReadPasswordJob *>(finished))
            outcome.data = read->binaryData();
        target->outcome = std::move(outcome);
        QMetaObject::invokeMethod(target, &JobRelay::done, Qt::QueuedConnection);
    });
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(target, &JobRelay::done, timeout);
    co_return relay->outcome;
}

std::chrono::milliseconds remaining(const QDeadlineTimer &deadline)
{
    return std::chrono::milliseconds(std::max<qint64>(deadline.remainingTime(), 0));
}

template <typename JobType>
JobType *newJob(const QString &service, const QString &account)
{
    // No parent: the job must stay alive until the keyring has answered, even after a timeout.
    auto *job = new JobType(service);
    job->setKey(account);
    return job;
}

Error timedOut(std::chrono::milliseconds timeout)
{
    return Error(ErrorDomain::keyring, int(KeyringErrorCode::timedOut),
                 QStringLiteral("the keyring did not answer within %1 ms").arg(timeout.count()));
}

// What a failed job stands for. Vague errors ask the bus whether a keyring is there at all.
QCoro::Task<Error> keyringError(JobOutcome outcome, QDeadlineTimer deadline)
{
    SecretServicePresence presence = SecretServicePresence::unknown;
    if (keychainErrorNeedsPresence(outcome.error))
        presence = co_await SecretServicePresenceProbe::ask(deadline);
    co_return Error(ErrorDomain::keyring, int(classifyKeychainError(outcome.error, presence)), outcome.errorString);
}

// A keyring job to run, as often as it takes.
struct JobOrder
{
    enum class Kind { read, write, remove };
    Kind kind;
    QString service;
    QString account;
    QString text;     // to write
    quint64 turn = 0; // a write's or removal's turn in KeyringChangeOrder

    QKeychain::Job *newJob() const
    {
        switch (kind) {
        case Kind::read:
            return ::newJob<QKeychain::ReadPasswordJob>(service, account);
        case Kind::write: {
            auto *job = ::newJob<QKeychain::WritePasswordJob>(service, account);
            job->setTextData(text);
            return job;
        }
        case Kind::remove:
            break;
        }
        return ::newJob<QKeychain::DeletePasswordJob>(service, account);
    }
};

// Runs the job once, and says what came of it: the job's outcome (which for a read or a removal may
// be "no such item"), or the keyring error it stands for. `timeout` is the whole call's, for the
// error's words.
QCoro::Task<Result<JobOutcome, Error>> runOnce(JobOrder order, QDeadlineTimer deadline, std::chrono::milliseconds timeout)
{
    const auto outcome = co_await run(order.newJob(), remaining(deadline));
    if (!outcome)
        co_return fail(timedOut(timeout));
    if (outcome->error == QKeychain::NoError
        || (outcome->error == QKeychain::EntryNotFound && order.kind != JobOrder::Kind::write))
        co_return *outcome;
    Error error = co_await keyringError(*outcome, deadline);
    co_return fail(std::move(error));
}

// Runs the job as runOnce() does. A failure that says nothing of the keyring itself (neither
// locked nor refused, absent, or silent) may come from a connection gone stale: the keyring daemon
// ended and another one took its place, which does not know the session libsecret opened on the
// first. That connection is dropped and the job runs once more, before the deadline. A write or
// removal runs once more only while no newer change of the same item has begun: the keyring
// library runs its jobs first in, first out, so it would come after the newer one and undo it.
// Callers pass a named order: g++ 12 corrupts the heap with a braced temporary as the argument.
QCoro::Task<Result<JobOutcome, Error>> runFresh(JobOrder order, QDeadlineTimer deadline, std::chrono::milliseconds timeout)
{
    auto first = co_await runOnce(order, deadline, timeout);
    if (first.ok() || KeyringErrorCode(first.error().code()) != KeyringErrorCode::failed || deadline.hasExpired())
        co_return first;
    if (order.kind != JobOrder::Kind::read && !KeyringChangeOrder::isLatest(order.service, order.account, order.turn))
        co_return fail(Error(ErrorDomain::keyring, int(KeyringErrorCode::failed),
                             QStringLiteral("not made again: a newer change of the item came first (%1)").arg(first.error().description())));
    LibsecretConnection::drop();
    co_return co_await runOnce(order, deadline, timeout);
}
} // namespace

QtKeychainSecretStore::QtKeychainSecretStore(std::chrono::milliseconds timeout) : m_timeout(timeout) {}

QCoro::Task<Result<std::optional<QByteArray>, Error>> QtKeychainSecretStore::read(QString service, QString account)
{
    const auto timeout = m_timeout;
    const QDeadlineTimer deadline(timeout);
    const JobOrder order{JobOrder::Kind::read, service, account, {}};
    const auto outcome = co_await runFresh(order, deadline, timeout);
    if (!outcome)
        co_return fail(outcome.error());
    if (outcome->error == QKeychain::EntryNotFound) {
        // A locked item whose unlock was dismissed (or whose prompt could not be shown) also comes
        // back as "not found"; the user must be told to unlock, not to enter the key again.
        const bool locked = co_await SecretServiceLockProbe::isLocked(service, account, deadline);
        if (locked)
            co_return fail(Error(ErrorDomain::keyring, int(KeyringErrorCode::accessDenied),
                                 QStringLiteral("the collection holding the item is locked")));
        co_return std::optional<QByteArray>();
    }
    co_return std::optional<QByteArray>(outcome->data);
}

QCoro::Task<Result<SecretWrite, Error>> QtKeychainSecretStore::write(QString service, QString account, QByteArray secret)
{
    const auto timeout = m_timeout;
    // Secrets are kept as text (other keyring tools show them as they are). QtKeychain files
    // text and binary data as different items, so storing both kinds would leave two items.
    if (!SecretText::isUtf8(secret))
        co_return fail(Error(ErrorDomain::keyring, int(KeyringErrorCode::invalidText),
                             QStringLiteral("the secret is not UTF-8 text")));
    const QDeadlineTimer deadline(timeout);
    const JobOrder order{JobOrder::Kind::write, service, account, QString::fromUtf8(secret), KeyringChangeOrder::begin(service, account)};
    const auto outcome = co_await runFresh(order, deadline, timeout);
    if (!outcome)
        co_return fail(outcome.error());
    // Stored first, so that no failure from here on loses the key.
    auto swept = co_await LibsecretItemSweep::keepOnly(service, account, secret, deadline);
    if (swept.ok())
        co_return SecretWrite{};
    // An older copy may be left, which a read may still return. Only a read that does return
    // something else makes the write a failure: the keyring said it stored the secret.
    if (deadline.hasExpired())
        co_return SecretWrite{swept.error()};
    const JobOrder readBack{JobOrder::Kind::read, service, account, {}};
    const auto back = co_await runOnce(readBack, deadline, timeout);
    if (back.ok() && (back->error != QKeychain::NoError || back->data != SecretText::asLibsecretHolds(secret)))
        co_return fail(swept.error());
    co_return SecretWrite{swept.error()};
}

QCoro::Task<Result<void, Error>> QtKeychainSecretStore::remove(QString service, QString account)
{
    const QDeadlineTimer deadline(m_timeout);
    const JobOrder order{JobOrder::Kind::remove, service, account, {}, KeyringChangeOrder::begin(service, account)};
    const auto outcome = co_await runFresh(order, deadline, m_timeout);
    if (!outcome)
        co_return fail(outcome.error());
    // QtKeychain's removal skips locked items and reports success: every copy is deleted here, and
    // one that cannot be (locked) fails the removal. A newer change of the item settles it itself.
    if (!KeyringChangeOrder::isLatest(service, account, order.turn))
        co_return Result<void, Error>();
    auto swept = co_await LibsecretItemSweep::removeAll(service, account, order.turn, deadline);
    co_return swept;
}

#include "QtKeychainSecretStore.moc"
