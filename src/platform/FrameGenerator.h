#pragma once

#include "platform/GeneratedFrame.h"

#include <optional>

// Delivers pictures for a list of requested times, one per request, in the order requested.
// Not thread-safe: one generator is used by one thread at a time.
class FrameGenerator
{
public:
    virtual ~FrameGenerator() = default;
    // The next answer, or none when every requested time has been answered.
    virtual std::optional<GeneratedFrame> next() = 0;
};
