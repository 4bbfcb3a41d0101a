#pragma once

#include <QShortcut>

#include <functional>

// Escape for a page of the settings window (close the window, go back). A tooltip on show is
// above the page, so Escape hides it and does nothing else; the pop-ups with a keyboard of their
// own (a menu, the microphone list) keep the key to themselves.
class EscapeShortcut : public QShortcut
{
    Q_OBJECT
public:
    EscapeShortcut(QWidget *parent, std::function<void()> action);
};
