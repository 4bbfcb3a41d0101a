#pragma once

#include "app/OnboardingStep.h"
#include "onboarding/OnboardingServices.h"

#include <QPointer>
#include <QWidget>

#include <functional>

#include "onboarding/OnboardingStepView.h"
class QScrollArea;
class QVBoxLayout;
class UnreadSettingsNotice;

// The setup window's content: six step dots over the view of the onboarding state's current
// step, on the raised dark background, with the notice that the saved settings could not be read
// between them while that is so (it stays in view, as the dots do). The step's page scrolls under the dots where the window is
// too low for it (the dots stay in view); its scroll bar then takes its room from the page's
// width. A change of step takes the old step away (its work stops) and shows a fresh view of the
// new one.
class OnboardingWindowView : public QWidget
{
    Q_OBJECT
public:
    // The width the window asks for, and the height it asks for at least (where the screen has it).
    static constexpr int contentWidth = 580;
    static constexpr int minimumContentHeight = 460;

    // `dismissWindow` closes the window ("Done").
    OnboardingWindowView(OnboardingServices services, std::function<void()> dismissWindow, QWidget *parent = nullptr);
    ~OnboardingWindowView() override;

    OnboardingStep shownStep() const { return m_shownStep; }
    OnboardingStepView *stepView() const { return m_step; }
    UnreadSettingsNotice *unreadSettingsNotice() const { return m_unreadNotice; }
    // The step view leaves; called before the window closes.
    void leave();

    // The height the content wants at contentWidth, without scrolling: at least minimumContentHeight.
    int preferredHeight() const;
    // Scrolls the page to the control that has the focus, when it is on the page.
    void showFocus();

signals:
    // A new step is shown (the window fits its height to it).
    void stepShown();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void showCurrentStep();

    OnboardingServices m_services;
    std::function<void()> m_dismissWindow;
    QVBoxLayout *m_layout;
    QWidget *m_dots;
    UnreadSettingsNotice *m_unreadNotice;
    QScrollArea *m_scroll;
    QVBoxLayout *m_pageLayout;
    QPointer<OnboardingStepView> m_step;
    OnboardingStep m_shownStep = OnboardingStep::welcome;
};
