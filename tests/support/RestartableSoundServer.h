#pragma once

#include "support/PulseServerOverride.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>
#include <QTemporaryDir>

// A PulseAudio server of this test's own, on a socket of its own, that the test stops and starts
// again as a user's package update or `pulseaudio -k` would, without touching the desktop's
// server that other tests record from. While it lives, this process's sound-server lookup points
// at its socket (running or not). Its one microphone is `microphoneID`. Needs `pulseaudio`.
class RestartableSoundServer
{
public:
    static inline const QString microphoneID = QStringLiteral("restartable_mic");

    RestartableSoundServer();
    ~RestartableSoundServer();
    RestartableSoundServer(const RestartableSoundServer &) = delete;
    RestartableSoundServer &operator=(const RestartableSoundServer &) = delete;

    // Starts the server and waits until it lists its microphone; false when it did not come up.
    bool start();
    // Stops the server and waits until it has exited.
    void stop();
    // Kills the server (SIGKILL: it says goodbye to no one) and waits until it has exited.
    void kill();
    // The running server's process id; 0 while it is stopped.
    qint64 processId() const { return m_server.processId(); }
    // Runs pactl on this server with `arguments`; its output, or none when it failed.
    std::optional<QString> pactl(const QStringList &arguments) const;
    // The socket clients connect to.
    QString socketPath() const { return m_dir.filePath(QStringLiteral("native")); }

private:
    QTemporaryDir m_dir;
    PulseServerOverride m_override;
    QProcess m_server;
};
