#pragma once

#include <QtGlobal>

#include <chrono>
#include <functional>

// A sound server halted with SIGSTOP while this lives, as a hung server behaves: it keeps its socket
// and every connection, and answers nothing. It goes on (SIGCONT) when this ends, and also when a
// step run through answersWithin() is still waiting on it past its bound, so that no test is left
// hanging whatever the code under test does.
class FrozenSoundServer
{
public:
    // Halts the process and waits until it is halted; see isFrozen().
    explicit FrozenSoundServer(qint64 pid);
    ~FrozenSoundServer();
    FrozenSoundServer(const FrozenSoundServer &) = delete;
    FrozenSoundServer &operator=(const FrozenSoundServer &) = delete;

    bool isFrozen() const { return m_frozen; }
    // Runs `step` on this thread. False when it had not returned after `bound` (the server was let
    // go on then, so that the step could end).
    bool answersWithin(std::chrono::milliseconds bound, const std::function<void()> &step);
    // Lets the server go on now.
    void thaw();

private:
    qint64 m_pid;
    bool m_frozen = false;
};
