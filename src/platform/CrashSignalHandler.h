#pragma once

#include "platform/CrashReportEvent.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The process's fatal-signal handler. On SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT or SIGTRAP it
// runs on an alternate stack (so a stack overflow is caught too) and does only async-signal-safe
// work: it writes the record prepared beforehand, the signal number, the time and the raw stack
// addresses to a new file in the pending folder, then lets the signal take its course.
//
// Record file: the prepared bytes (one line of JSON), then lines "signal=<n>", "time=<unix s>",
// "frames=<hex>,<hex>,...".
namespace CrashSignalHandler {

// Installs the handlers once per process; later calls only succeed. False when the system refused.
bool install();

// The record the handler writes, and where: "<pendingDirectory>/<id>.crash". Replaces the previous
// one (an empty line disarms the handler); safe while a handler runs on another thread.
void setPreparedRecord(const QString &pendingDirectory, const QString &id, const QByteArray &recordLine);

// The shared objects mapped into this process (main program first), read outside any handler.
QList<CrashDebugImage> loadedModules();

struct Record
{
    QByteArray json;
    int signal = 0;
    qint64 time = 0;
    QList<quint64> frames;
};
// Parses a record file's contents; none when it is not a complete record.
std::optional<Record> parseRecord(const QByteArray &contents);

// Name of a signal as sent in reports ("SIGSEGV") and its description ("Segmentation fault").
QString signalName(int signal);
QString signalDescription(int signal);

} // namespace CrashSignalHandler
