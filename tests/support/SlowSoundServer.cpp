/*
 * Proxies PulseAudio clients to a real server socket on a background thread, holding each chunk
 * from the server back by the delay. Client-to-server bytes pass through at once. The constructor
 * binds the proxy's own socket, writes a client config without shared memory and points this
 * process's clients at both before starting the thread. The destructor wakes the thread through a
 * pipe, joins it and closes the descriptors. Each Link pairs one client with its own server
 * connection, and all links live only on the thread.
 */
#include "support/SlowSoundServer.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <deque>
#include <list>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
using Clock = std::chrono::steady_clock;

sockaddr_un addressOf(const QString &path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = path.toLocal8Bit();
    // address{} is zeroed and one byte is kept back, so sun_path stays terminated; longer paths
    // are cut off.
    std::strncpy(address.sun_path, bytes.constData(), sizeof(address.sun_path) - 1);
    return address;
}

void nonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Writes what it can of `bytes` and drops that much; false when the peer is gone.
bool writeSome(int fd, QByteArray &bytes)
{
    // MSG_NOSIGNAL turns a vanished peer into an error rather than a SIGPIPE that would end the
    // test program.
    const ssize_t written = ::send(fd, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
    if (written < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    // A partial send leaves the rest at the front for the next round.
    bytes.remove(0, qsizetype(written));
    return true;
}

// One client's connection and the proxy's own connection to the server for it.
struct Link
{
    int client = -1;
    int server = -1;
    QByteArray toServer;
    // Appended in arrival order, so the front is always the earliest due.
    std::deque<std::pair<Clock::time_point, QByteArray>> toClient; // each held until its time
    // The link lives on until everything the server sent earlier has reached the client.
    bool serverEnded = false;

    // Links sit in a std::list built in place and are never copied, so each descriptor is closed
    // once.
    ~Link()
    {
        ::close(client);
        ::close(server);
    }
    bool due(Clock::time_point now) const { return !toClient.empty() && toClient.front().first <= now; }
};
} // namespace

SlowSoundServer::SlowSoundServer(const QString &server, std::chrono::milliseconds delay) : m_server(server), m_delay(delay)
{
    // On any failure the constructor returns without the overrides or the thread.
    if (!m_dir.isValid() || ::pipe(m_wake) != 0)
        return;
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(socketPath());
    if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0
        || ::listen(listener, 16) != 0) {
        if (listener >= 0)
            ::close(listener);
        return;
    }
    QFile config(m_dir.filePath(QStringLiteral("client.conf")));
    // With shared memory and memfd off, audio travels over the socket and so through the proxy.
    if (!config.open(QIODevice::WriteOnly) || config.write("enable-shm = no\nenable-memfd = no\n") < 0) {
        ::close(listener);
        return;
    }
    config.close();
    nonBlocking(listener);
    m_listener = listener;
    // The environment overrides are installed only once the socket and config are ready.
    m_clientConfig = std::make_unique<EnvironmentOverride>("PULSE_CLIENTCONFIG", config.fileName().toLocal8Bit());
    m_override = std::make_unique<PulseServerOverride>(socketPath());
    // The thread starts last, after m_listener is set.
    m_thread = std::thread([this] { run(); });
}

SlowSoundServer::~SlowSoundServer()
{
    if (m_thread.joinable()) {
        const char stop = 0;
        (void)!::write(m_wake[1], &stop, 1);
        m_thread.join();
    }
    for (const int fd : {m_listener, m_wake[0], m_wake[1]}) {
        if (fd >= 0)
            ::close(fd);
    }
}

void SlowSoundServer::run()
{
    std::list<Link> links;
    for (;;) {
        const auto now = Clock::now();
        // Entry 0 is the wake pipe and entry 1 the listener. After them come two entries per link
        // in list order, which the loop below walks from index 2.
        std::vector<pollfd> watched{{m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
        int timeout = -1;
        for (const Link &link : links) {
            // POLLOUT only when a chunk is due, so a writable socket does not spin the loop.
            watched.push_back({link.client, short(POLLIN | (link.due(now) ? POLLOUT : 0)), 0});
            // An ended server connection is left out: its hang-up would wake the loop at once.
            watched.push_back({link.serverEnded ? -1 : link.server, short(POLLIN | (link.toServer.isEmpty() ? 0 : POLLOUT)), 0});
            if (!link.toClient.empty() && !link.due(now)) {
                // Rounds up, so a chunk due in 2.3 ms gives a 3 ms wait and the loop never wakes
                // early. With nothing pending the timeout stays -1, waiting indefinitely.
                const auto wait = std::chrono::ceil<std::chrono::milliseconds>(link.toClient.front().first - now).count();
                timeout = timeout < 0 ? int(wait) : std::min(timeout, int(wait));
            }
        }
        // EINTR falls through to the processing below, and any other poll error ends the thread.
        if (::poll(watched.data(), nfds_t(watched.size()), timeout) < 0 && errno != EINTR)
            return;
        if (watched[0].revents)
            return;
        if (watched[1].revents & POLLIN) {
            // The listener is non-blocking, so this accepts until the queue is empty.
            for (int client; (client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)) >= 0;) {
                Link &link = links.emplace_back();
                link.client = client;
                link.server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                const sockaddr_un address = addressOf(m_server);
                // Connects while the socket is still blocking, then switches it to non-blocking.
                if (link.server < 0 || ::connect(link.server, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0)
                    links.pop_back(); // no server: the client sees its connection end, as with none
                else
                    nonBlocking(link.server);
            }
        }
        // One timestamp for every chunk read this round.
        const auto arrived = Clock::now();
        size_t index = 2;
        for (auto link = links.begin(); link != links.end(); index += 2) {
            // Links accepted this round have no poll entries, so they get empty ones with no
            // events; their pending writes are still tried.
            const pollfd &client = watched.size() > index ? watched[index] : pollfd{-1, 0, 0};
            const pollfd &server = watched.size() > index + 1 ? watched[index + 1] : pollfd{-1, 0, 0};
            bool alive = true;
            char buffer[65536];
            // A hang-up or error is read too, so the 0 or error return shows up here.
            if (client.revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t got = ::recv(link->client, buffer, sizeof(buffer), 0);
                if (got > 0)
                    link->toServer.append(buffer, qsizetype(got));
                else if (got == 0 || (errno != EAGAIN && errno != EINTR))
                    alive = false; // the client left: so does its server connection
            }
            if (alive && (server.revents & (POLLIN | POLLHUP | POLLERR))) {
                const ssize_t got = ::recv(link->server, buffer, sizeof(buffer), 0);
                if (got > 0)
                    link->toClient.emplace_back(arrived + m_delay, QByteArray(buffer, qsizetype(got)));
                else if (got == 0 || (errno != EAGAIN && errno != EINTR))
                    link->serverEnded = true; // passed on once what it sent before is
            }
            // Client bytes go to the server without delay.
            if (alive && !link->toServer.isEmpty())
                alive = writeSome(link->server, link->toServer);
            while (alive && link->due(Clock::now())) {
                alive = writeSome(link->client, link->toClient.front().second);
                // A partly sent chunk stops the loop, so later chunks never overtake it.
                if (!alive || !link->toClient.front().second.isEmpty())
                    break;
                link->toClient.pop_front();
            }
            if (alive && link->serverEnded && link->toClient.empty())
                alive = false;
            // erase destroys the Link, which closes both of its descriptors.
            link = alive ? std::next(link) : links.erase(link);
        }
    }
}
