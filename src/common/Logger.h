/*
 * Defines the levels, ordered debug to fault, and a Logger that tags each line with its category.
 * Each level method packs its arguments into an initializer_list<LogValue> for write(), so every
 * argument must convert to LogValue, as Log::pub and Log::priv produce.
 */
#pragma once

#include "common/LogValue.h"

#include <QString>

#include <initializer_list>

// The order is significant: levels are filtered with < and >=.
enum class LogLevel { debug, info, notice, error, fault };

// The logger of one category. Messages use %1, %2 ... for the interpolated values.
class Logger
{
public:
    explicit Logger(QString category) : m_category(std::move(category)) {}

    const QString &category() const { return m_category; }

    // Brace-initialising {values...} converts each argument to a LogValue, so a bare string or
    // number does not compile here.
    template <typename... V> void debug(const char *message, const V &...values) { write(LogLevel::debug, message, {values...}); }
    template <typename... V> void info(const char *message, const V &...values) { write(LogLevel::info, message, {values...}); }
    // The platform's "default" level: decisions and fallbacks on the main road.
    template <typename... V> void notice(const char *message, const V &...values) { write(LogLevel::notice, message, {values...}); }
    template <typename... V> void error(const char *message, const V &...values) { write(LogLevel::error, message, {values...}); }
    template <typename... V> void fault(const char *message, const V &...values) { write(LogLevel::fault, message, {values...}); }

    void write(LogLevel level, const char *message, std::initializer_list<LogValue> values);

private:
    QString m_category;
};
