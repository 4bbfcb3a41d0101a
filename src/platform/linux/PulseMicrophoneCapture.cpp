/*
 * Records mono 32-bit float audio from one sound server source on a PulseAudio threaded main loop
 * and hands each read to the handler set by addOutput(). startRunning() connects the context and
 * then the record stream, waiting on the loop's condition under its lock while the state callbacks
 * and a timer signal it. Once running, the read callback stamps each fragment with a presentation
 * time from m_timeline and passes it on, and the first failure of context or stream goes to the
 * runtime error handler. stopRunning() detaches the callbacks, disconnects and joins the loop
 * thread.
 */
#include "platform/linux/PulseMicrophoneCapture.h"

#include "platform/MediaClock.h"
#include "platform/linux/SoundServerTimeLimit.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>

namespace {
// Byte counts from the server are divided by this to get frames, and fragsize is built from it.
constexpr int bytesPerFrame = 4; // float32, mono
}

PulseMicrophoneCapture::PulseMicrophoneCapture(QString sourceName) : m_sourceName(std::move(sourceName)) {}

PulseMicrophoneCapture::~PulseMicrophoneCapture() { stopRunning(); }

bool PulseMicrophoneCapture::addOutput(SampleHandler handler, const QString &queueLabel)
{
    // The output cannot change once a loop exists, because the loop thread reads m_handler for
    // every fragment.
    if (m_loop || !handler)
        return false;
    m_handler = std::move(handler);
    m_queueLabel = queueLabel;
    return true;
}

void PulseMicrophoneCapture::setRuntimeErrorHandler(RuntimeErrorHandler handler)
{
    // The loop thread calls m_runtimeError with the loop's lock held, so while a loop exists the
    // handler is swapped only under that lock.
    if (m_loop)
        pa_threaded_mainloop_lock(m_loop);
    m_runtimeError = std::move(handler);
    if (m_loop)
        pa_threaded_mainloop_unlock(m_loop);
}

Error PulseMicrophoneCapture::pulseError(int code, const char *what) const
{
    return Error(ErrorDomain::audio, code, QStringLiteral("%1: %2").arg(QString::fromUtf8(what), QString::fromUtf8(pa_strerror(code))));
}

Error PulseMicrophoneCapture::serverGone(pa_context *context) const
{
    return Error(ErrorDomain::audio, int(AudioErrorCode::serverGone),
                 QStringLiteral("sound server connection lost: %1").arg(QString::fromUtf8(pa_strerror(pa_context_errno(context)))));
}

