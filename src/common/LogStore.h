#pragma once

#include "common/Logger.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>

struct LogEntry
{
    QDateTime time;
    LogLevel level = LogLevel::notice;
    QString category;
    QString text; // private values already redacted
};

// Where every log line goes: the in-process ring buffer (read by the diagnostics report), and
// the systemd journal or stderr. Thread-safe; any thread may write.
class LogStore
{
public:
    static LogStore &instance();

    void append(LogLevel level, const QString &category, const QString &redactedText, const QString &fullText);
    // Lines at or above minLevel written at or after since, oldest first.
    QList<LogEntry> entries(const QDateTime &since, LogLevel minLevel) const;

    static constexpr int capacity = 2000;

    // Lowest level that is written anywhere (default: info; LUMKO_LOG_DEBUG=1 adds debug).
    LogLevel minimumLevel() const { return m_minimumLevel; }
    // LUMKO_LOG_PRIVATE=1 shows private values in the process's own output, never in the buffer.
    bool showsPrivateValues() const { return m_showPrivate; }

    // Tests replace the system output (which gets the lines as the output would); null restores it.
    void setSinkForTesting(std::function<void(LogLevel, const QString &category, const QString &text)> sink);
    // As LUMKO_LOG_PRIVATE=1 does; only while no other thread logs.
    void setShowsPrivateValuesForTesting(bool shows);
    void clearForTesting();

private:
    LogStore();
    struct Impl;
    Impl *d;
    LogLevel m_minimumLevel = LogLevel::info;
    bool m_showPrivate = false;
};
