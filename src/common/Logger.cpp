/*
 * Turns a message's %n placeholders into text and hands the store both a redacted and a full
 * version. Lines below the store's minimum level are dropped before any formatting is done.
 */
#include "common/Logger.h"

#include "common/LogStore.h"

namespace {
// Replaces %1..%9 with the values, in one pass so that a value holding "%2" is left alone.
QString format(const char *message, std::initializer_list<LogValue> values, bool redact)
{
    const QString pattern = QString::fromUtf8(message);
    QString out;
    out.reserve(pattern.size() + 32);
    const auto *begin = values.begin();
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // Only one digit is read, so "%10" becomes value 1 followed by "0". A placeholder with no
        // matching value, such as %3 with two values, is copied as it stands.
        if (c == QLatin1Char('%') && i + 1 < pattern.size() && pattern.at(i + 1).isDigit()) {
            const int n = pattern.at(i + 1).digitValue();
            if (n >= 1 && n <= int(values.size())) {
                const LogValue &v = begin[n - 1];
                out += (redact && v.isPrivate) ? QStringLiteral("<private>") : v.text;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}
} // namespace

void Logger::write(LogLevel level, const char *message, std::initializer_list<LogValue> values)
{
    LogStore &store = LogStore::instance();
    if (level < store.minimumLevel())
        return;
    bool anyPrivate = false;
    for (const LogValue &v : values)
        anyPrivate = anyPrivate || v.isPrivate;
    const QString redacted = format(message, values, true);
    // The second pass is skipped when no value is private, because both texts would be identical.
    store.append(level, m_category, redacted, anyPrivate ? format(message, values, false) : redacted);
}
