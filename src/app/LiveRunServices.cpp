/*
 * Turns the keyring store and the hosted-service clients into the RunServices callbacks a run
 * uses. keychainApiKeySource wraps a copy of the store in a reader that logs keyring failures.
 * makeLiveRunServices builds one OpenAIClient over that key source, makes the transcription and
 * generation services from it, and adds a recording processor over the media. Each callback holds
 * its service by shared_ptr and passes it by value into a coroutine; the transcription and
 * generation coroutines turn their own error types into RunError.
 */
#include "app/LiveRunServices.h"

#include "common/Log.h"
#include "platform/SecretStore.h"
#include "pipeline/OpenAIPromptGenerationService.h"
#include "pipeline/OpenAITranscriptionService.h"
#include "pipeline/RecordingProcessor.h"
#include "pipeline/SystemPrompt.h"
#include "pipeline/Timeline.h"

namespace {

// Each stage holds its service in its own frame: the application state may drop its services
// while a stage is still running.

const char *keyringReason(const Error &error)
{
    // Errors from other domains, and the keyring's own failed code, are logged as "failed".
    if (error.domain() != ErrorDomain::keyring)
        return "failed";
    switch (static_cast<KeyringErrorCode>(error.code())) {
    case KeyringErrorCode::unavailable: return "unavailable";
    case KeyringErrorCode::accessDenied: return "accessDenied";
    case KeyringErrorCode::timedOut: return "timedOut";
    case KeyringErrorCode::invalidText: return "invalidText";
    case KeyringErrorCode::failed: break;
    }
    return "failed";
}

QCoro::Task<Result<std::optional<QString>, Error>> readKey(KeychainStore store)
{
    // The store arrives by value, so the coroutine owns its copy; copies share the same
    // SecretStore pointer.
    Result<std::optional<QString>, Error> key = co_await store.read();
    // The keyring's reason, never the key (a failed read has none to show anyway).
    if (!key)
        Log::state().error("couldn’t read the API key from the keyring: %1: %2",
                           Log::pub(QString::fromLatin1(keyringReason(key.error()))),
                           Log::priv(key.error().description()));
    // The result goes back unchanged, failure included; the caller decides what a failed read
    // means for the run.
    co_return key;
}

QCoro::Task<Result<ProcessedRecording, RunError>> process(std::shared_ptr<RecordingProcessor> processor,
                                                          QString movieFile,
                                                          RecordingProcessor::StageLabelSink setStageLabel,
                                                          CancellationToken token)
{
    Result<ProcessedRecording, RunError> processed =
        co_await processor->process(std::move(movieFile), std::move(setStageLabel), std::move(token));
    co_return processed;
}

QCoro::Task<Result<Transcript, RunError>> transcribe(std::shared_ptr<OpenAITranscriptionService> service,
                                                     QString audioFile, CancellationToken token)
{
    Result<Transcript, TranscriptionError> transcript =
        co_await service->transcribe(std::move(audioFile), std::move(token));
    if (!transcript)
        co_return fail(RunError(transcript.error()));
    co_return std::move(transcript).value();
}

QCoro::Task<Result<PromptGenerationResult, RunError>> generate(std::shared_ptr<OpenAIPromptGenerationService> service,
                                                               ProcessedRecording recording, Transcript transcript,
                                                               CancellationToken token)
{
    // Timeline frames carry only the seconds and the URL, so a frame at 2.5 seconds becomes {2.5,
    // url}.
    QList<TimelineItem::Frame> frames;
    frames.reserve(recording.frames.size());
    for (const ExtractedFrame &frame : recording.frames)
        frames.append({frame.timestamp.seconds(), frame.url});
    // How frames and segments are merged is left to buildTimeline.
    QList<TimelineItem> timeline = buildTimeline(frames, transcript.segments);
    QString systemPrompt = SystemPrompt::text();
    Result<PromptGenerationResult, PromptGenerationError> result =
        co_await service->generatePrompt(std::move(timeline), std::move(systemPrompt), std::move(token));
    if (!result)
        co_return fail(RunError(result.error()));
    co_return std::move(result).value();
}

} // namespace

ApiKeySource keychainApiKeySource(const KeychainStore &store)
{
    // Each call starts a fresh read through the lambda's copy of the store, whose SecretStore must
    // still exist then.
    return [store] { return readKey(store); };
}

RunServices makeLiveRunServices(OpenAIClient::Settings settings, ApiKeySource keySource,
                                std::shared_ptr<MovieMedia> media)
{
    // Both services are made from this one client, so they share the key source and the settings.
    const OpenAIClient client(std::move(keySource), std::move(settings));
    auto processor = std::make_shared<RecordingProcessor>(std::move(media));
    auto transcription = std::make_shared<OpenAITranscriptionService>(client);
    auto generation = std::make_shared<OpenAIPromptGenerationService>(client);

    RunServices services;
    // The stage-label sink arrives as a std::function and is passed on as the processor's
    // StageLabelSink.
    services.processRecording = [processor](QString movieFile, std::function<void(const QString &)> setStageLabel,
                                            CancellationToken token) {
        return process(processor, std::move(movieFile), std::move(setStageLabel), std::move(token));
    };
    services.transcribe = [transcription](QString audioFile, CancellationToken token) {
        return transcribe(transcription, std::move(audioFile), std::move(token));
    };
    services.generatePrompt = [generation](ProcessedRecording recording, Transcript transcript,
                                           CancellationToken token) {
        return generate(generation, std::move(recording), std::move(transcript), std::move(token));
    };
    return services;
}
