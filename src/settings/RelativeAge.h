#pragma once

#include <QDateTime>
#include <QString>

// How long ago a moment was, in short units: "now", "42 sec. ago", "5 min. ago", "3 hr. ago",
// "2 days ago", "3 wk. ago", "4 mo. ago", "2 yr. ago"; a moment in the future reads "now".
namespace RelativeAge {
QString text(const QDateTime &moment, const QDateTime &now = QDateTime::currentDateTimeUtc());
} // namespace RelativeAge
