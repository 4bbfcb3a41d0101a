#pragma once

#include <QProcess>

#include <memory>

// Whether a compositing manager runs on the display's first screen (it owns _NET_WM_CM_S0),
// asked on a connection of our own.
bool compositorRunning();

// A compositor for a test: the one already running, else "xcompmgr -n", stopped at the end.
class Compositor
{
public:
    Compositor();
    ~Compositor();

    bool ready() const;
    bool startedHere() const { return m_process != nullptr; }
    void stop();

private:
    std::unique_ptr<QProcess> m_process;
};
