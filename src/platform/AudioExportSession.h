#pragma once

#include "common/CancellationToken.h"
#include "common/Error.h"
#include "common/Result.h"

#include <QString>

// Writes a movie's sound track as an AAC audio file in an M4A container.
class AudioExportSession
{
public:
    virtual ~AudioExportSession() = default;
    // Writes the file (mode 0600). Stops early with a "cancelled" error when the token is cancelled.
    virtual Result<void, Error> exportTo(const QString &outputPath, const CancellationToken &token) = 0;
};
