#pragma once

#include "onboarding/PermissionStepView.h"

// The accessibility step of the setup window.
class AccessibilityStepView : public PermissionStepView
{
    Q_OBJECT
public:
    explicit AccessibilityStepView(const OnboardingServices &services, QWidget *parent = nullptr)
        : PermissionStepView(PermissionBackend::Permission::accessibility, services, parent)
    {
    }
};
