/*
 * Binds Escape on the parent to a given action, but a visible tooltip is only hidden.
 */
#include "settings/EscapeShortcut.h"

#include <QToolTip>

EscapeShortcut::EscapeShortcut(QWidget *parent, std::function<void()> action)
    : QShortcut(QKeySequence(Qt::Key_Escape), parent)
{
    connect(this, &QShortcut::activated, this, [action = std::move(action)] {
        if (QToolTip::isVisible()) {
            QToolTip::hideText();
            return;
        }
        action();
    });
}
