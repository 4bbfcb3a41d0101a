#pragma once

#include "common/Error.h"

#include <QString>

#include <optional>

// Failures of the transcription service.
struct TranscriptionError
{
    enum class Kind {
        network,       // underlying: unreadable audio file or failed send
        server,        // status and body (absent when the body is not valid UTF-8)
        decodeFailure, // underlying: why a 2xx answer could not be decoded
        missingAPIKey,
        auth,
        rateLimited,
        apiKeyUnreadable, // underlying: why the keyring could not be read (locked, refused, no answer)
    };

    Kind kind;
    std::optional<Error> underlying;
    int status = 0;
    std::optional<QString> body;

    bool operator==(const TranscriptionError &) const = default;
};
