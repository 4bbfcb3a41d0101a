#pragma once

#include "platform/SecretStore.h"
#include "platform/linux/StoredCopyProbe.h"
#include "support/Deferred.h"

#include <QMap>
#include <QPair>

#include <deque>
#include <memory>
#include <optional>
#include <vector>

// A keyring in memory. Like the real one it answers on a later turn of the event loop. While
// `failure` is set every call fails with it and changes nothing. A call still waiting when the
// store goes fails then. Asked whether it holds a copy, it answers from `items` (or fails with
// `failure`), counted apart from the calls that may prompt.
class FakeSecretStore final : public SecretStore, public StoredCopyProbe
{
public:
    QMap<QPair<QString, QString>, QByteArray> items;
    std::optional<Error> failure;
    // What a write that stores says of an older copy left beside it.
    std::optional<Error> olderCopyLeft;
    // What a write that stores says of the store it went to when not the desktop's own.
    std::optional<KeyStore> storedAside;
    // While set, writes and removals wait (after their later turn) until the test lets them go on,
    // one by one in the order they came, as a slow keyring's queue does.
    bool holdChanges = false;
    int heldChanges() const { return int(m_held.size()); }
    // Lets the oldest held change go on (it runs to its end inside this call); false with none held.
    // The newest instead: a real keyring's store, which ends only after its cleanup, may end after
    // a removal begun later.
    bool releaseChange(bool newest = false);
    // While set, a write answers timedOut, as a keyring that did not answer in time, and is made
    // later: when the test lands it, or before any later call is answered, as a keyring works
    // through its calls in order.
    bool writesTimeOut = false;
    int lateWrites() const { return int(m_late.size()); }
    void landLateWrites();
    int calls = 0;
    int copyQuestions = 0;
    // Calls not answered yet: a test waits for none rather than for some time.
    int pending = 0;

    QCoro::Task<Result<std::optional<QByteArray>, Error>> read(QString service, QString account) override;
    QCoro::Task<Result<SecretWrite, Error>> write(QString service, QString account, QByteArray secret) override;
    QCoro::Task<Result<void, Error>> remove(QString service, QString account) override;
    QCoro::Task<Result<bool, Error>> holdsCopy(QString service, QString account) override;

    ~FakeSecretStore() override;

private:
    // True on a later turn of the event loop; false when the store goes first.
    QCoro::Task<bool> laterTurn();
    // laterTurn(), then waits while changes are held.
    QCoro::Task<bool> changeTurn();

    struct LateWrite
    {
        QPair<QString, QString> item;
        QByteArray secret;
    };
    std::vector<LateWrite> m_late;
    std::vector<std::weak_ptr<Deferred<bool>>> m_turns;
    std::deque<std::shared_ptr<Deferred<bool>>> m_held;
};
