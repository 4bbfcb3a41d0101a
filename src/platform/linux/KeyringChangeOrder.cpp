/*
 * Hands out turns from one process-wide counter and keeps only the latest turn begun for each
 * (service, account).
 */
#include "platform/linux/KeyringChangeOrder.h"

#include <QHash>
#include <QPair>

namespace {
using Item = QPair<QString, QString>;

QHash<Item, quint64> &latestTurns()
{
    static QHash<Item, quint64> turns;
    return turns;
}
} // namespace

quint64 KeyringChangeOrder::begin(const QString &service, const QString &account)
{
    static quint64 lastTurn = 0;
    latestTurns().insert(Item(service, account), ++lastTurn);
    return lastTurn;
}

bool KeyringChangeOrder::isLatest(const QString &service, const QString &account, quint64 turn)
{
    // An item never begun reads as 0, which no turn equals, since the first turn is 1.
    return latestTurns().value(Item(service, account)) == turn;
}
