/*
 * Implements a secret store whose operations answer on a later event-loop turn, never within the
 * call. Reads and copy questions wait one zero-delay timer; writes and removals can also be held
 * until the test releases them. A timed-out write stays in m_late until the next operation of any
 * kind stores it, and waits still open at destruction end with false, which gives the
 * leftUnanswered keyring error.
 */
#include "support/FakeSecretStore.h"

#include <QTimer>

#include <utility>

namespace {
// Counts a call as pending until its coroutine ends.
class Pending
{
public:
    // Increments now and decrements when the coroutine frame ends, early co_return included, so
    // pending counts unfinished calls.
    explicit Pending(int &count) : m_count(count) { ++m_count; }
    ~Pending() { --m_count; }
    Pending(const Pending &) = delete;
    Pending &operator=(const Pending &) = delete;

private:
    int &m_count;
};

Error leftUnanswered() { return Error(ErrorDomain::keyring, 0, QStringLiteral("left unanswered by the test")); }
} // namespace

FakeSecretStore::~FakeSecretStore()
{
    // Calls still waiting end now, while the counter they update is still here.
    for (const auto &weak : m_turns)
        if (const auto turn = weak.lock())
            turn->resolve(false);
}

void FakeSecretStore::landLateWrites()
{
    // The list is emptied first, so each late write lands once; a later write to the same item
    // overwrites the earlier.
    for (const LateWrite &late : std::exchange(m_late, {}))
        items.insert(late.item, late.secret);
}

QCoro::Task<bool> FakeSecretStore::laterTurn()
{
    auto turn = std::make_shared<Deferred<bool>>(false);
    // Expired entries are dropped so the list only keeps waits still alive.
    std::erase_if(m_turns, [](const auto &weak) { return weak.expired(); });
    m_turns.push_back(turn);
    // The timer holds its own reference, so the wait lives until the zero-delay timer fires with
    // true.
    QTimer::singleShot(0, [turn] { turn->resolve(true); });
    return awaitDeferred(turn);
}

QCoro::Task<Result<std::optional<QByteArray>, Error>> FakeSecretStore::read(QString service, QString account)
{
    ++calls;
    const Pending answering(pending);
    const bool answered = co_await laterTurn();
    if (!answered)
        co_return fail(leftUnanswered());
    // Timed-out writes land before the lookup, so a read after one sees that secret.
    landLateWrites();
    // The failure is checked after landing, so late writes still land while the store fails.
    if (failure)
        co_return fail(*failure);
    const auto it = items.constFind({service, account});
    // A missing item is a success with an empty optional, not an error.
    if (it == items.constEnd())
        co_return std::optional<QByteArray>();
    co_return std::optional<QByteArray>(*it);
}

QCoro::Task<bool> FakeSecretStore::changeTurn()
{
    const bool answered = co_await laterTurn();
    // holdChanges is read only after the first turn, so setting it before that turn fires still
    // holds the change.
    if (!answered || !holdChanges)
        co_return answered;
    auto held = std::make_shared<Deferred<bool>>(false);
    m_held.push_back(held);
    // Also listed as a turn, so destroying the store ends a held change with false.
    m_turns.push_back(held);
    const bool released = co_await *held;
    co_return released;
}

bool FakeSecretStore::releaseChange(bool newest)
{
    if (m_held.empty())
        return false;
    // With newest the most recently held change is released, otherwise the oldest.
    const auto held = newest ? m_held.back() : m_held.front();
    if (newest)
        m_held.pop_back();
    else
        m_held.pop_front();
    held->resolve(true);
    return true;
}

QCoro::Task<Result<SecretWrite, Error>> FakeSecretStore::write(QString service, QString account, QByteArray secret)
{
    ++calls;
    const Pending answering(pending);
    const bool answered = co_await changeTurn();
    if (!answered)
        co_return fail(leftUnanswered());
    landLateWrites();
    if (failure)
        co_return fail(*failure);
    if (writesTimeOut) {
        // The secret is kept to land on a later operation, while this call reports a timedOut
        // keyring error.
        m_late.push_back({{service, account}, secret});
        co_return fail(Error(ErrorDomain::keyring, int(KeyringErrorCode::timedOut), QStringLiteral("held by the test")));
    }
    items.insert({service, account}, secret);
    // The flags come straight from olderCopyLeft and storedAside.
    co_return SecretWrite{olderCopyLeft, storedAside};
}

QCoro::Task<Result<void, Error>> FakeSecretStore::remove(QString service, QString account)
{
    ++calls;
    const Pending answering(pending);
    const bool answered = co_await changeTurn();
    if (!answered)
        co_return fail(leftUnanswered());
    landLateWrites();
    if (failure)
        co_return fail(*failure);
    items.remove({service, account});
    // Removing an item that is not there still succeeds.
    co_return Result<void, Error>();
}

QCoro::Task<Result<bool, Error>> FakeSecretStore::holdsCopy(QString service, QString account)
{
    // Counted apart from calls.
    ++copyQuestions;
    const Pending answering(pending);
    const bool answered = co_await laterTurn();
    if (!answered)
        co_return fail(leftUnanswered());
    landLateWrites();
    if (failure)
        co_return fail(*failure);
    co_return items.contains({service, account});
}
