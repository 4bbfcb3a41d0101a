#include "onboarding/OnboardingStepView.h"

#include "onboarding/OnboardingPrimaryButton.h"
#include "onboarding/OnboardingSecondaryButton.h"

namespace {
// The first button of that kind on the shown screen (a screen on its way out is hidden already).
template <typename Button>
QAbstractButton *shownButton(const QWidget &step)
{
    for (Button *button : step.findChildren<Button *>()) {
        if (button->isVisibleTo(&step) && button->isEnabled())
            return button;
    }
    return nullptr;
}
} // namespace

QAbstractButton *OnboardingStepView::defaultButton() const
{
    if (QAbstractButton *primary = shownButton<OnboardingPrimaryButton>(*this))
        return primary;
    return shownButton<OnboardingSecondaryButton>(*this);
}

QWidget *OnboardingStepView::preferredFocus() const
{
    return defaultButton();
}

void OnboardingStepView::focusPreferred()
{
    if (QWidget *first = preferredFocus())
        first->setFocus(Qt::OtherFocusReason);
}
