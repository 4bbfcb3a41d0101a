/*
 * Turns SIGTERM, SIGINT and SIGHUP into a callback on the main thread. The handler writes the
 * signal number as one byte to a socket pair, and a socket notifier on the read end drains it and
 * calls onSignal. Only one instance installs at a time, and its destructor restores the earlier
 * handlers.
 */
#include "platform/linux/TerminationSignals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
constexpr std::array handledSignals{SIGTERM, SIGINT, SIGHUP};
int pipeEnds[2] = {-1, -1}; // [0] read on the main thread, [1] written by the handler
struct sigaction previous[std::size(handledSignals)];

void relay(int signal)
{
    // write may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // Async-signal-safe; a full pipe already holds a pending quit.
    [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &byte, 1);
    errno = saved;
}
} // namespace

TerminationSignals::TerminationSignals(std::function<void(int)> onSignal, QObject *parent)
    : QObject(parent), m_onSignal(std::move(onSignal))
{
    // Non-blocking, so the handler never blocks on a full pair and drain's read loop ends once the
    // pair is empty.
    if (pipeEnds[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, pipeEnds) != 0)
        return;
    m_notifier = new QSocketNotifier(pipeEnds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::drain);
    for (size_t i = 0; i < handledSignals.size(); ++i) {
        struct sigaction action {};
        action.sa_handler = relay;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(handledSignals[i], &action, &previous[i]);
    }
    m_installed = true;
}

TerminationSignals::~TerminationSignals()
{
    if (!m_installed)
        return;
    for (size_t i = 0; i < handledSignals.size(); ++i)
        sigaction(handledSignals[i], &previous[i], nullptr);
    delete m_notifier;
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

void TerminationSignals::drain()
{
    unsigned char byte = 0;
    int last = 0;
    // Several signals since the last drain give one call, with the last number.
    while (::read(pipeEnds[0], &byte, 1) == 1)
        last = byte;
    if (last != 0 && m_onSignal)
        m_onSignal(last);
}
