#pragma once

#include <QString>

#include <concepts>

// One interpolated value of a log line with its privacy mark.
struct LogValue
{
    QString text;
    bool isPrivate = false;
};

namespace Log {
namespace detail {
inline QString toText(const QString &v) { return v; }
inline QString toText(const char *v) { return QString::fromUtf8(v); }
inline QString toText(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
template <typename T>
    requires std::integral<T> || std::floating_point<T>
QString toText(T v) { return QString::number(v); }
} // namespace detail

// Counts, sizes, durations, states, file and model names: shown everywhere.
template <typename T> LogValue pub(const T &v) { return {detail::toText(v), false}; }
// Error descriptions, full paths, screen names, device ids: "<private>" outside the process.
template <typename T> LogValue priv(const T &v) { return {detail::toText(v), true}; }
} // namespace Log
