/*
 * Builds the factory the application state uses to make recording sessions. Each call gets a fresh
 * CapturePlatform, creates a RecordingSession with the caller's callbacks and wraps it in a
 * RecordingSessionAdapter. The session's outcome is converted to the handle's own Outcome type
 * before the caller's onFinish sees it.
 */
#include "pipeline/RecordingSessionAdapter.h"

namespace {
RecordingSessionHandle::Outcome toHandleOutcome(const RecordingSession::Outcome &outcome)
{
    switch (outcome.kind) {
    case RecordingSession::Outcome::Kind::finished:
        return RecordingSessionHandle::Outcome::finished(outcome.movieFile);
    case RecordingSession::Outcome::Kind::failed:
        // A failed outcome carrying no error becomes a default RunError, which holds a
        // default-constructed Error, its first alternative.
        return RecordingSessionHandle::Outcome::failed(outcome.error.value_or(RunError{}));
    case RecordingSession::Outcome::Kind::cancelled:
        break;
    }
    // Cancelled outcomes end here, as does any kind the switch does not return for.
    return RecordingSessionHandle::Outcome::cancelled();
}
} // namespace

RecordingSessionFactory RecordingSessionAdapter::factory(std::function<CapturePlatform()> platform)
{
    return [platform = std::move(platform)](std::optional<SelectionRect> selection, QString microphoneDeviceId,
                                            RecordingSessionHandle::Callbacks callbacks) {
        auto onFinish = [finish = std::move(callbacks.onFinish)](const RecordingSession::Outcome &outcome) {
            if (finish)
                finish(toHandleOutcome(outcome));
        };
        auto session = RecordingSession::create(std::move(selection), std::move(microphoneDeviceId),
                                                std::move(callbacks.onElapsed), std::move(onFinish),
                                                std::move(callbacks.onAudioLevel), platform());
        return std::make_shared<RecordingSessionAdapter>(std::move(session));
    };
}
