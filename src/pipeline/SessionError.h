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
    };

    Kind kind;
    // Only writerFailedToStart and audioInputSetupFailed carry one, and only sometimes.
    std::optional<Error> underlying;

    bool operator==(const SessionError &) const = default;
};
