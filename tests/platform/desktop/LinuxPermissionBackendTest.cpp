#include "platform/linux/LinuxPermissionBackend.h"
#include "support/FrozenSoundServer.h"
#include "support/PulseServerOverride.h"
#include "support/RestartableSoundServer.h"
#include "support/UnpluggedMicrophone.h"

#include <QElapsedTimer>
#include <QtEndian>
#include <QLocalServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <thread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::chrono_literals;
using Mic = PermissionBackend::MicrophoneAuthorization;
constexpr auto onDemand = PermissionBackend::MicrophoneCheck::onDemand;

namespace {
// A socket file nobody listens on any more: connecting is refused.
bool makeDeadSocket(const QString &path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = path.toLocal8Bit();
    if (fd < 0 || size_t(bytes.size()) >= sizeof(address.sun_path))
        return false;
    memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    const bool bound = bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0;
    close(fd);
    return bound;
}

// A unix socket listening at `path`; -1 when it could not be made.
int listeningSocket(const QString &path)
{
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = path.toLocal8Bit();
    if (fd < 0 || size_t(bytes.size()) >= sizeof(address.sun_path))
        return -1;
    memcpy(address.sun_path, bytes.constData(), size_t(bytes.size()));
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0 || listen(fd, 1) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

bool readFully(int fd, char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = read(fd, data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= size_t(n);
    }
    return true;
}

// A sound server that answers the first client's authentication with "Access denied", in the
// server's native protocol: a packet is a descriptor of five big-endian words (the first is the
// payload's length) and a payload of tagged values; the client's first packet is its AUTH
// command, whose second value is the tag that the answer must carry.
void refuseFirstClient(int listening)
{
    const int client = accept(listening, nullptr, nullptr);
    if (client < 0)
        return;
    std::array<char, 20> descriptor{};
    QByteArray payload;
    if (readFully(client, descriptor.data(), descriptor.size())) {
        payload.resize(qFromBigEndian<quint32>(descriptor.data()));
        if (payload.size() >= 10 && readFully(client, payload.data(), size_t(payload.size()))) {
            const quint32 tag = qFromBigEndian<quint32>(payload.constData() + 6); // 'L' command 'L' tag
            QByteArray answer(20, '\0');
            const auto word = [&answer](char type, quint32 value) {
                answer.append(type);
                char bytes[4];
                qToBigEndian(value, bytes);
                answer.append(bytes, 4);
            };
            word('L', 0); // the error command
            word('L', tag);
            word('L', 1); // access denied
            qToBigEndian(quint32(answer.size() - 20), answer.data());
            qToBigEndian(quint32(0xffffffff), answer.data() + 4); // a packet, not a memory block
            (void)!write(client, answer.constData(), size_t(answer.size()));
            // Keep the connection until the client hung up: the answer is read, not a lost server.
            char rest[256];
            while (read(client, rest, sizeof rest) > 0) {
            }
        }
    }
    close(client);
}
} // namespace

TEST(LinuxPermissionBackendTest, ScreenCaptureOfTheRootWindowWorksOnTheDisplay)
{
    LinuxPermissionBackend backend;
    EXPECT_TRUE(backend.screenCapturePreflight());
    backend.requestScreenCapture(); // nothing to ask on X11; the answer stays the same
    EXPECT_TRUE(backend.screenCapturePreflight());
    // The desktop's tray host is a named window of another process.
    EXPECT_TRUE(backend.canSeeOtherWindows());
}

TEST(LinuxPermissionBackendTest, ScreenCaptureRefusedWithoutADisplay)
{
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", ":65000"); // no such server
    LinuxPermissionBackend backend;
    EXPECT_FALSE(backend.screenCapturePreflight());
    EXPECT_FALSE(backend.canSeeOtherWindows());
    qputenv("DISPLAY", display);
}

TEST(LinuxPermissionBackendTest, MicrophoneAuthorizedWhenTheSoundServerAcceptsAConnection)
{
    LinuxPermissionBackend backend;
    EXPECT_EQ(backend.microphoneAuthorization(onDemand), Mic::authorized);
}

TEST(LinuxPermissionBackendTest, MicrophoneUnavailableWhileTheSoundServerHasNoInput)
{
    // The desktop's one input is the remapped monitor of its speaker; without it only a monitor is left.
    LinuxPermissionBackend backend;
    {
        UnpluggedMicrophone unplugged;
        ASSERT_TRUE(unplugged.isUnplugged()) << "run under scripts/headless-desktop";
        EXPECT_EQ(backend.microphoneAuthorization(onDemand), Mic::unavailable) << "nothing refused: there is no input";
    }
    EXPECT_EQ(backend.microphoneAuthorization(onDemand), Mic::authorized);
}

TEST(LinuxPermissionBackendTest, MicrophoneUnavailableWithoutASoundServer)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString dead = dir.filePath(QStringLiteral("native"));
    ASSERT_TRUE(makeDeadSocket(dead));
    PulseServerOverride server(dead);
    LinuxPermissionBackend backend;
    EXPECT_EQ(backend.microphoneAuthorization(onDemand), Mic::unavailable) << "nothing refused: nobody answered";

