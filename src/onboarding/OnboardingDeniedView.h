#pragma once

#include <QWidget>

#include <functional>

class OnboardingPrimaryButton;
class OnboardingSecondaryButton;

// A permission that is off, or a device that is missing: amber warning badge, title and
// explanation, then, only where the desktop has a settings page for it, a picture of the switch to
// turn on and "Open Settings"; last a second button, "Check again" or "Continue anyway".
class OnboardingDeniedView : public QWidget
{
    Q_OBJECT
public:
    struct SecondaryAction
    {
        enum class Kind { checkAgain, continueAnyway };
        Kind kind;
        std::function<void()> action;
    };

    // An empty openSettings leaves the switch picture and "Open Settings" out; an empty
    // breadcrumbLabel leaves only the picture out (there is no switch to turn on).
    OnboardingDeniedView(const QString &title, const QString &description, const QString &breadcrumbLabel,
                         std::function<void()> openSettings, SecondaryAction secondary, QWidget *parent = nullptr);

    // Null where the desktop has no settings page.
    OnboardingPrimaryButton *openSettingsButton() const { return m_openSettings; }
    OnboardingSecondaryButton *secondaryButton() const { return m_secondary; }

private:
    OnboardingPrimaryButton *m_openSettings = nullptr;
    OnboardingSecondaryButton *m_secondary = nullptr;
};
