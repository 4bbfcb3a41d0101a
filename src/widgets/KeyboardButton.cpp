/*
 * A button that takes focus only by Tab and clicks on Return, passing Space and every other key to
 * QAbstractButton.
 */
#include "widgets/KeyboardButton.h"

#include "widgets/KeyboardActivation.h"

#include <QKeyEvent>

KeyboardButton::KeyboardButton(QWidget *parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::TabFocus);
}

void KeyboardButton::keyPressEvent(QKeyEvent *event)
{
    if (KeyboardActivation::isReturn(event)) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}
