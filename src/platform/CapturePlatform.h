#pragma once

#include "common/Error.h"
#include "platform/Microphone.h"
#include "platform/MovieWriter.h"
#include "platform/ScreenCapture.h"

#include <functional>
#include <memory>
#include <variant>

// Everything a recording session needs of the system. The session sees the platform only
// through this, so tests hand it fakes.
struct CapturePlatform
{
    using WriterFactory = std::function<std::variant<std::unique_ptr<MovieWriter>, Error>(const QString &path)>;

    std::shared_ptr<ScreenCaptureService> screens;
    std::shared_ptr<MicrophoneService> microphones;
    // Creates the movie file (private to the user) and a writer for it.
    WriterFactory createMovieWriter;
    // Monotonic seconds: the recording's elapsed time and the pacing of level reports.
    std::function<double()> clock;
};
