#pragma once

#include "common/Error.h"

#include <QString>

#include <optional>

// Failures of the prompt generation service.
struct PromptGenerationError
{
    enum class Kind {
        network,       // underlying: failed send or unreadable frame file
        server,        // status and body (absent when the body is not valid UTF-8)
        decodeFailure, // underlying: encoding the request or decoding a 2xx answer failed
        missingAPIKey,
        auth,
        rateLimited,
        emptyContent,
        apiKeyUnreadable, // underlying: why the keyring could not be read (locked, refused, no answer)
    };

    Kind kind;
    std::optional<Error> underlying;
    int status = 0;
    std::optional<QString> body;

    bool operator==(const PromptGenerationError &) const = default;
};
