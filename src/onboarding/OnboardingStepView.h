#pragma once

#include <QWidget>

// One step of the setup window. The window calls enter() once the step is on screen and leave()
// before it takes the step away (another step, or the window closing); work the step started
// stops there.
class OnboardingStepView : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;

    virtual void enter() {}
    virtual void leave() {}
};
