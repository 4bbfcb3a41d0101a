/*
 * Decides whether a key press should press a focused control: Return or keypad Enter with no other
 * modifier, or Space alone.
 */
#include "widgets/KeyboardActivation.h"

#include <QKeyEvent>

namespace KeyboardActivation {
bool isReturn(const QKeyEvent *event)
{
    // Keypad Enter carries the keypad flag, so it is removed first; any other modifier still
    // refuses the key.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    return modifiers == Qt::NoModifier && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter);
}

bool isSpaceOrReturn(const QKeyEvent *event)
{
    return isReturn(event) || (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier);
}
} // namespace KeyboardActivation
