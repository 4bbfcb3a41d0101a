#pragma once

#include "common/Error.h"

#include <optional>

// A recording session's own failures. Other start failures reach the application state as
// plain Error values.
struct SessionError
{
    enum class Kind {
        writerFailedToStart,
        audioInputSetupFailed,
        noDisplaysAvailable,
        noMicrophoneAvailable,
        alreadyStarted,
        // The microphone cannot start for the sound server does not answer (stopped, hung): its
        // start timed out, or the server was known not to answer already.
        soundServerNotAnswering,
    };

    Kind kind;
    // Only writerFailedToStart, audioInputSetupFailed and soundServerNotAnswering carry one, and
    // only sometimes.
    std::optional<Error> underlying;

    bool operator==(const SessionError &) const = default;
};
