#pragma once

#include <QString>

#include <atomic>
#include <thread>
#include <vector>

// Flashes the X root window white and, at the same instant, starts a 100 ms 1 kHz tone on a
// low-latency playback stream into a PulseAudio sink: a recording of both shows how far its
// audio and video tracks are apart. Runs on a thread of its own until stopped or done.
class SyncStimulus
{
public:
    SyncStimulus(QString sink, double firstAt, double period, int count);
    ~SyncStimulus();

    void start();
    void wait();
    bool isFinished() const { return m_finished; }
    // Seconds (steady clock, since start) at which each flash and tone began.
    std::vector<double> events() const { return m_events; }

private:
    void run();

    QString m_sink;
    double m_firstAt;
    double m_period;
    int m_count;
    std::vector<double> m_events;
    std::atomic<bool> m_finished{false};
    std::thread m_thread;
};
