#pragma once

#include <QObject>

#include <atomic>

// The shared state behind CancellationToken: a sticky flag and the signal that announces it.
class CancellationNotifier : public QObject
{
    Q_OBJECT
public:
    bool isCancelled() const { return m_cancelled.load(); }
    // True for the call that set the flag.
    bool setCancelled() { return !m_cancelled.exchange(true); }

signals:
    void cancelled();

private:
    std::atomic<bool> m_cancelled{false};
};
