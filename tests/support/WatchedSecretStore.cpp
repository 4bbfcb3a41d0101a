/*
 * Each call to the inner store is bracketed by begin() and end(). begin() appends a Call stamped
 * with the next event number. end() later stamps that Call's ended field with a still later
 * number. The index that begin() returns is how end() finds its entry after the co_await, even
 * when other calls were appended while this one was waiting.
 */
#include "support/WatchedSecretStore.h"

#include <algorithm>

std::size_t WatchedSecretStore::begin(Kind kind)
{
    m_calls.push_back({kind, ++m_events, 0});
    return m_calls.size() - 1;
}

// Example: call 0 begins (event 1), call 1 begins (2), call 0 ends (3). Call 1 began at 2, before
// 3, and has ended 0, so the answer is false until call 1 ends. A call beginning after event 3 is
// ignored.
bool WatchedSecretStore::endedWithWhatBeganBeside(std::size_t call) const
{
    if (call >= m_calls.size() || m_calls[call].ended == 0)
        return false;
    return std::all_of(m_calls.begin(), m_calls.end(),
                       [end = m_calls[call].ended](const Call &other) { return other.began > end || other.ended != 0; });
}

QCoro::Task<Result<std::optional<QByteArray>, Error>> WatchedSecretStore::read(QString service, QString account)
{
    const std::size_t call = begin(Kind::read);
    auto answer = co_await m_inner.read(std::move(service), std::move(account));
    end(call);
    co_return answer;
}

QCoro::Task<Result<SecretWrite, Error>> WatchedSecretStore::write(QString service, QString account, QByteArray secret)
{
    const std::size_t call = begin(Kind::write);
    auto answer = co_await m_inner.write(std::move(service), std::move(account), std::move(secret));
    end(call);
    co_return answer;
}

QCoro::Task<Result<void, Error>> WatchedSecretStore::remove(QString service, QString account)
{
    const std::size_t call = begin(Kind::remove);
    auto answer = co_await m_inner.remove(std::move(service), std::move(account));
    end(call);
    co_return answer;
}
