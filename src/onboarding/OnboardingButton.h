#pragma once

#include <QAbstractButton>

// What the setup window's buttons share for the keyboard: they take focus with Tab, Return or
// Enter clicks the focused one (Space too, as for every button), and a focused button draws
// OnboardingPaint::focusRing over itself, so focus is always visible on the dark window.
class OnboardingButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit OnboardingButton(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};
