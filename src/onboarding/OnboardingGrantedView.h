#pragma once

#include <QWidget>

#include <functional>

class OnboardingPrimaryButton;

// A permission that is allowed: green check badge and the title. With autoAdvance the step moves
// on by itself (the step schedules that) and the screen says "Continuing…"; without it a
// "Continue" button calls onContinue.
class OnboardingGrantedView : public QWidget
{
    Q_OBJECT
public:
    OnboardingGrantedView(const QString &title, bool autoAdvance, std::function<void()> onContinue, QWidget *parent = nullptr);

    // Null with autoAdvance.
    OnboardingPrimaryButton *continueButton() const { return m_continue; }

private:
    OnboardingPrimaryButton *m_continue = nullptr;
};
