#include "platform/linux/LinuxPermissionBackend.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::chrono_literals;
using Mic = PermissionBackend::MicrophoneAuthorization;

namespace {
// Points the sound-server lookup of this process somewhere else for one test.
class PulseServerOverride
{
public:
    explicit PulseServerOverride(const QString &server) : m_had(qEnvironmentVariableIsSet("PULSE_SERVER")),
                                                          m_old(qgetenv("PULSE_SERVER"))
    {
        qputenv("PULSE_SERVER", ("unix:" + server).toLocal8Bit());
    }
    ~PulseServerOverride()
    {
        if (m_had)
            qputenv("PULSE_SERVER", m_old);
        else
            qunsetenv("PULSE_SERVER");
    }

private:
    bool m_had;
    QByteArray m_old;
};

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
    EXPECT_EQ(backend.microphoneAuthorization(), Mic::authorized);
}

TEST(LinuxPermissionBackendTest, MicrophoneDeniedWhileTheSoundServerHasNoInput)
{
    // The desktop's one input is the remapped monitor of its speaker; without it only a monitor is left.
    const auto pactl = [](const QStringList &arguments) {
        QProcess process;
        process.start(QStringLiteral("pactl"), arguments);
        return process.waitForFinished(10000) && process.exitCode() == 0
                   ? std::optional<QString>(QString::fromUtf8(process.readAllStandardOutput()))
                   : std::nullopt;
    };
    QString module;
    for (const QString &line : pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")}).value_or(QString()).split(u'\n')) {
        if (line.contains(QStringLiteral("module-remap-source")) && line.contains(QStringLiteral("source_name=lumko_mic")))
            module = line.section(u'\t', 0, 0);
    }
    ASSERT_FALSE(module.isEmpty()) << "run under scripts/headless-desktop";
    ASSERT_TRUE(pactl({QStringLiteral("unload-module"), module}));
    LinuxPermissionBackend backend;
    const Mic withoutInput = backend.microphoneAuthorization();
    // The desktop gets its microphone back whatever the answer was.
    pactl({QStringLiteral("load-module"), QStringLiteral("module-remap-source"), QStringLiteral("master=lumko_sink.monitor"),
           QStringLiteral("source_name=lumko_mic"), QStringLiteral("rate=48000"), QStringLiteral("channels=2"),
           QStringLiteral("source_properties=device.description=LumkoMicrophone")});
    pactl({QStringLiteral("set-default-source"), QStringLiteral("lumko_mic")});
    EXPECT_EQ(withoutInput, Mic::denied);
    EXPECT_EQ(backend.microphoneAuthorization(), Mic::authorized);
}

TEST(LinuxPermissionBackendTest, MicrophoneDeniedWhenTheSoundServerRefuses)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString dead = dir.filePath(QStringLiteral("native"));
    ASSERT_TRUE(makeDeadSocket(dead));
    PulseServerOverride server(dead);
    LinuxPermissionBackend backend;
    EXPECT_EQ(backend.microphoneAuthorization(), Mic::denied);

    PulseServerOverride missing(dir.filePath(QStringLiteral("missing")));
    EXPECT_EQ(backend.microphoneAuthorization(), Mic::denied);
}

TEST(LinuxPermissionBackendTest, ASlowSoundServerKeepsTheLastAnswerWithinTheTimeout)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QLocalServer silent; // accepts connections, never speaks
    ASSERT_TRUE(silent.listen(dir.filePath(QStringLiteral("silent"))));

    LinuxPermissionBackend backend(200ms);
    {
        PulseServerOverride server(silent.fullServerName());
        EXPECT_EQ(backend.microphoneAuthorization(), Mic::notDetermined) << "no answer yet is no denial";
    }
    ASSERT_EQ(backend.microphoneAuthorization(), Mic::authorized); // the real server answers
    {
        PulseServerOverride server(silent.fullServerName());
        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_EQ(backend.microphoneAuthorization(), Mic::authorized) << "a slow answer keeps the last status";
        EXPECT_LT(elapsed.elapsed(), 5000) << "the check must not hang on a server that does not answer";
    }
    PulseServerOverride missing(dir.filePath(QStringLiteral("missing")));
    EXPECT_EQ(backend.microphoneAuthorization(), Mic::denied) << "a refusal still denies";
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
