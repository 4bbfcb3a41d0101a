/*
 * Answers whether any item exists under the given user and server attributes. It gets the
 * process's libsecret connection, then searches for the item. One deadline covers both steps, so a
 * slow connection leaves less time for the search. A failure of either step is returned as the
 * error.
 */
#include "platform/linux/SecretServiceCopyProbe.h"

#include "platform/linux/LibsecretConnection.h"
#include "platform/linux/LibsecretItemSearch.h"

#include <QDeadlineTimer>

SecretServiceCopyProbe::SecretServiceCopyProbe(std::chrono::milliseconds timeout) : m_timeout(timeout) {}

QCoro::Task<Result<bool, Error>> SecretServiceCopyProbe::holdsCopy(QString service, QString account)
{
    const auto timeout = m_timeout;
    const QDeadlineTimer deadline(timeout);
    const auto connected = co_await LibsecretConnection::get(deadline, timeout);
    if (!connected)
        co_return fail(connected.error());
    // Without SECRET_SEARCH_UNLOCK: a locked item is listed, not unlocked.
    const SecretSearchFlags flags = SECRET_SEARCH_ALL;
    // The error the search reports if it runs out of time, worded with the whole call's limit.
    const Error late = LibsecretConnection::timedOut(timeout);
    const auto found = co_await LibsecretItemSearch::filedUnder(connected->get(), service, account, flags, deadline, late);
    if (!found)
        co_return fail(found.error());
    // True when the search gave back an item, false when it gave back none.
    co_return *found != nullptr;
}
