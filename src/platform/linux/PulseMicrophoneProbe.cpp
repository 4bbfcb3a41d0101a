#include "platform/linux/PulseMicrophoneProbe.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/introspect.h>
#include <pulse/thread-mainloop.h>

#include <algorithm>

PulseMicrophoneProbe::PulseMicrophoneProbe(std::chrono::milliseconds giveUpAfter)
    : m_askedAt(std::chrono::steady_clock::now()), m_giveUpAt(m_askedAt + giveUpAfter)
{
}

std::unique_ptr<PulseMicrophoneProbe> PulseMicrophoneProbe::start(std::chrono::milliseconds giveUpAfter)
{
    std::unique_ptr<PulseMicrophoneProbe> probe(new PulseMicrophoneProbe(giveUpAfter));
    if (!probe->begin())
        return nullptr;
    return probe;
}

PulseMicrophoneProbe::~PulseMicrophoneProbe()
{
    if (!m_loop)
        return;
    pa_threaded_mainloop_stop(m_loop); // joins the loop's thread: no callback runs after this
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context); // drops the question under way with its callback
        pa_context_unref(m_context);
    }
    pa_threaded_mainloop_free(m_loop);
}

bool PulseMicrophoneProbe::begin()
{
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop)
        return false;
    pa_threaded_mainloop_set_name(m_loop, "lumko-mic-probe");
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Lumko");
    if (!m_context)
        return false;
    pa_context_set_state_callback(
        m_context,
        [](pa_context *context, void *self) {
            auto *probe = static_cast<PulseMicrophoneProbe *>(self);
            const pa_context_state_t state = pa_context_get_state(context);
            if (state == PA_CONTEXT_READY)
                probe->ready();
            else if (!PA_CONTEXT_IS_GOOD(state))
                probe->failed();
        },
        this);
    // The loop does not run yet: nothing else touches the context.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        failed();
        return true;
    }
    return pa_threaded_mainloop_start(m_loop) >= 0;
}

PulseMicrophoneProbe::State PulseMicrophoneProbe::wait(std::chrono::steady_clock::time_point until)
{
    std::unique_lock lock(m_mutex);
    m_settled.wait_until(lock, std::min(until, m_giveUpAt), [this] { return m_state != State::asking; });
    if (m_state == State::asking && std::chrono::steady_clock::now() >= m_giveUpAt)
        m_state = State::gaveUp; // an answer after this is not taken
    return m_state;
}

PulseMicrophoneProbe::Answer PulseMicrophoneProbe::answer() const
{
    std::lock_guard lock(m_mutex);
    return m_answer;
}

std::chrono::steady_clock::time_point PulseMicrophoneProbe::answeredAt() const
{
    std::lock_guard lock(m_mutex);
    return m_settledAt;
}

void PulseMicrophoneProbe::settle(State state, Answer answer)
{
    std::lock_guard lock(m_mutex);
    if (m_state != State::asking)
        return; // settled already: a failure may be told both by the state and by the call that failed
    m_settledAt = std::chrono::steady_clock::now();
    if (m_settledAt >= m_giveUpAt)
        state = State::gaveUp; // the asker has stopped waiting for this answer
    m_state = state;
    m_answer = answer;
    m_settled.notify_all();
}

void PulseMicrophoneProbe::failed()
{
    switch (pa_context_errno(m_context)) {
    case PA_ERR_ACCESS:
    case PA_ERR_AUTHKEY:
        settle(State::answered, Answer::denied);
        break;
    case PA_ERR_TIMEOUT:
        settle(State::gaveUp); // libpulse stopped waiting: the server still said nothing
        break;
    default:
        settle(State::answered, Answer::unavailable); // no server to ask, or it went away
        break;
    }
}

void PulseMicrophoneProbe::ready()
{
    // A server without any input has no microphone to give: the monitors of its outputs do not count.
    pa_operation *operation = pa_context_get_source_info_list(
        m_context,
        [](pa_context *, const pa_source_info *info, int eol, void *self) {
            auto *probe = static_cast<PulseMicrophoneProbe *>(self);
            if (eol < 0)
                probe->failed();
            else if (eol > 0)
                probe->settle(State::answered, probe->m_inputs > 0 ? Answer::authorized : Answer::unavailable);
            else if (info && info->monitor_of_sink == PA_INVALID_INDEX)
                ++probe->m_inputs;
        },
        this);
    if (operation)
        pa_operation_unref(operation); // the question goes on; only the context is kept
    else
        failed();
}
