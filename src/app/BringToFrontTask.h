#pragma once

#include "platform/AppWindows.h"

#include <QList>
#include <QObject>
#include <QPointer>

class TimerSource;
class QWidget;

// One run of bringing the application's windows to the front: float the visible titled windows
// and order them front, after 0.05 s activate again and make them key (the key one last), wait
// (at most 30 s) until one of them is key, then put back the level of each window that still
// floats. Deletes itself when done, or with its parent.
class BringToFrontTask : public QObject
{
    Q_OBJECT

public:
    BringToFrontTask(AppWindows &windows, TimerSource &timers, QObject *parent);
    void start();

private:
    struct Raised
    {
        QPointer<QWidget> window;
        AppWindows::Level originalLevel;
    };

    void makeKey();
    bool isRaised(QWidget *window) const;
    void finish();

    AppWindows &m_windows;
    TimerSource &m_timers;
    QList<Raised> m_raised;
    bool m_finished = false;
};
