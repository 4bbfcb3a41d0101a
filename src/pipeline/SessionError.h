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
        // The microphone cannot start for no sound server runs (none was started, or it stopped).
        noSoundServer,
    };

    Kind kind;
    // Only writerFailedToStart, audioInputSetupFailed, soundServerNotAnswering and noSoundServer
    // carry one, and only sometimes.
    std::optional<Error> underlying;

    bool operator==(const SessionError &) const = default;
};
