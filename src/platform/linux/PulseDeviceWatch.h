#pragma once

#include "platform/Microphone.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

struct pa_context;
struct pa_threaded_mainloop;
struct pa_time_event;

// A subscription to the sound server's source events on a connection of its own (a threaded
// main loop). Every source event is passed to the main thread, where `changed` runs; events that
// arrive while one is still queued fold into it. The watch follows the server for as long as it
// lives: when the connection ends (the server is stopped or restarted) it reports one change (the
// devices are gone) and tries again every `retryInterval` with a fresh connection, logging once
// when the server is lost and once when it is back; connected again, it subscribes and reports a
// change, so that the caller lists the devices anew. A watch started while no server runs waits
// the same way.
// Threading: made and destroyed on the main thread; `changed` only ever runs there, never after
// the destructor. The connection lives on the loop's thread; the destructor stops that thread
// (which never waits on the server) before anything is freed.
class PulseDeviceWatch final : public DeviceWatch
{
public:
    static constexpr std::chrono::milliseconds retryInterval{1000};

    // Null only when libpulse cannot make its main loop or a connection; a missing sound server is
    // waited for.
    static std::unique_ptr<PulseDeviceWatch> start(std::function<void()> changed);
    ~PulseDeviceWatch() override;

private:
    enum class Link { connecting, subscribed, down };

    explicit PulseDeviceWatch(std::function<void()> changed);
    bool begin();
    // The rest runs on the loop's thread or under its lock.
    bool connect(); // false when libpulse cannot make a context
    void dropContext();
    void subscribed();
    void ended();
    void post();

    std::function<void()> m_changed;
    std::unique_ptr<QObject> m_receiver; // lives on the main thread; queued calls die with it
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr; // a fresh one for every try
    pa_time_event *m_retry = nullptr;
    Link m_link = Link::connecting;
    bool m_lost = false;   // since the last connection: logged once, reported when back
    bool m_posted = false; // a change is queued for the main thread
};
