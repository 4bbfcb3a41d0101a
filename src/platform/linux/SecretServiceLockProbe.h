#pragma once

#include "platform/linux/LibsecretCall.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QString>

// Whether an item a lookup reported as missing is in fact locked away: libsecret answers a locked
// item whose unlock prompt was dismissed or failed as "no secret", which would pass for a missing
// key. Locked means: the items filed under (service, account) are all locked, or, with no item
// found, the default collection (where new items go, and where a locked one may hide its items) is
// locked. Any other answer, an error or no answer before the deadline counts as not locked. Never
// unlocks anything and shows no prompt. Main thread only.
class SecretServiceLockProbe
{
public:
    static QCoro::Task<bool> isLocked(SecretService *connection, QString service, QString account, QDeadlineTimer deadline);
};
