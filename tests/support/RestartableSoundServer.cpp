/*
 * Runs a private pulseaudio process from a temporary folder and queries it with pactl. Its runtime
 * folder, state folder and native socket all live inside that folder. The constructor only
 * prepares the QProcess. start launches the server and waits until its microphone is listed; stop
 * or kill ends it, and the object can then be started again. The destructor stops whatever still
 * runs.
 */
#include "support/RestartableSoundServer.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QTest>

// m_dir is declared before m_override, so the temporary folder already exists when socketPath() is
// read here.
RestartableSoundServer::RestartableSoundServer() : m_override(socketPath())
{
    QDir(m_dir.path()).mkpath(QStringLiteral("runtime"));
    QDir(m_dir.path()).mkpath(QStringLiteral("state"));
    // Its own runtime and state folders and no D-Bus: nothing it does reaches the desktop's server.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PULSE_RUNTIME_PATH"), m_dir.filePath(QStringLiteral("runtime")));
    env.insert(QStringLiteral("PULSE_STATE_PATH"), m_dir.filePath(QStringLiteral("state")));
    env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    env.remove(QStringLiteral("DISPLAY"));
    m_server.setProcessEnvironment(env);
    // Server errors go to the test's own stderr, and its stdout is discarded.
    m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_server.setStandardOutputFile(QProcess::nullDevice());
}

RestartableSoundServer::~RestartableSoundServer() { stop(); }

std::optional<QString> RestartableSoundServer::pactl(const QStringList &arguments) const
{
    QProcess pactl;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Names this socket explicitly rather than relying on the process-wide override.
    env.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socketPath());
    pactl.setProcessEnvironment(env);
    pactl.start(QStringLiteral("pactl"), arguments);
    // A 10 s timeout, a crash or a nonzero exit all give no output.
    if (!pactl.waitForFinished(10000) || pactl.exitStatus() != QProcess::NormalExit || pactl.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(pactl.readAllStandardOutput());
}

bool RestartableSoundServer::start()
{
    // The server stays in the foreground as the QProcess child, never exits when idle, and refuses
    // client requests to exit. The null sink's monitor is remapped into a source named
    // microphoneID.
    m_server.start(QStringLiteral("pulseaudio"),
                   {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--use-pid-file=no"),
                    QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--disallow-exit"), QStringLiteral("--log-level=error"),
                    QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1 socket=") + socketPath(),
                    QStringLiteral("--load=module-null-sink sink_name=restartable_sink"),
                    QStringLiteral("--load=module-remap-source master=restartable_sink.monitor source_name=%1 "
                                   "source_properties=device.description=RestartableMicrophone")
                        .arg(microphoneID)});
    if (!m_server.waitForStarted(10000))
        return false;
    const auto listsTheMicrophone = [&] {
        const std::optional<QString> sources = pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")});
        return sources && sources->contains(microphoneID);
    };
    // Polls for up to 20 s and is false if the process died or the microphone never showed up. The
    // check is a substring match on the short source list.
    return QTest::qWaitFor([&] { return m_server.state() == QProcess::Running && listsTheMicrophone(); }, 20000);
}

void RestartableSoundServer::stop()
{
    // Returns at once when the server never started or has already ended, so the destructor is
    // harmless then.
    if (m_server.state() == QProcess::NotRunning)
        return;
    // Sends SIGTERM first, then SIGKILL if the server has not exited within 10 s.
    m_server.terminate();
    if (!m_server.waitForFinished(10000)) {
        m_server.kill();
        m_server.waitForFinished(10000);
    }
}

void RestartableSoundServer::kill()
{
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.kill();
    m_server.waitForFinished(10000);
}
