#pragma once

#include "platform/linux/MicrophoneQuestion.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

struct pa_context;
struct pa_threaded_mainloop;

// A MicrophoneQuestion to the PulseAudio (or PipeWire-Pulse) server, on a connection of its own run
// by a thread of its own (a threaded main loop):
// - authorized: the server accepted the connection and has an input that is not the monitor of an
//   output;
// - denied: the server turned the process away (access or authentication refused);
// - unavailable: no server, or one without any such input.
// A server that keeps the connection but answers nothing (stopped, hung) leaves the question open.
// The question gives up `giveUpAfter` after it was asked (an answer that comes after that is not
// taken), or when libpulse itself gives up on the connection (about 30 s), whichever comes first.
// No autospawn: asking never starts a sound server.
// Threading: made, asked and destroyed on one thread. The destructor stops the loop's thread (which
// never waits on the server) before anything is freed, so it never waits on the server either.
class PulseMicrophoneProbe final : public MicrophoneQuestion
{
public:
    // Asks at once. Null only when libpulse cannot make its main loop or a connection.
    static std::unique_ptr<PulseMicrophoneProbe> start(std::chrono::milliseconds giveUpAfter);
    ~PulseMicrophoneProbe() override;
    PulseMicrophoneProbe(const PulseMicrophoneProbe &) = delete;
    PulseMicrophoneProbe &operator=(const PulseMicrophoneProbe &) = delete;

    State wait(std::chrono::steady_clock::time_point until) override;
    Answer answer() const override;
    std::chrono::steady_clock::time_point answeredAt() const override;

private:
    explicit PulseMicrophoneProbe(std::chrono::milliseconds giveUpAfter);
    bool begin();
    // The loop's thread (or before it runs): the first call settles the question.
    void settle(State state, Answer answer = Answer::unavailable);
    void failed(); // the connection or its question failed: settled by libpulse's reason
    void ready();

    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    int m_inputs = 0; // loop's thread
    const std::chrono::steady_clock::time_point m_askedAt;
    const std::chrono::steady_clock::time_point m_giveUpAt;

    mutable std::mutex m_mutex;
    std::condition_variable m_settled;
    State m_state = State::asking;
    Answer m_answer = Answer::unavailable;
    std::chrono::steady_clock::time_point m_settledAt;
};
