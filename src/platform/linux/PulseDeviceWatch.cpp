#include "platform/linux/PulseDeviceWatch.h"

#include "common/Log.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <pulse/pulseaudio.h>

PulseDeviceWatch::PulseDeviceWatch(std::function<void()> changed)
    : m_changed(std::move(changed)), m_receiver(std::make_unique<QObject>())
{
}

std::unique_ptr<PulseDeviceWatch> PulseDeviceWatch::start(std::function<void()> changed)
{
    std::unique_ptr<PulseDeviceWatch> watch(new PulseDeviceWatch(std::move(changed)));
    if (!watch->connect())
        return nullptr;
    return watch;
}

PulseDeviceWatch::~PulseDeviceWatch()
{
    if (m_loop) {
        pa_threaded_mainloop_stop(m_loop); // joins the loop's thread: no callback runs after this
        if (m_context) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        pa_threaded_mainloop_free(m_loop);
    }
}

bool PulseDeviceWatch::connect()
{
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop)
        return false;
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Lumko device watch");
    if (!m_context)
        return false;

    pa_context_set_state_callback(
        m_context,
        [](pa_context *context, void *self) {
            auto *watch = static_cast<PulseDeviceWatch *>(self);
            const pa_context_state_t state = pa_context_get_state(context);
            if (state == PA_CONTEXT_READY) {
                pa_operation *op = pa_context_subscribe(
                    context, pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SERVER), nullptr, nullptr);
                if (op)
                    pa_operation_unref(op);
            } else if (!PA_CONTEXT_IS_GOOD(state) && !watch->m_failedOnce) {
                watch->m_failedOnce = true;
                watch->post();
            }
            pa_threaded_mainloop_signal(watch->m_loop, 0);
        },
        this);
    pa_context_set_subscribe_callback(
        m_context, [](pa_context *, pa_subscription_event_type_t, uint32_t, void *self) { static_cast<PulseDeviceWatch *>(self)->post(); },
        this);

    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        return false;
    pa_threaded_mainloop_lock(m_loop);
    if (pa_threaded_mainloop_start(m_loop) < 0) {
        pa_threaded_mainloop_unlock(m_loop);
        return false;
    }
    // Wait until the connection is ready (or failed), so that no event after start() is missed.
    for (;;) {
        const pa_context_state_t state = pa_context_get_state(m_context);
        if (state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state))
            break;
        pa_threaded_mainloop_wait(m_loop);
    }
    const bool ready = pa_context_get_state(m_context) == PA_CONTEXT_READY;
    pa_threaded_mainloop_unlock(m_loop);
    if (!ready)
        Log::capture().error("device watch: the sound server refused the connection");
    return ready;
}

// On the loop's thread, under its lock.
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
