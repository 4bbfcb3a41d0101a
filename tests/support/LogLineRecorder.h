#pragma once

#include "common/LogStore.h"

#include <QRegularExpression>
#include <QStringList>

// Collects the log lines written while it exists, as "category level: text" with private values
// redacted, e.g. "state notice: startRecording ignored — state is done".
class LogLineRecorder
{
public:
    LogLineRecorder()
    {
        LogStore::instance().setSinkForTesting([this](LogLevel level, const QString &category, const QString &text) {
            static const char *const levels[] = {"debug", "info", "notice", "error", "fault"};
            m_lines << QStringLiteral("%1 %2: %3").arg(category, QLatin1String(levels[int(level)]), text);
        });
    }
    ~LogLineRecorder() { LogStore::instance().setSinkForTesting(nullptr); }
    LogLineRecorder(const LogLineRecorder &) = delete;
    LogLineRecorder &operator=(const LogLineRecorder &) = delete;

    const QStringList &lines() const { return m_lines; }
    QStringList linesOf(const QString &category) const
    {
        return m_lines.filter(QRegularExpression(QStringLiteral("^%1 ").arg(category)));
    }
    void clear() { m_lines.clear(); }

private:
    QStringList m_lines;
};
