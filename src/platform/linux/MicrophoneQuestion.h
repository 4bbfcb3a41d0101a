#pragma once

#include "platform/PermissionBackend.h"

#include <chrono>

// One question to the sound server, asked when it is made: may this process have a microphone?
// The asker decides how long it waits for the answer, and may leave the question open and look
// again later:
// - answered: the server said (see answer());
// - asking: the server has said nothing yet;
// - gaveUp: the server said nothing for so long that the question is no use any more (its
//   connection is given up, or about to be): only a fresh question can still be answered.
// Made, asked and destroyed on one thread; destroying it never waits on the server.
class MicrophoneQuestion
{
public:
    using Answer = PermissionBackend::MicrophoneAuthorization;
    enum class State { asking, answered, gaveUp };

    virtual ~MicrophoneQuestion() = default;

    // Waits until the question is settled or `until` has come, whichever is first (a time already
    // past only looks), and says where it stands.
    virtual State wait(std::chrono::steady_clock::time_point until) = 0;
    // What the server said; meaningful once wait() says answered.
    virtual Answer answer() const = 0;
    // When the server's answer came; meaningful once answered.
    virtual std::chrono::steady_clock::time_point answeredAt() const = 0;
};
