/*
 * A PermissionStepView fixed to the screen-recording permission; it adds nothing else.
 */
#pragma once

#include "onboarding/PermissionStepView.h"

// The screen-recording step of the setup window.
class ScreenRecordingStepView : public PermissionStepView
{
    Q_OBJECT
public:
    explicit ScreenRecordingStepView(const OnboardingServices &services, QWidget *parent = nullptr)
        : PermissionStepView(PermissionBackend::Permission::screenRecording, services, parent)
    {
    }
};
