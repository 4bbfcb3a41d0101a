#pragma once

#include <QWidget>

class QAbstractButton;

// One step of the setup window. The window calls enter() once the step is on screen and leave()
// before it takes the step away (another step, or the window closing); work the step started
// stops there.
//
// The keyboard: the step's default button is its shown primary button (else its shown secondary
// one); Return anywhere in the window clicks it. When the step appears, and whenever a step swaps
// one screen for another, focusPreferred() gives the keyboard focus to the control the step
// starts with: the default button, unless the step names another (preferredFocus()).
class OnboardingStepView : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void enter() {}
    virtual void leave() {}

    // Null when the shown screen has no enabled button (a granted screen moving on by itself).
    QAbstractButton *defaultButton() const;
    void focusPreferred();

protected:
    // The control that gets the focus first; the default button unless a step says otherwise.
    virtual QWidget *preferredFocus() const;
};
