#pragma once

#include "platform/Microphone.h"
#include "platform/linux/AudioTimeline.h"

#include <atomic>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

// Reads one PulseAudio source (PipeWire serves the same API) as 32-bit float mono 44.1 kHz, in
// 20 ms fragments, on a main loop thread of its own. Each buffer is stamped with the media clock
// time of its first sample by an AudioTimeline fed with the arrival time less the reported
// latency: samples the server never delivered (a hang, a suspended source, an overrun) leave a
// hole in the stamps as long as they would have lasted. A failed server connection or stream
// while running is a runtime error; a connection that ended (the server stopped or restarted) is
// AudioErrorCode::serverGone, whichever of the two tells it first.
// Time limits: startRunning() waits for as long as the server keeps answering, and gives up when
// it leaves a step of the start unanswered for SoundServerTimeLimit::captureStep (a stopped or hung
// server), failing with AudioErrorCode::serverNotAnswering; stopRunning() and the destructor never wait on the server
// (they only close the connection and join the loop's thread).
class PulseMicrophoneCapture : public MicrophoneCapture
{
public:
    static constexpr int sampleRate = 44100;
    static constexpr int fragmentMilliseconds = 20;

    explicit PulseMicrophoneCapture(QString sourceName);
    ~PulseMicrophoneCapture() override;

    bool addOutput(SampleHandler handler, const QString &queueLabel) override;
    void setRuntimeErrorHandler(RuntimeErrorHandler handler) override;
    std::optional<Error> startRunning() override;
    void stopRunning() override;

private:
    static void contextStateChanged(pa_context *context, void *self);
    static void streamStateChanged(pa_stream *stream, void *self);
    static void streamReadable(pa_stream *stream, size_t bytes, void *self);
    void readAvailable();
    void reportRuntimeError(const Error &error);
    Error pulseError(int code, const char *what) const;
    // The connection ended while running (AudioErrorCode::serverGone).
    Error serverGone(pa_context *context) const;

    QString m_sourceName;
    QString m_queueLabel;
    SampleHandler m_handler;
    RuntimeErrorHandler m_runtimeError; // guarded by the main loop lock
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    bool m_running = false;      // guarded by the main loop lock
    bool m_failed = false;       // guarded by the main loop lock
    bool m_startTimedOut = false; // guarded by the main loop lock
    AudioTimeline m_timeline{sampleRate}; // main loop thread
};
