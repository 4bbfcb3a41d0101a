#pragma once

#include "onboarding/OnboardingStepView.h"

struct OnboardingServices;

// The first step: logo, welcome and the intro; "Get Started" moves on, "Quit" ends the application.
class WelcomeStepView : public OnboardingStepView
{
    Q_OBJECT
public:
    explicit WelcomeStepView(const OnboardingServices &services, QWidget *parent = nullptr);
};
