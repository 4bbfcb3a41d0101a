/*
 * Picks keyboard stops among the controls a user can see. isDrawn clips a control's rectangle
 * through each parent up to its window, and next walks the focus chain from the focused control
 * until a control passes every test.
 */
#include "widgets/TabStops.h"

#include <QWidget>

namespace TabStops {

bool isDrawn(const QWidget &control)
{
    const QWidget *window = control.window();
    if (!control.isVisibleTo(window))
        return false;
    QRect shown = control.rect();
    for (const QWidget *w = &control; w != window; w = w->parentWidget()) {
        // The rectangle moves into the parent's coordinates and is then cut to the parent's
        // bounds. A control at y 100 inside a frame 80 high ends up empty here.
        shown = shown.translated(w->pos()) & w->parentWidget()->rect();
        if (shown.isEmpty())
            return false;
    }
    return !shown.isEmpty();
}

QWidget *next(const QWidget &window, bool forward)
{
    const QWidget *from = window.focusWidget() ? window.focusWidget() : &window;
    QWidget *candidate = const_cast<QWidget *>(from);
    while (true) {
        candidate = forward ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
        if (!candidate || candidate == from)
            return nullptr;
        if (candidate != &window && candidate->window() == &window && (candidate->focusPolicy() & Qt::TabFocus)
            && candidate->isEnabled() && isDrawn(*candidate))
            return candidate;
    }
}

} // namespace TabStops
