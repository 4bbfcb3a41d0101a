#include "app/OnboardingOpening.h"

#include "common/Log.h"

namespace OnboardingOpening {
std::function<void()> &requestOpenOnboarding()
{
    static std::function<void()> slot;
    return slot;
}

void openOnboarding()
{
    // Raising the window is the opener's job: on X11 an application has nothing to activate
    // apart from its windows.
    if (const auto &open = requestOpenOnboarding()) {
        open();
        return;
    }
    Log::onboarding().error("openOnboarding() called but requestOpenOnboarding is nil — registrar didn't mount");
}
} // namespace OnboardingOpening