    PulseServerOverride missing(dir.filePath(QStringLiteral("missing")));
    EXPECT_EQ(backend.microphoneAuthorization(onDemand), Mic::unavailable);
}

TEST(LinuxPermissionBackendTest, MicrophoneDeniedWhenTheSoundServerTurnsTheProcessAway)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("guarded"));
    const int listening = listeningSocket(path);
    ASSERT_GE(listening, 0);
    std::thread server(refuseFirstClient, listening);
    PulseServerOverride guarded(path);
    LinuxPermissionBackend backend(5s);
    const Mic answer = backend.microphoneAuthorization(onDemand);
    server.join();
    close(listening);
    EXPECT_EQ(answer, Mic::denied);
}

// A server that takes the connection and never speaks (stopped, hung): the check says so within
// its timeout, never as a refusal nor as no server, whatever it answered before.
TEST(LinuxPermissionBackendTest, ASoundServerThatDoesNotAnswerInTimeIsSaidToNotAnswer)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QLocalServer silent; // accepts connections, never speaks
    ASSERT_TRUE(silent.listen(dir.filePath(QStringLiteral("silent"))));

    LinuxPermissionBackend backend(200ms);
    ASSERT_EQ(backend.microphoneAuthorization(onDemand), Mic::authorized); // the real server answers
    PulseServerOverride server(silent.fullServerName());
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_EQ(backend.microphoneAuthorization(onDemand), Mic::notAnswering);
    EXPECT_LT(elapsed.elapsed(), 5000) << "the check must not hang on a server that does not answer";
}

// The server stalls for longer than the check keeps its question open (halted with SIGSTOP, with
// no check meanwhile), then goes on: the first check once it answers again says so.
TEST(LinuxPermissionBackendTest, AfterAStallPastTheGiveUpTheFirstCheckOnceTheServerAnswersSaysSo)
{
    RestartableSoundServer server;
    ASSERT_TRUE(server.start());
    // Waits long enough for any answer of a server that answers, even on a loaded machine.
    constexpr auto giveUp = 3s;
    LinuxPermissionBackend backend(2s, giveUp);
    ASSERT_EQ(backend.microphoneAuthorization(onDemand), Mic::authorized);
    {
        FrozenSoundServer frozen(server.processId());
        ASSERT_TRUE(frozen.isFrozen());
        EXPECT_EQ(backend.microphoneAuthorization(onDemand), Mic::notAnswering); // its question stays open
        QTest::qWait(int(std::chrono::milliseconds(giveUp).count())); // the stall outlasts the question
    }
    // The server answers again (as `pactl info` would tell).
    ASSERT_TRUE(QTest::qWaitFor([] { return LinuxPermissionBackend(5s).microphoneAuthorization(onDemand) == Mic::authorized; }, 20000));
    EXPECT_EQ(backend.microphoneAuthorization(onDemand), Mic::authorized);
}

TEST(LinuxPermissionBackendTest, AccessibilityFollowsTheHotKeyGrab)
{
    LinuxPermissionBackend backend;
    EXPECT_FALSE(backend.accessibilityTrusted()) << "not trusted until the shortcut reports";
    backend.setHotKeyGrabbed(true);
    EXPECT_TRUE(backend.accessibilityTrusted());
    backend.setHotKeyGrabbed(false);
    EXPECT_FALSE(backend.accessibilityTrusted());
}
