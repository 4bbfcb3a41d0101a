#pragma once

#include "onboarding/OnboardingServices.h"
#include "onboarding/OnboardingStep.h"

#include <QPointer>
#include <QWidget>

#include <functional>

#include "onboarding/OnboardingStepView.h"
class QVBoxLayout;

// The setup window's content: six step dots over the view of the onboarding state's current
// step, 580 points wide and at least 460 high, on the raised dark background. A change of step
// takes the old step away (its work stops) and shows a fresh view of the new one.
class OnboardingWindowView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int contentWidth = 580;
    static constexpr int minimumContentHeight = 460;

    // `dismissWindow` closes the window ("Done").
    OnboardingWindowView(OnboardingServices services, std::function<void()> dismissWindow, QWidget *parent = nullptr);
    ~OnboardingWindowView() override;

    OnboardingStep shownStep() const { return m_shownStep; }
    OnboardingStepView *stepView() const { return m_step; }
    // The step view leaves; called before the window closes.
    void leave();

    // The height the content needs at its fixed width.
    int preferredHeight() const;

signals:
    // A new step is shown (the window fits its height to it).
    void stepShown();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showCurrentStep();

    OnboardingServices m_services;
    std::function<void()> m_dismissWindow;
    QVBoxLayout *m_layout;
    QWidget *m_dots;
    QPointer<OnboardingStepView> m_step;
    OnboardingStep m_shownStep = OnboardingStep::welcome;
};