std::optional<Error> PulseMicrophoneCapture::startRunning()
{
    // A second start while a loop exists does nothing and reports success.
    if (m_loop)
        return std::nullopt;
    if (!m_handler)
        return Error(ErrorDomain::audio, PA_ERR_INVALID, QStringLiteral("no output"));

    m_loop = pa_threaded_mainloop_new();
    // Linux thread names hold at most 15 bytes plus the terminator, so the label is cut to fit.
    pa_threaded_mainloop_set_name(m_loop, m_queueLabel.toUtf8().left(15).constData());
    m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), "Lumko");
    pa_context_set_state_callback(m_context, &PulseMicrophoneCapture::contextStateChanged, this);
    // With PA_CONTEXT_NOAUTOSPAWN no server is spawned when none runs.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
        const Error error = pulseError(pa_context_errno(m_context), "pa_context_connect");
        stopRunning();
        return error;
    }
    // The lock is taken before the thread starts, so no state callback can signal before this
    // thread is waiting on the condition.
    pa_threaded_mainloop_lock(m_loop);
    if (pa_threaded_mainloop_start(m_loop) < 0) {
        pa_threaded_mainloop_unlock(m_loop);
        stopRunning();
        return Error(ErrorDomain::audio, PA_ERR_INTERNAL, QStringLiteral("pa_threaded_mainloop_start"));
    }
    // A server that keeps the connection but never answers must not keep the start waiting; one that
    // answers, however slowly, is waited for: each of its answers gives it the whole step again.
    m_startTimedOut = false;
    const auto stepDeadline = [] {
        return pa_rtclock_now() + pa_usec_t(std::chrono::microseconds(SoundServerTimeLimit::captureStep).count());
    };
    // One timer serves both connection steps: when it fires it sets m_startTimedOut and wakes the
    // waiter, which then fails with serverNotAnswering.
    pa_time_event *deadline = pa_context_rttime_new(
        m_context, stepDeadline(),
        [](pa_mainloop_api *, pa_time_event *, const timeval *, void *self) {
            auto *capture = static_cast<PulseMicrophoneCapture *>(self);
            capture->m_startTimedOut = true;
            pa_threaded_mainloop_signal(capture->m_loop, 0);
        },
        this);
    // Called when the server moved the context on: it clears a timeout that fired in the same
    // wake-up and gives the next step a full captureStep.
    const auto answered = [&] {
        m_startTimedOut = false;
        pa_context_rttime_restart(m_context, deadline, stepDeadline());
    };
    // Frees the timer while the lock is still held, then unlocks because stopRunning() takes the
    // lock itself.
    const auto fail = [&](const Error &error) {
        pa_threaded_mainloop_get_api(m_loop)->time_free(deadline);
        pa_threaded_mainloop_unlock(m_loop);
        stopRunning();
        return error;
    };
    const auto timedOut = [](const char *what) {
        return Error(ErrorDomain::audio, int(AudioErrorCode::serverNotAnswering),
                     QStringLiteral("%1: %2").arg(QString::fromUtf8(what), QString::fromUtf8(pa_strerror(PA_ERR_TIMEOUT))));
    };

    // `seen` starts as the state before any wait, so only a change the server made restarts the
    // timer; a ready or failed context is checked before a timeout that fired at the same time.
    for (pa_context_state_t seen = pa_context_get_state(m_context);;) {
        const pa_context_state_t state = pa_context_get_state(m_context);
        if (state == PA_CONTEXT_READY)
            break;
        if (!PA_CONTEXT_IS_GOOD(state))
            return fail(pulseError(pa_context_errno(m_context), "pa_context_connect"));
        if (state != seen) {
            seen = state;
            answered();
        }
        if (m_startTimedOut)
            return fail(timedOut("pa_context_connect"));
        // Releases the lock while waiting; the state callbacks and the timer signal the condition.
        pa_threaded_mainloop_wait(m_loop);
    }
    // The stream's connection gets one captureStep counted from here, because its state changes do
    // not restart the timer.
    answered();

    const pa_sample_spec format{PA_SAMPLE_FLOAT32LE, uint32_t(sampleRate), 1};
    m_stream = pa_stream_new(m_context, "Narration", &format, nullptr);
    if (!m_stream)
        return fail(pulseError(pa_context_errno(m_context), "pa_stream_new"));
    pa_stream_set_state_callback(m_stream, &PulseMicrophoneCapture::streamStateChanged, this);
    pa_stream_set_read_callback(m_stream, &PulseMicrophoneCapture::streamReadable, this);
    // The default fragment is about 2 s: far too coarse for a level meter and for timing.
    pa_buffer_attr attributes;
    attributes.maxlength = uint32_t(-1);
    attributes.tlength = attributes.prebuf = attributes.minreq = uint32_t(-1);
    // The server sizes its fragments from this under PA_STREAM_ADJUST_LATENCY, and -1 leaves the
    // other fields to the server; at 48000 Hz and 20 ms this would be 960 frames, or 3840 bytes.
    attributes.fragsize = uint32_t(sampleRate * fragmentMilliseconds / 1000 * bytesPerFrame);
    const QByteArray source = m_sourceName.toUtf8();
    // Timing updates and interpolation keep pa_stream_get_latency() answering in the read
    // callback; PA_STREAM_DONT_MOVE makes the loss of this source fail the stream rather than move
    // it.
    const auto flags = pa_stream_flags_t(PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE
                                         | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_DONT_MOVE);
    // An empty source name passes null, which asks for the server's default source.
    if (pa_stream_connect_record(m_stream, source.isEmpty() ? nullptr : source.constData(), &attributes, flags) < 0)
        return fail(pulseError(pa_context_errno(m_context), "pa_stream_connect_record"));
    for (;;) {
        const pa_stream_state_t state = pa_stream_get_state(m_stream);
        if (state == PA_STREAM_READY)
            break;
        if (!PA_STREAM_IS_GOOD(state))
            return fail(pulseError(pa_context_errno(m_context), "pa_stream_connect_record"));
        if (m_startTimedOut)
            return fail(timedOut("pa_stream_connect_record"));
        pa_threaded_mainloop_wait(m_loop);
    }
    // m_running is set under the lock, so from here on the callbacks report failures and deliver
    // samples.
    pa_threaded_mainloop_get_api(m_loop)->time_free(deadline);
    m_running = true;
    pa_threaded_mainloop_unlock(m_loop);
    return std::nullopt;
}

