#pragma once

#include "pipeline/TokenUsage.h"
#include "platform/MediaTime.h"

// What one run cost at the service's list prices. Only logged (category "cost"), never shown or
// stored.
namespace RunCost {

inline constexpr double audioPricePerMinute = 0.006;
inline constexpr double inputPricePerMillionTokens = 2.50;
inline constexpr double outputPricePerMillionTokens = 10.00;

// Writes the three cost lines: the audio (of the recording's duration), the generation, the
// total.
void log(MediaTime duration, const TokenUsage &usage);

} // namespace RunCost
