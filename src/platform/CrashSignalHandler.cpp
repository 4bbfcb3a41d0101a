/*
 * Installs a fatal-signal handler that writes a crash record prepared ahead of time, and reads
 * such records back later. setPreparedRecord publishes the record through the atomic `current`;
 * the handler loads it, writes the record's line plus signal, time and frame addresses to a
 * temporary file, and renames that file into place. install must run before any handler fires, and
 * it saves the earlier actions so that the handler can pass the signal on to them. parseRecord,
 * signalName and signalDescription turn a saved file back into values.
 */
#include "platform/CrashSignalHandler.h"

#include <QFile>

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <mutex>
#include <unistd.h>

namespace {

// The signals both install and signalName cover; previousActions is indexed by these numbers.
constexpr std::array fatalSignals{SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
// Bounds the on-stack frame array in the handler, so at most 64 addresses are written.
constexpr int maxFrames = 64;

struct PreparedRecord
{
    QByteArray path;      // NUL-terminated by QByteArray
    QByteArray temporary; // written first, then renamed, so a half-written record is never read
    QByteArray line;
};

// Stays null until a record is set, and again after an empty line is set, in which case the
// handler writes no file.
std::atomic<PreparedRecord *> current{nullptr};
// Replaced records stay alive a while: a handler on another thread may still be reading one.
std::mutex retiredMutex;
// A ring of the last eight replaced records; retiredNext is the slot whose record is deleted next.
std::array<PreparedRecord *, 8> retired{};
size_t retiredNext = 0;

// Indexed by signal number; filled by install and read by the handler to chain to the earlier
// action.
struct sigaction previousActions[NSIG];
// Never cleared, so only the first handler entry in the process writes a file.
std::atomic_flag handling = ATOMIC_FLAG_INIT;

// Retries on EINTR and resumes after a partial write; it gives up silently on any other error or
// on a zero-byte write.
void writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= size_t(n);
    }
}

// Formats without the C library's formatting functions, which may allocate or lock.
size_t formatUnsigned(char *out, unsigned long long value, unsigned base)
{
    // A do-while loop, so 0 still yields "0". It builds the digits least-significant first, then
    // reverses them: 255 in base 16 becomes 'f','f'. 32 slots are enough for the 20 decimal digits
    // of a 64-bit value.
    char digits[32];
    size_t n = 0;
    do {
        const unsigned d = unsigned(value % base);
        digits[n++] = char(d < 10 ? '0' + d : 'a' + d - 10);
        value /= base;
    } while (value != 0);
    for (size_t i = 0; i < n; ++i)
        out[i] = digits[n - 1 - i];
    return n;
}

void writeNumberLine(int fd, const char *key, unsigned long long value)
{
    // Sized for a short key plus up to 20 decimal digits and the newline.
    char buffer[64];
    size_t n = 0;
    for (const char *k = key; *k; ++k)
        buffer[n++] = *k;
    n += formatUnsigned(buffer + n, value, 10);
    buffer[n++] = '\n';
    writeAll(fd, buffer, n);
}

void handleFatalSignal(int signal, siginfo_t *, void *)
{
    // A second fault while writing, or a fault on another thread meanwhile: just die.
    if (!handling.test_and_set()) {
        // The acquire pairs with the acq_rel exchange in setPreparedRecord, so the record's byte
        // arrays are fully visible here.
        const PreparedRecord *record = current.load(std::memory_order_acquire);
        if (record) {
            // O_TRUNC overwrites any leftover .partial file from an earlier run.
            const int fd = ::open(record->temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            if (fd >= 0) {
                writeAll(fd, record->line.constData(), size_t(record->line.size()));
                writeAll(fd, "\n", 1);
                writeNumberLine(fd, "signal=", unsigned(signal));
                timespec now{};
                clock_gettime(CLOCK_REALTIME, &now);
                writeNumberLine(fd, "time=", static_cast<unsigned long long>(now.tv_sec));
                void *frames[maxFrames];
                const int count = backtrace(frames, maxFrames);
                writeAll(fd, "frames=", 7);
                for (int i = 0; i < count; ++i) {
                    // Holds a comma plus at most 16 hex digits.
                    char buffer[24];
                    size_t n = 0;
                    if (i > 0)
                        buffer[n++] = ',';
                    n += formatUnsigned(buffer + n, reinterpret_cast<uintptr_t>(frames[i]), 16);
                    writeAll(fd, buffer, n);
                }
                writeAll(fd, "\n", 1);
                ::close(fd);
                ::rename(record->temporary.constData(), record->path.constData());
            }
        }
    }
    // Hand the signal to whoever had it before (normally the default action: terminate). An
    // ignored fatal signal would fault again at once, forever: take the default action instead.
    struct sigaction next = previousActions[signal];
    // Only for a plain handler is sa_handler meaningful; for an SA_SIGINFO action the field shares
    // storage with sa_sigaction.
    if (!(next.sa_flags & SA_SIGINFO) && next.sa_handler == SIG_IGN)
        next.sa_handler = SIG_DFL;
    sigaction(signal, &next, nullptr);
    // Since SA_NODEFER is not set, the signal stays blocked here and is delivered with the
    // restored action once the handler returns.
    raise(signal);
}

// A dl_iterate_phdr callback; returning 0 keeps the iteration going. The first entry, when it has
// an empty name, is taken to be the program and is named by resolving /proc/self/exe. Later
// unnamed entries are skipped.
int collectModule(dl_phdr_info *info, size_t, void *data)
{
    auto *modules = static_cast<QList<CrashDebugImage> *>(data);
    QString file = QString::fromLocal8Bit(info->dlpi_name);
    if (modules->isEmpty() && file.isEmpty())
        file = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    if (!file.isEmpty())
        modules->append({file, quint64(info->dlpi_addr)});
    return 0;
}

} // namespace

