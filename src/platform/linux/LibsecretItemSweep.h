#pragma once

#include "common/Error.h"
#include "common/Result.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QString>
#include <QtGlobal>

// Leaves a secret that QtKeychain has just stored as text the only item of its (service, account)
// in the Secret Service. Other tools and older ways of filing the secret leave items beside
// QtKeychain's (a `secret-tool store` without the xdg:schema attribute, a binary item, an item with
// one attribute more), which QtKeychain's store does not replace and its lookup may still return.
// Of all items whose user and server attributes are the account and service, the sweep keeps one
// that carries exactly QtKeychain's attributes (xdg:schema org.qt.keychain, user, server, type
// plaintext) and holds `secret`, and deletes every other one. With no such item (a newer store
// replaced the secret meanwhile) nothing is deleted; an item gone meanwhile counts as deleted; with
// no Secret Service at all (QtKeychain keeps secrets in another keyring, such as KWallet's own)
// there is nothing to sweep.
//
// Each sweep opens a libsecret connection and session of its own, and closes them when it ends:
// never libsecret's shared one (LibsecretConnection), which may have gone stale. Runs
// asynchronously on the main thread's GLib context, never past `deadline` (the call under way is
// then cancelled). Unlocks nothing and shows no prompt. Fails with a keyring error (KeyringErrorCode): timedOut at
// the deadline, accessDenied when a locked item could not be deleted, failed otherwise; it goes on
// deleting the other items after a failure. Main thread only.
class LibsecretItemSweep
{
public:
    static QCoro::Task<Result<void, Error>> keepOnly(QString service, QString account, QByteArray secret, QDeadlineTimer deadline);
    // Deletes every item whose user and server attributes are the account and service, in every
    // collection, as keepOnly() deletes the items it does not keep: what QtKeychain's removal
    // leaves (it skips locked items). The removal's `turn` (KeyringChangeOrder): once a newer change
    // of the item began, nothing more is deleted, as the items found may be that change's.
    static QCoro::Task<Result<void, Error>> removeAll(QString service, QString account, quint64 turn, QDeadlineTimer deadline);
};
