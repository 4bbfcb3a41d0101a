#pragma once

#include "common/Error.h"

#include <optional>

// Failures of the recording processor (movie to audio, frames and manifest).
struct ProcessingError
{
    enum class Kind {
        workingDirectoryCreationFailed, // underlying: the error
        audioExportFailed,              // underlying: optional, always filled by the processor
        frameEncodingFailed,            // index: 0 when no frame at all could be written
        manifestWriteFailed,            // underlying: the error
        audioExportSetupFailed,
        noVideoTrack,
        emptyRecording,
    };

    Kind kind;
    std::optional<Error> underlying;
    int index = 0;

    bool operator==(const ProcessingError &) const = default;
};
