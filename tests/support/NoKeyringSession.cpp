#include "support/NoKeyringSession.h"

#include "support/PrivateSessionBus.h"

bool NoKeyringSession::isChild() { return PrivateSessionBus::isChild(); }

std::optional<int> NoKeyringSession::run(const QString &testName, const QList<std::pair<QString, QString>> &variables, int timeoutMs)
{
    // A bus that can start nothing: no Secret Service runs on it and none can be started.
    return PrivateSessionBus::run(testName, variables, {}, timeoutMs);
}
