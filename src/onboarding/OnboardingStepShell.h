#pragma once

#include "onboarding/OnboardingStepLayout.h"

// A step of a headline and buttons only: no icon, no accessory.
class OnboardingStepShell : public OnboardingStepLayout
{
    Q_OBJECT
public:
    OnboardingStepShell(const QString &title, const QString &bodyText, const QList<QWidget *> &actions,
                        QWidget *parent = nullptr);
};
