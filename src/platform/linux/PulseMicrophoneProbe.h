#pragma once

#include "platform/PermissionBackend.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

struct pa_context;
struct pa_threaded_mainloop;

// One question to the sound server, on a connection of its own run by a thread of its own (a
// threaded main loop): may this process have a microphone? The asker decides how long it waits for
// the answer, and may leave the question open and look again later:
// - authorized: the server accepted the connection and has an input that is not the monitor of an
//   output;
// - denied: the server turned the process away (access or authentication refused);
// - unavailable: no server, or one without any such input.
// A server that keeps the connection but answers nothing (stopped, hung) leaves the question open
// until libpulse itself gives up on it (its own limit, far longer than any asker's): the probe has
// given up then, which says no more than that the server still said nothing.
// No autospawn: asking never starts a sound server.
// Threading: made, asked and destroyed on one thread. The destructor stops the loop's thread (which
// never waits on the server) before anything is freed, so it never waits on the server either.
class PulseMicrophoneProbe
{
public:
    using Answer = PermissionBackend::MicrophoneAuthorization;
    enum class State { asking, answered, gaveUp };

    // Asks at once. Null only when libpulse cannot make its main loop or a connection.
    static std::unique_ptr<PulseMicrophoneProbe> start();
    ~PulseMicrophoneProbe();
    PulseMicrophoneProbe(const PulseMicrophoneProbe &) = delete;
    PulseMicrophoneProbe &operator=(const PulseMicrophoneProbe &) = delete;

    // Waits until the question is settled or `until` has come, whichever is first (a time already
    // past only looks), and says where it stands.
    State wait(std::chrono::steady_clock::time_point until);
    // What the server said; meaningful once wait() says answered.
    Answer answer() const;

private:
    PulseMicrophoneProbe() = default;
    bool begin();
    // The loop's thread (or before it runs): the first call settles the question.
    void settle(State state, Answer answer = Answer::unavailable);
    void failed(); // the connection or its question failed: settled by libpulse's reason
    void ready();

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    int m_inputs = 0; // loop's thread

    mutable std::mutex m_mutex;
    std::condition_variable m_settled;
    State m_state = State::asking;
    Answer m_answer = Answer::unavailable;
};
