#include "FakeRunServices.h"

RunServices FakeRunServices::services()
{
    RunServices services;
    services.processRecording = [this](QString movieFile, std::function<void(const QString &)> setStageLabel,
                                       CancellationToken token) {
        auto reply = std::make_shared<Deferred<Result<ProcessedRecording, RunError>>>();
        processCalls.push_back({std::move(movieFile), std::move(setStageLabel), std::move(token), reply});
        return awaitDeferred(reply);
    };
    services.transcribe = [this](QString audioFile, CancellationToken token) {
        auto reply = std::make_shared<Deferred<Result<Transcript, RunError>>>();
        transcribeCalls.push_back({std::move(audioFile), std::move(token), reply});
        return awaitDeferred(reply);
    };
    services.generatePrompt = [this](ProcessedRecording recording, Transcript transcript, CancellationToken token) {
        auto reply = std::make_shared<Deferred<Result<PromptGenerationResult, RunError>>>();
        generateCalls.push_back({std::move(recording), std::move(transcript), std::move(token), reply});
        return awaitDeferred(reply);
    };
    return services;
}
