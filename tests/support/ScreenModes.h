#pragma once

#include <QSize>
#include <QString>

// The test display's only output switched between its own mode (the headless desktop's 1440 by
// 900) and a smaller one made for the test; the object puts the own mode back and removes the
// made one when it goes.
class ScreenModes
{
public:
    // The output of the display's only screen, as xrandr names it; empty when there is none.
    static QString output();

    explicit ScreenModes(QSize smaller, QString output = ScreenModes::output());
    ~ScreenModes();
    ScreenModes(const ScreenModes &) = delete;
    ScreenModes &operator=(const ScreenModes &) = delete;

    bool ready() const { return m_ready; }
    bool shrink() const;
    bool grow() const;

private:
    QString m_output;
    QString m_smaller;
    bool m_ready = false;
};
