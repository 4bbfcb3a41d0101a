#pragma once

#include "common/Error.h"
#include "common/Result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QString>
#include <QtGlobal>

#include <chrono>

// Leaves a secret that has just been stored as text the only item of its (service, account) in the
// Secret Service. Other tools and older ways of filing the secret leave items beside Lumko's (a
// `secret-tool store` without the xdg:schema attribute, a binary item, an item with one attribute
// more, a copy in another collection), which a store does not replace and a lookup may still
// return. Of all items whose user and server attributes are the account and service, the sweep
// keeps one that carries exactly Lumko's attributes (xdg:schema org.qt.keychain, user, server, type
// plaintext) and holds `secret`, and deletes every other one. With no such item (a newer store
// replaced the secret meanwhile) nothing is deleted; an item gone meanwhile counts as deleted.
//
// Runs on the process's connection (LibsecretConnection), asynchronously on the main thread's GLib
// context, never past `deadline` (the call under way is then cancelled). Unlocks nothing and shows
// no prompt. Fails with a keyring error (KeyringErrorCode): timedOut at the deadline (`timeout`
// being the call's whole limit), accessDenied when a locked item could not be deleted, unavailable
// when no Secret Service runs or can be started, failed otherwise; it goes on deleting the other
// items after a failure. Main thread only.
class LibsecretItemSweep
{
public:
    static QCoro::Task<Result<void, Error>> keepOnly(QString service, QString account, QByteArray secret, QDeadlineTimer deadline,
                                                     std::chrono::milliseconds timeout);
    // Deletes every item whose user and server attributes are the account and service, in every
    // collection, as keepOnly() deletes the items it does not keep. The removal's `turn`
    // (KeyringChangeOrder): once a newer change of the item began, nothing more is deleted, as the
    // items found may be that change's.
    static QCoro::Task<Result<void, Error>> removeAll(QString service, QString account, quint64 turn, QDeadlineTimer deadline,
                                                      std::chrono::milliseconds timeout);
};
