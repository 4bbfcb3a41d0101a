/*
 * Keeps the setup flow's completion flag and current step, loading both from the user defaults
 * once and writing them back on each setter call, plus four pins that live only in memory. Every
 * setter goes through assign, which stores the value and reports whether it differed. So the
 * defaults are rewritten even for an equal value, but signals fire only on a real change. advance
 * steps by raw value and stops at the last step.
 */
#include "app/OnboardingState.h"

#include "common/UserDefaults.h"

namespace {
// Stores the value; tells whether it changed.
template <typename T>
bool assign(T &field, const T &value)
{
    // Compares before assigning, or the result would always be "equal". Only operator== is needed,
    // which the enums and std::optional supply.
    const bool changed = !(field == value);
    field = value;
    return changed;
}
} // namespace

OnboardingState::OnboardingState(UserDefaults &defaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_hasCompletedOnboarding(defaults.boolValue(hasCompletedOnboardingKey).value_or(false))
    , m_currentStep(OnboardingSteps::fromRawValue(defaults.integerValue(currentStepKey).value_or(0))
                        .value_or(OnboardingStep::welcome))
{
}

void OnboardingState::setHasCompletedOnboarding(bool completed)
{
    const bool changed = assign(m_hasCompletedOnboarding, completed);
    // Written even when unchanged, so the key exists in the defaults after any call.
    m_defaults.setValue(hasCompletedOnboardingKey, m_hasCompletedOnboarding);
    if (changed)
        emit hasCompletedOnboardingChanged();
}

void OnboardingState::setCurrentStep(OnboardingStep step)
{
    const bool changed = assign(m_currentStep, step);
    // Stored as the raw integer; for example, apiKey is stored as 4.
    m_defaults.setValue(currentStepKey, OnboardingSteps::rawValue(m_currentStep));
    if (changed)
        emit currentStepChanged();
}

void OnboardingState::advance()
{
    // At apiKey (4), 5 gives allSet. At allSet, 6 gives none, so there is no write and no signal.
    if (const auto next = OnboardingSteps::fromRawValue(OnboardingSteps::rawValue(currentStep()) + 1))
        setCurrentStep(*next);
}

void OnboardingState::setPinnedScreenSubState(std::optional<PermissionStatus> status)
{
    // Pins never reach the defaults; they reset with each new model.
    if (assign(m_pinnedScreenSubState, status))
        emit pinnedScreenSubStateChanged();
}

void OnboardingState::setPinnedMicSubState(std::optional<PermissionStatus> status)
{
    if (assign(m_pinnedMicSubState, status))
        emit pinnedMicSubStateChanged();
}

void OnboardingState::setPinnedAccessSubState(std::optional<PermissionStatus> status)
{
    if (assign(m_pinnedAccessSubState, status))
        emit pinnedAccessSubStateChanged();
}

void OnboardingState::setPinnedAPIKeySubState(std::optional<APIKeyValidationState> state)
{
    if (assign(m_pinnedAPIKeySubState, state))
        emit pinnedAPIKeySubStateChanged();
}
