/*
 * Passes a new headline as the only content; the base layout skips the null icon and accessory.
 */
#include "onboarding/OnboardingStepShell.h"

#include "onboarding/OnboardingHeadline.h"

OnboardingStepShell::OnboardingStepShell(const QString &title, const QString &bodyText, const QList<QWidget *> &actions,
                                         QWidget *parent)
    : OnboardingStepLayout(nullptr, new OnboardingHeadline(title, bodyText), nullptr, actions, parent)
{
}
