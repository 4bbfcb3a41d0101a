#include "platform/linux/PulseDeviceWatch.h"

#include "common/Log.h"

#include <QMetaObject>

#include <pulse/pulseaudio.h>

PulseDeviceWatch::PulseDeviceWatch(std::function<void()> changed)
    : m_changed(std::move(changed)), m_receiver(std::make_unique<QObject>())
{
}

std::unique_ptr<PulseDeviceWatch> PulseDeviceWatch::start(std::function<void()> changed)
{
    std::unique_ptr<PulseDeviceWatch> watch(new PulseDeviceWatch(std::move(changed)));
    if (!watch->begin())
        return nullptr;
    return watch;
}

PulseDeviceWatch::~PulseDeviceWatch()
{
    if (!m_loop)
        return;
    pa_threaded_mainloop_stop(m_loop); // joins the loop's thread: no callback runs after this
    dropContext();
    if (m_retry) {
        pa_mainloop_api *api = pa_threaded_mainloop_get_api(m_loop);
        api->time_free(m_retry);
    }
    pa_threaded_mainloop_free(m_loop);
}

bool PulseDeviceWatch::begin()
{
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop)
        return false;
    pa_threaded_mainloop_lock(m_loop);
    if (!connect() || pa_threaded_mainloop_start(m_loop) < 0) {
        pa_threaded_mainloop_unlock(m_loop);
        return false;
    }
    // Wait for the first try to settle, so that no event after start() is missed.
    while (m_link == Link::connecting)
        pa_threaded_mainloop_wait(m_loop);
    pa_threaded_mainloop_unlock(m_loop);
    return true;
}

bool PulseDeviceWatch::connect()
{
    m_link = Link::connecting;
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Lumko device watch");
    if (!m_context) {
        m_link = Link::down;
        Log::capture().error("device watch: no connection to the sound server can be made");
        return false;
    }
    pa_context_set_state_callback(
        m_context,
        [](pa_context *context, void *self) {
            auto *watch = static_cast<PulseDeviceWatch *>(self);
            const pa_context_state_t state = pa_context_get_state(context);
            if (state == PA_CONTEXT_READY) {
                pa_operation *op = pa_context_subscribe(
                    context, pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER),
                    [](pa_context *, int success, void *again) {
                        auto *subscriber = static_cast<PulseDeviceWatch *>(again);
                        if (success)
                            subscriber->subscribed();
                        else
                            subscriber->ended();
                    },
                    watch);
                if (op)
                    pa_operation_unref(op);
                else
                    watch->ended();
            } else if (!PA_CONTEXT_IS_GOOD(state)) {
                watch->ended();
            }
        },
        this);
    pa_context_set_subscribe_callback(
        m_context, [](pa_context *, pa_subscription_event_type_t, uint32_t, void *self) { static_cast<PulseDeviceWatch *>(self)->post(); },
        this);
    // Not PA_CONTEXT_NOFAIL: it waits only for a first server, and only for one that announces itself
    // on D-Bus; the timer below also covers a server that goes away later, whichever it is.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        ended();
    return true;
}

void PulseDeviceWatch::dropContext()
{
    if (!m_context)
        return;
    pa_context_set_state_callback(m_context, nullptr, nullptr);
    pa_context_set_subscribe_callback(m_context, nullptr, nullptr);
    pa_context_disconnect(m_context);
    pa_context_unref(m_context);
    m_context = nullptr;
}

void PulseDeviceWatch::subscribed()
{
    m_link = Link::subscribed;
    if (m_lost) {
        m_lost = false;
        Log::capture().notice("device watch: the sound server is reachable");
        post(); // the devices are there (again)
    }
    pa_threaded_mainloop_signal(m_loop, 0);
}

// The connection failed or ended: the devices are gone until a later try connects.
void PulseDeviceWatch::ended()
{
    if (m_link == Link::down)
        return; // a failure reported twice (by the state and by the call that failed)
    const bool wasSubscribed = m_link == Link::subscribed;
    m_link = Link::down;
    if (!m_lost) {
        m_lost = true;
        if (wasSubscribed)
            Log::capture().notice("device watch: the sound server went away — trying again every second");
        else
            Log::capture().notice("device watch: no sound server — trying again every second");
    }
    if (wasSubscribed)
        post();

    // The context is replaced on the timer, never inside its own callback. The timer belongs to the
    // main loop, not to the context that arms it, and runs on the monotonic clock.
    const pa_usec_t when = pa_rtclock_now() + pa_usec_t(std::chrono::microseconds(retryInterval).count());
    if (m_retry) {
        pa_context_rttime_restart(m_context, m_retry, when);
    } else {
        m_retry = pa_context_rttime_new(
            m_context, when,
            [](pa_mainloop_api *, pa_time_event *, const timeval *, void *self) {
                auto *watch = static_cast<PulseDeviceWatch *>(self);
                watch->dropContext();
                watch->connect();
            },
            this);
    }
    pa_threaded_mainloop_signal(m_loop, 0);
}

void PulseDeviceWatch::post()
{
    if (m_posted)
        return;
    m_posted = true;
    QMetaObject::invokeMethod(
        m_receiver.get(),
        [this] {
            pa_threaded_mainloop_lock(m_loop);
            m_posted = false;
            pa_threaded_mainloop_unlock(m_loop);
            if (m_changed)
                m_changed();
        },
        Qt::QueuedConnection);
}
