#pragma once

#include "common/Error.h"
#include "common/Result.h"
#include "platform/linux/LibsecretCall.h"

#include <QCoroTask>
#include <QDeadlineTimer>
#include <QString>

// The one search for Lumko's items: every item, in every collection, whose user and server
// attributes are the account and service, whoever filed it and whatever its schema, locked ones
// included. Main thread only.
namespace LibsecretItemSearch {
// The items found on `connection` with `flags` (SECRET_SEARCH_ALL, with SECRET_SEARCH_LOAD_SECRETS
// to load the secrets of unlocked items; without SECRET_SEARCH_UNLOCK nothing is unlocked and no
// prompt shows). Fails with the keyring error the search's failure stands for, or with `late` when
// the deadline came first.
QCoro::Task<Result<LibsecretCall::Items, Error>> filedUnder(SecretService *connection, QString service, QString account,
                                                            SecretSearchFlags flags, QDeadlineTimer deadline, Error late);
} // namespace LibsecretItemSearch
