/*
 * Installs a LogStore test sink for the lifetime of one LogCapture object and appends every line
 * it receives, in arrival order. summary() flattens those lines into strings for compact
 * comparisons. The destructor sets the sink back to nullptr. Copying is deleted because the sink
 * holds a pointer to this very object.
 */
#pragma once

#include "common/LogStore.h"

#include <QList>
#include <QString>

// Collects the log lines written while it lives (redacted text, as they leave the process).
class LogCapture
{
public:
    struct Line
    {
        LogLevel level;
        QString category;
        QString text;
    };

    LogCapture()
    {
        // The lambda captures this, so the object must outlive every log write that reaches the
        // sink while it is installed.
        LogStore::instance().setSinkForTesting(
            [this](LogLevel level, const QString &category, const QString &text) { m_lines.append({level, category, text}); });
    }
    ~LogCapture() { LogStore::instance().setSinkForTesting(nullptr); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const QList<Line> &lines() const { return m_lines; }
    // "category|level|text" per line, for compact expectations.
    QStringList summary() const
    {
        QStringList out;
        for (const Line &line : m_lines)
            out << line.category + QLatin1Char('|') + levelName(line.level) + QLatin1Char('|') + line.text;
        return out;
    }
    void clear() { m_lines.clear(); }

    static QString levelName(LogLevel level)
    {
        switch (level) {
        case LogLevel::debug: return QStringLiteral("debug");
        case LogLevel::info: return QStringLiteral("info");
        // The notice level is named "default", so summary strings show "default" for it, not
        // "notice".
        case LogLevel::notice: return QStringLiteral("default");
        case LogLevel::error: return QStringLiteral("error");
        case LogLevel::fault: return QStringLiteral("fault");
        }
        // Reached only for a value outside the listed enumerators, which yields an empty name.
        return {};
    }

private:
    QList<Line> m_lines;
};
