#pragma once

#include "onboarding/OnboardingStepView.h"

#include <functional>

struct OnboardingServices;

// The last step: the hot key on large key caps and "Done", which marks the setup completed, puts
// it back at its first step and closes the window.
class AllSetStepView : public OnboardingStepView
{
    Q_OBJECT
public:
    AllSetStepView(const OnboardingServices &services, std::function<void()> dismissWindow, QWidget *parent = nullptr);
};
