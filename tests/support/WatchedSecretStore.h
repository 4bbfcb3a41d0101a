#pragma once

#include "platform/SecretStore.h"

#include <deque>

// Passes every call on to another store, and notes when each began and ended, so that a test waits
// for the keyring's calls rather than for some time. The other store must outlive every call.
// Main thread.
class WatchedSecretStore final : public SecretStore
{
public:
    enum class Kind { read, write, remove };
    struct Call
    {
        Kind kind;
        int began = 0; // the number of the event: each beginning and end has the next one
        int ended = 0; // 0 while under way
    };

    explicit WatchedSecretStore(SecretStore &inner) : m_inner(inner) {}

    // Every call, in the order they began.
    const std::deque<Call> &calls() const { return m_calls; }
    // The call numbered `call` in calls() ended, and so did every call begun before its end.
    bool endedWithWhatBeganBeside(std::size_t call) const;

    QCoro::Task<Result<std::optional<QByteArray>, Error>> read(QString service, QString account) override;
    QCoro::Task<Result<SecretWrite, Error>> write(QString service, QString account, QByteArray secret) override;
    QCoro::Task<Result<void, Error>> remove(QString service, QString account) override;

private:
    std::size_t begin(Kind kind);
    void end(std::size_t call) { m_calls[call].ended = ++m_events; }

    SecretStore &m_inner;
    std::deque<Call> m_calls;
    int m_events = 0;
};
