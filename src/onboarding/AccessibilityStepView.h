#pragma once

#include "onboarding/PermissionStepView.h"

// The global hot-key step of the setup window (its accessibility step: on this desktop Lumko holding
// its hot key is what accessibility stands for).
class AccessibilityStepView : public PermissionStepView
{
    Q_OBJECT
public:
    explicit AccessibilityStepView(const OnboardingServices &services, QWidget *parent = nullptr)
        : PermissionStepView(PermissionBackend::Permission::accessibility, services, parent)
    {
    }
};
