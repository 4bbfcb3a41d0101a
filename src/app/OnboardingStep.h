#pragma once

#include <QList>

#include <optional>

// The setup steps in the order the setup window walks them; the raw value is what is stored.
enum class OnboardingStep { welcome = 0, screenRecording = 1, microphone = 2, accessibility = 3, apiKey = 4, allSet = 5 };

namespace OnboardingSteps {
// All six steps in raw-value order (one step dot each).
inline const QList<OnboardingStep> &all()
{
    static const QList<OnboardingStep> steps{OnboardingStep::welcome,       OnboardingStep::screenRecording,
                                             OnboardingStep::microphone,    OnboardingStep::accessibility,
                                             OnboardingStep::apiKey,        OnboardingStep::allSet};
    return steps;
}

inline int rawValue(OnboardingStep step) { return static_cast<int>(step); }

// 0 to 5 give a step; every other integer gives none.
inline std::optional<OnboardingStep> fromRawValue(qint64 raw)
{
    if (raw < 0 || raw > 5)
        return std::nullopt;
    return static_cast<OnboardingStep>(raw);
}
} // namespace OnboardingSteps
