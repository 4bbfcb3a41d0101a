#pragma once

#include <functional>

// The process-wide way to bring the setup window up. Whoever can open the window stores an
// action in the slot (the last one stored wins); anyone asks for the window through
// openOnboarding(). Main thread only.
namespace OnboardingOpening {
// The slot; empty until a window host registers its opener. Assigning replaces the held action.
std::function<void()> &requestOpenOnboarding();

// Calls the registered opener; with none, logs an error and opens nothing.
void openOnboarding();
} // namespace OnboardingOpening
