#pragma once

#include "support/EnvironmentOverride.h"
#include "support/PulseServerOverride.h"

#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

// A sound server that answers every request late, as on a loaded machine: a proxy of the server
// socket `server`, on a socket of its own, that passes what clients send at once and holds each
// piece the server sends for `delay` before passing it on. While it lives, this process's
// sound-server lookup points at it, and its clients use no shared memory: the file descriptors
// that would carry it are not passed on (the server must take anonymous clients).
class SlowSoundServer
{
public:
    SlowSoundServer(const QString &server, std::chrono::milliseconds delay);
    ~SlowSoundServer();
    SlowSoundServer(const SlowSoundServer &) = delete;
    SlowSoundServer &operator=(const SlowSoundServer &) = delete;

    // False when its socket could not be set up.
    bool isListening() const { return m_listener >= 0; }
    QString socketPath() const { return m_dir.filePath(QStringLiteral("slow")); }

private:
    void run();

    QTemporaryDir m_dir;
    QString m_server;
    std::chrono::milliseconds m_delay;
    int m_listener = -1;
    int m_wake[2] = {-1, -1}; // written to end the thread
    std::unique_ptr<PulseServerOverride> m_override;
    std::unique_ptr<EnvironmentOverride> m_clientConfig;
    std::thread m_thread;
};
