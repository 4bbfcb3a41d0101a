/*
 * Every log line passes through append. There it is stored, redacted, in a fixed ring of capacity
 * entries guarded by a mutex. It is then written to exactly one output: the test sink when one is
 * set, otherwise the systemd journal when built with it and its socket is writable, otherwise
 * stderr. entries() reads the ring back oldest first. The minimum level and the private-value flag
 * are read from the environment once, when the singleton is built.
 */
#include "common/LogStore.h"

#include "common/Log.h"

#include <QMutex>
#include <QMutexLocker>

#include <cstdio>
#include <vector>

#ifdef LUMKO_WITH_SYSTEMD
#include <systemd/sd-journal.h>
#include <unistd.h>
#endif

namespace {
// Used for the stderr line, where notice is printed under the platform's name "default".
const char *levelName(LogLevel level)
{
    switch (level) {
    case LogLevel::debug: return "debug";
    case LogLevel::info: return "info";
    case LogLevel::notice: return "default";
    case LogLevel::error: return "error";
    case LogLevel::fault: return "fault";
    }
    return "default";
}

#ifdef LUMKO_WITH_SYSTEMD
// Standard syslog priorities: debug 7, info 6, notice 5, error 3, fault 2.
int journalPriority(LogLevel level)
{
    switch (level) {
    case LogLevel::debug: return 7;
    case LogLevel::info: return 6;
    case LogLevel::notice: return 5;
    case LogLevel::error: return 3;
    case LogLevel::fault: return 2;
    }
    return 5;
}

bool journalAvailable()
{
    // Only when the journal's socket exists: a headless test box has none, and stderr serves there.
    static const bool available = access("/run/systemd/journal/socket", W_OK) == 0;
    return available;
}
#endif
} // namespace

struct LogStore::Impl
{
    mutable QMutex mutex;
    std::vector<LogEntry> ring; // fixed capacity, next is the slot to overwrite
    size_t next = 0;
    // Becomes true the first time next wraps to 0 and stays true until clearForTesting.
    bool full = false;
    std::function<void(LogLevel, const QString &, const QString &)> sink;
};

LogStore &LogStore::instance()
{
    static LogStore store;
    return store;
}

LogStore::LogStore() : d(new Impl)
{
    d->ring.resize(capacity);
    if (qEnvironmentVariableIntValue("LUMKO_LOG_DEBUG") == 1)
        m_minimumLevel = LogLevel::debug;
    m_showPrivate = qEnvironmentVariableIntValue("LUMKO_LOG_PRIVATE") == 1;
}

void LogStore::append(LogLevel level, const QString &category, const QString &redactedText, const QString &fullText)
{
    // Chosen before the lock is taken: m_showPrivate is not guarded by the mutex, which is why its
    // test setter may only run while no other thread logs.
    const QString &shown = m_showPrivate ? fullText : redactedText;
    std::function<void(LogLevel, const QString &, const QString &)> sink;
    {
        QMutexLocker lock(&d->mutex);
        // The ring keeps the redacted text whatever m_showPrivate says.
        d->ring[d->next] = LogEntry{QDateTime::currentDateTimeUtc(), level, category, redactedText};
        d->next = (d->next + 1) % d->ring.size();
        // With capacity 2000, the 2000th append moves next to 0 and sets full.
        d->full = d->full || d->next == 0;
        // The sink is copied under the lock and called after the lock is released, so a sink that
        // logs again does not block on this mutex.
        sink = d->sink;
    }
    if (sink) {
        sink(level, category, shown);
        return;
    }
#ifdef LUMKO_WITH_SYSTEMD
    if (journalAvailable()) {
        const QByteArray message = shown.toUtf8();
        // Subsystem and category go into their own journal fields, so MESSAGE carries only the
        // shown text.
        sd_journal_send("MESSAGE=%s", message.constData(), "PRIORITY=%d", journalPriority(level),
                        "SYSLOG_IDENTIFIER=lumko", "LUMKO_SUBSYSTEM=%s", Log::subsystem().toUtf8().constData(),
                        "LUMKO_CATEGORY=%s", category.toUtf8().constData(), nullptr);
        return;
    }
#endif
    // For example: "lumko[state] default: start refused — state idle".
    const QByteArray line = QStringLiteral("lumko[%1] %2: %3\n")
                                .arg(category, QLatin1String(levelName(level)), shown)
                                .toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
}

QList<LogEntry> LogStore::entries(const QDateTime &since, LogLevel minLevel) const
{
    QMutexLocker lock(&d->mutex);
    QList<LogEntry> out;
    // Before the ring wraps, entries sit at 0..next-1. After it wraps, the oldest sits at next.
    // With capacity 2000 and 2005 appends, next is 5, and slots 5..1999 are read, then 0..4.
    const size_t count = d->full ? d->ring.size() : d->next;
    const size_t first = d->full ? d->next : 0;
    for (size_t i = 0; i < count; ++i) {
        const LogEntry &e = d->ring[(first + i) % d->ring.size()];
        // Relies on the enum's order, debug through fault, for the level comparison.
        if (e.level >= minLevel && e.time >= since)
            out.append(e);
    }
    return out;
}

void LogStore::setSinkForTesting(std::function<void(LogLevel, const QString &, const QString &)> sink)
{
    QMutexLocker lock(&d->mutex);
    d->sink = std::move(sink);
}

void LogStore::setShowsPrivateValuesForTesting(bool shows)
{
    m_showPrivate = shows;
}

void LogStore::clearForTesting()
{
    QMutexLocker lock(&d->mutex);
    d->ring.assign(capacity, LogEntry{});
    d->next = 0;
    d->full = false;
}
