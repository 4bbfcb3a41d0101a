#pragma once

#include "onboarding/OnboardingStepView.h"
#include "onboarding/PermissionStepModel.h"
#include "onboarding/PermissionStepTexts.h"

struct OnboardingServices;

// A permission step: the request, granted or denied screen of the status its model shows,
// redrawn whenever that status changes.
class PermissionStepView : public OnboardingStepView
{
    Q_OBJECT
public:
    PermissionStepView(PermissionBackend::Permission permission, const OnboardingServices &services, QWidget *parent = nullptr);

    PermissionStepModel &model() { return m_model; }
    // The screen now shown.
    QWidget *screenWidget() const { return m_screen; }

    void enter() override;
    void leave() override;

private:
    void showScreen();
    QWidget *makeRequestScreen();

    QWidget *makeHotKeyRefusedScreen();

    PermissionStepModel m_model;
    PermissionStepTexts m_texts;
    QWidget *m_screen = nullptr;
};