void PulseMicrophoneCapture::stopRunning()
{
    if (!m_loop)
        return;
    pa_threaded_mainloop_lock(m_loop);
    m_running = false;
    // Cleared first, so nothing from the teardown below reaches the caller's error handler.
    m_runtimeError = {};
    if (m_stream) {
        // Callbacks are detached before disconnecting, so the disconnect's own state changes run
        // no code of this object.
        pa_stream_set_read_callback(m_stream, nullptr, nullptr);
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    // The lock is released before stopping, because the stop waits for the loop thread to finish.
    pa_threaded_mainloop_unlock(m_loop);
    pa_threaded_mainloop_stop(m_loop); // joins the loop's thread: no callback runs after this
    pa_threaded_mainloop_free(m_loop);
    m_loop = nullptr;
}

void PulseMicrophoneCapture::contextStateChanged(pa_context *context, void *self)
{
    auto *capture = static_cast<PulseMicrophoneCapture *>(self);
    const pa_context_state_t state = pa_context_get_state(context);
    // Before m_running, failures are seen by startRunning()'s wait loop instead; after it, they go
    // to the runtime error handler.
    if (capture->m_running && !PA_CONTEXT_IS_GOOD(state))
        capture->reportRuntimeError(capture->serverGone(context));
    // Always signals, so a start that is waiting looks at the new state.
    pa_threaded_mainloop_signal(capture->m_loop, 0);
}

void PulseMicrophoneCapture::streamStateChanged(pa_stream *stream, void *self)
{
    auto *capture = static_cast<PulseMicrophoneCapture *>(self);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (capture->m_running && !PA_STREAM_IS_GOOD(state)) {
        // A stream also fails when its connection ends: that is the server gone, not the source.
        pa_context *context = pa_stream_get_context(stream);
        capture->reportRuntimeError(PA_CONTEXT_IS_GOOD(pa_context_get_state(context))
                                        ? capture->pulseError(pa_context_errno(context), "microphone stream failed")
                                        : capture->serverGone(context));
    }
    pa_threaded_mainloop_signal(capture->m_loop, 0);
}

void PulseMicrophoneCapture::reportRuntimeError(const Error &error)
{
    // Main loop thread, lock held.
    if (m_failed)
        return;
    // Only the first failure is passed on: a lost connection fails both context and stream, and
    // the second report is dropped.
    m_failed = true;
    if (m_runtimeError)
        m_runtimeError(error);
}

void PulseMicrophoneCapture::streamReadable(pa_stream *, size_t, void *self)
{
    static_cast<PulseMicrophoneCapture *>(self)->readAvailable();
}

void PulseMicrophoneCapture::readAvailable()
{
    // Drains everything readable in one callback, one peeked fragment at a time, each followed by
    // pa_stream_drop() before the next peek.
    while (m_stream && pa_stream_readable_size(m_stream) > 0) {
        const void *data = nullptr;
        size_t bytes = 0;
        if (pa_stream_peek(m_stream, &data, &bytes) < 0)
            return;
        // Zero bytes means the buffer is empty, so nothing was peeked and nothing is dropped.
        if (bytes == 0)
            return;
        // A partial frame at the end is left out of both the count and the copy.
        const int frames = int(bytes / bytesPerFrame);
        const int64_t now = MediaClock::nowNs();
        // The first sample still unread was taken `latency` ago. A negative latency (the server's
        // clock, interpolated, trails what was read) counts as none: such a buffer never seems late.
        pa_usec_t latency = 0;
        int negative = 0;
        std::optional<int64_t> latencyNs;
        if (pa_stream_get_latency(m_stream, &latency, &negative) == 0)
            latencyNs = negative ? 0 : int64_t(latency) * 1000;
        const AudioTimeline::Placement placed = m_timeline.place(now, latencyNs, frames);

        AudioBuffer buffer;
        buffer.format = AudioFormat::float32(1, sampleRate);
        buffer.ptsNs = placed.ptsNs;
        // Null data with nonzero bytes is a hole in the stream; it becomes zeros of the same
        // length, so the timeline stays continuous.
        if (data)
            buffer.data = QByteArray(static_cast<const char *>(data), qsizetype(frames) * bytesPerFrame);
        else
            buffer.data = QByteArray(qsizetype(frames) * bytesPerFrame, '\0'); // a hole: silence
        // The bytes were copied into buffer.data above, so the server's memory is released before
        // the handler runs.
        pa_stream_drop(m_stream);
        // Reads that arrive during start, before m_running, are placed on the timeline but not
        // delivered.
        if (m_running && m_handler)
            m_handler(buffer);
    }
}
