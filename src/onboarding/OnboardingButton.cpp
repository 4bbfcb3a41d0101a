/*
 * Base button for the setup window: it takes focus with Tab or a click and clicks itself on Return
 * or Enter.
 */
#include "onboarding/OnboardingButton.h"

#include <QKeyEvent>

OnboardingButton::OnboardingButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

void OnboardingButton::keyPressEvent(QKeyEvent *event)
{
    // Masking out KeypadModifier lets keypad Enter count as unmodified; any other modifier, such
    // as Ctrl+Return, falls through to QAbstractButton.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (!event->isAutoRepeat() && isEnabled())
            click();
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
