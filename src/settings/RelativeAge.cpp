/*
 * Picks the largest unit the elapsed seconds reach and truncates within it: 90 s gives "1 min.
 * ago" and 45 days gives "1 mo. ago".
 */
#include "settings/RelativeAge.h"

namespace RelativeAge {
QString text(const QDateTime &moment, const QDateTime &now)
{
    const qint64 seconds = moment.secsTo(now);
    // This also catches a moment in the future, where secsTo is negative.
    if (seconds < 1)
        return QStringLiteral("now");
    if (seconds < 60)
        return QStringLiteral("%1 sec. ago").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 min. ago").arg(seconds / 60);
    if (seconds < 86400)
        return QStringLiteral("%1 hr. ago").arg(seconds / 3600);
    const qint64 days = seconds / 86400;
    if (days < 7)
        return days == 1 ? QStringLiteral("1 day ago") : QStringLiteral("%1 days ago").arg(days);
    if (days < 30)
        return QStringLiteral("%1 wk. ago").arg(days / 7);
    // Months count 30 days and years 365, so 364 days reads "12 mo. ago".
    if (days < 365)
        return QStringLiteral("%1 mo. ago").arg(days / 30);
    return QStringLiteral("%1 yr. ago").arg(days / 365);
}
} // namespace RelativeAge