namespace CrashSignalHandler {

bool install()
{
    // The function-local static runs the lambda once, so every later call returns the first
    // result, failure included.
    static const bool installed = [] {
        // A stack of its own, so that a stack overflow can still be reported.
        static std::array<char, 64 * 1024> alternateStack;
        stack_t stack{};
        stack.ss_sp = alternateStack.data();
        stack.ss_size = alternateStack.size();
        if (sigaltstack(&stack, nullptr) != 0)
            return false;
        // backtrace() loads its unwinder on first use; do that now, not inside a handler.
        void *warmUp[1];
        // Calling backtrace here loads its unwinder now, so the handler does not have to.
        backtrace(warmUp, 1);
        struct sigaction action{};
        action.sa_sigaction = handleFatalSignal;
        // SA_ONSTACK makes the handler use the stack set up by sigaltstack.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        for (int signal : fatalSignals) {
            if (sigaction(signal, &action, &previousActions[signal]) != 0)
                return false;
        }
        return true;
    }();
    return installed;
}

void setPreparedRecord(const QString &pendingDirectory, const QString &id, const QByteArray &recordLine)
{
    PreparedRecord *record = nullptr;
    // For example, directory "/p" and id "abc" give "/p/abc.crash" and "/p/abc.crash.partial".
    if (!recordLine.isEmpty()) {
        record = new PreparedRecord;
        record->path = QFile::encodeName(pendingDirectory + QLatin1Char('/') + id + QStringLiteral(".crash"));
        record->temporary = record->path + ".partial";
        record->line = recordLine;
    }
    // The old record is not deleted at once, because a handler may be reading it. It goes into the
    // ring, which deletes the record retired eight replacements earlier (delete on the initial
    // nulls does nothing).
    PreparedRecord *old = current.exchange(record, std::memory_order_acq_rel);
    std::lock_guard lock(retiredMutex);
    delete retired[retiredNext];
    retired[retiredNext] = old;
    retiredNext = (retiredNext + 1) % retired.size();
}

QList<CrashDebugImage> loadedModules()
{
    QList<CrashDebugImage> modules;
    dl_iterate_phdr(collectModule, &modules);
    return modules;
}

std::optional<Record> parseRecord(const QByteArray &contents)
{
    const QList<QByteArray> lines = contents.split('\n');
    // With fewer than four pieces, the JSON line and the three keyed lines cannot all be present.
    if (lines.size() < 4)
        return std::nullopt;
    Record record;
    record.json = lines[0];
    bool haveSignal = false;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines[i];
        if (line.startsWith("signal=")) {
            // Only a parsable signal line makes the record valid; the time and frames lines may be
            // missing or malformed without rejecting it.
            record.signal = line.mid(7).toInt(&haveSignal);
        } else if (line.startsWith("time=")) {
            record.time = line.mid(5).toLongLong();
        } else if (line.startsWith("frames=")) {
            for (const QByteArray &frame : line.mid(7).split(',')) {
                bool ok = false;
                const quint64 address = frame.toULongLong(&ok, 16);
                // Malformed addresses are dropped, and the rest are kept in file order.
                if (ok)
                    record.frames.append(address);
            }
        }
    }
    if (!haveSignal)
        return std::nullopt;
    return record;
}

QString signalName(int signal)
{
    switch (signal) {
    case SIGSEGV: return QStringLiteral("SIGSEGV");
    case SIGBUS: return QStringLiteral("SIGBUS");
    case SIGILL: return QStringLiteral("SIGILL");
    case SIGFPE: return QStringLiteral("SIGFPE");
    case SIGABRT: return QStringLiteral("SIGABRT");
    case SIGTRAP: return QStringLiteral("SIGTRAP");
    }
    // Any other number, for example 10, gives "signal 10".
    return QStringLiteral("signal %1").arg(signal);
}

QString signalDescription(int signal)
{
    // This is the system's text for the signal, decoded from the locale's encoding.
    return QString::fromLocal8Bit(strsignal(signal));
}

} // namespace CrashSignalHandler
