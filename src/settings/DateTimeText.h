#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// Dates and times as the user's locale writes them.
namespace DateTimeText {
// The medium date style with the short time, in the moment's own time zone: "14 Dec 2026, 21:04"
// in British English, "Dec 14, 2026, 9:04 PM" in American English. Follows the locale's own
// patterns (from the Unicode locale data), which QLocale's short and long formats alone miss.
QString mediumDateShortTime(const QDateTime &moment, const QLocale &locale = QLocale::system());
} // namespace DateTimeText
