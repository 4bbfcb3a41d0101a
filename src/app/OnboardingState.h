#pragma once

#include "app/APIKeyValidationState.h"
#include "app/OnboardingStep.h"
#include "app/PermissionStatus.h"

#include <QObject>
#include <QString>

#include <optional>

class UserDefaults;

// The setup flow's model: whether the user finished the setup and which step the setup window
// shows, both kept in the user defaults and written on every assignment (equal values included),
// plus four pins kept in memory only; when a pin is present its step shows the pinned state
// instead of the live one. Nothing in the application sets the pins. Observers hear only real
// changes. Main thread only; the defaults must outlive the model.
class OnboardingState final : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool hasCompletedOnboarding READ hasCompletedOnboarding WRITE setHasCompletedOnboarding NOTIFY hasCompletedOnboardingChanged)
    Q_PROPERTY(OnboardingStep currentStep READ currentStep WRITE setCurrentStep NOTIFY currentStepChanged)

public:
    static inline const QString hasCompletedOnboardingKey = QStringLiteral("qm.onboarding.hasCompletedOnboarding");
    static inline const QString currentStepKey = QStringLiteral("qm.onboarding.currentStep");

    // Reads the two stored values (absent: not completed, welcome; a stored step outside 0...5:
    // welcome). Writes nothing.
    explicit OnboardingState(UserDefaults &defaults, QObject *parent = nullptr);

    bool hasCompletedOnboarding() const { return m_hasCompletedOnboarding; }
    void setHasCompletedOnboarding(bool completed);

    OnboardingStep currentStep() const { return m_currentStep; }
    void setCurrentStep(OnboardingStep step);

    // Moves to the next step and stores it; at allSet nothing happens.
    void advance();

    std::optional<PermissionStatus> pinnedScreenSubState() const { return m_pinnedScreenSubState; }
    void setPinnedScreenSubState(std::optional<PermissionStatus> status);
    std::optional<PermissionStatus> pinnedMicSubState() const { return m_pinnedMicSubState; }
    void setPinnedMicSubState(std::optional<PermissionStatus> status);
    std::optional<PermissionStatus> pinnedAccessSubState() const { return m_pinnedAccessSubState; }
    void setPinnedAccessSubState(std::optional<PermissionStatus> status);
    std::optional<APIKeyValidationState> pinnedAPIKeySubState() const { return m_pinnedAPIKeySubState; }
    void setPinnedAPIKeySubState(std::optional<APIKeyValidationState> state);

signals:
    void hasCompletedOnboardingChanged();
    void currentStepChanged();
    void pinnedScreenSubStateChanged();
    void pinnedMicSubStateChanged();
    void pinnedAccessSubStateChanged();
    void pinnedAPIKeySubStateChanged();

private:
    UserDefaults &m_defaults;
    bool m_hasCompletedOnboarding = false;
    OnboardingStep m_currentStep = OnboardingStep::welcome;
    std::optional<PermissionStatus> m_pinnedScreenSubState;
    std::optional<PermissionStatus> m_pinnedMicSubState;
    std::optional<PermissionStatus> m_pinnedAccessSubState;
    std::optional<APIKeyValidationState> m_pinnedAPIKeySubState;
};
