#pragma once

#include "onboarding/OnboardingServices.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include "onboarding/OnboardingWindowView.h"

// The setup window "Lumko — Setup": one window for the process. It registers itself as the
// application's setup-window opener when it is made and every time it opens, so openOnboarding()
// brings it up (or raises it when it is already open). Its content is made fresh when it opens and
// goes away when it closes, so closing stops every timer and poll of the shown step (a running key
// check still stores a key the service accepts); the onboarding state keeps the step for next
// time. It opens centred on the screen in use, as wide on every step and as high as its step needs,
// but never past the screen's available area: a step that does not fit scrolls. Main thread only.
class OnboardingWindow : public QWidget
{
    Q_OBJECT
public:
    explicit OnboardingWindow(OnboardingServices services, QWidget *parent = nullptr);
    ~OnboardingWindow() override;

    // Shows the window at the current step, or raises it when it is already shown.
    void open();
    // Stores this window's opener in the process-wide slot.
    void registerOnboardingOpener();

    // Null while the window is closed.
    OnboardingWindowView *content() const { return m_content; }

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    // Return that no control took clicks the shown step's default button.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void fitToScreen();
    // Scrolls the focused control of the page into view.
    void showFocus();
    void dropContent();

    OnboardingServices m_services;
    QPointer<OnboardingWindowView> m_content;
    // The frame the last fit left room for: a guess until the window manager has framed the window.
    QMargins m_fittedFrame;
};
