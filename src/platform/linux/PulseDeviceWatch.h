#pragma once

#include "platform/Microphone.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

struct pa_context;
struct pa_threaded_mainloop;

// A subscription to the sound server's source events on a connection of its own (a threaded
// main loop). Every source event is passed to the main thread, where `changed` runs; events that
// arrive while one is still queued fold into it. When the server goes away the watch reports one
// last change (the devices are gone) and falls silent.
class PulseDeviceWatch final : public DeviceWatch
{
public:
    // Null when no server can be reached.
    static std::unique_ptr<PulseDeviceWatch> start(std::function<void()> changed);
    ~PulseDeviceWatch() override;

private:
    explicit PulseDeviceWatch(std::function<void()> changed);
    bool connect();
    void post();

    std::function<void()> m_changed;
    std::unique_ptr<QObject> m_receiver; // lives on the main thread; queued calls die with it
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    bool m_posted = false; // guarded by the loop's lock
    bool m_failedOnce = false;
};
