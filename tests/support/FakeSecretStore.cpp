#include "support/FakeSecretStore.h"

#include <QCoroTimer>

using namespace std::chrono_literals;

namespace {
// Counts a call as pending until its coroutine ends.
class Pending
{
public:
    explicit Pending(int &count) : m_count(count) { ++m_count; }
    ~Pending() { --m_count; }
    Pending(const Pending &) = delete;
    Pending &operator=(const Pending &) = delete;

private:
    int &m_count;
};
} // namespace

QCoro::Task<Result<std::optional<QByteArray>, Error>> FakeSecretStore::read(QString service, QString account)
{
    ++calls;
    const Pending answering(pending);
    co_await QCoro::sleepFor(0ms);
    if (failure)
        co_return fail(*failure);
    const auto it = items.constFind({service, account});
    if (it == items.constEnd())
        co_return std::optional<QByteArray>();
    co_return std::optional<QByteArray>(*it);
}

QCoro::Task<Result<void, Error>> FakeSecretStore::write(QString service, QString account, QByteArray secret)
{
    ++calls;
    const Pending answering(pending);
    co_await QCoro::sleepFor(0ms);
    if (failure)
        co_return fail(*failure);
    items.insert({service, account}, secret);
    co_return Result<void, Error>();
}

QCoro::Task<Result<void, Error>> FakeSecretStore::remove(QString service, QString account)
{
    ++calls;
    const Pending answering(pending);
    co_await QCoro::sleepFor(0ms);
    if (failure)
        co_return fail(*failure);
    items.remove({service, account});
    co_return Result<void, Error>();
}
