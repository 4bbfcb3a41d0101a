#pragma once

#include <QString>
#include <QtGlobal>

// The order in which this process began its changes (stores and removals) of each keyring item,
// (service, account), so that a change about to be made again late can tell whether a newer one of
// the same item came first. Process-wide, as the keyring library's queue of calls is. Main thread.
namespace KeyringChangeOrder {
// Registers a change of the item that begins now; its turn.
quint64 begin(const QString &service, const QString &account);
// Whether no change of the same item began after the one given `turn`.
bool isLatest(const QString &service, const QString &account, quint64 turn);
} // namespace KeyringChangeOrder
