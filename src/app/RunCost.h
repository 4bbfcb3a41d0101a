#pragma once

#include <QString>

// What one run cost at the service's list prices. Only logged (category "cost"), never shown or
// stored.
namespace RunCost {

inline constexpr double audioPricePerMinute = 0.006;
inline constexpr double inputPricePerMillionTokens = 2.50;
inline constexpr double outputPricePerMillionTokens = 10.00;

// Writes the three cost lines: the audio, the generation, the total.
void log(double durationSeconds, qint64 inputTokens, qint64 outputTokens, const QString &model);

} // namespace RunCost
