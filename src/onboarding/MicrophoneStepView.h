#pragma once

#include "onboarding/PermissionStepView.h"

// The microphone step of the setup window.
class MicrophoneStepView : public PermissionStepView
{
    Q_OBJECT
public:
    explicit MicrophoneStepView(const OnboardingServices &services, QWidget *parent = nullptr)
        : PermissionStepView(PermissionBackend::Permission::microphone, services, parent)
    {
    }
};
