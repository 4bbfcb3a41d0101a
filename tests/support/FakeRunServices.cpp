#include "FakeRunServices.h"

RunServices FakeRunServices::services()
{
    RunServices services;
    services.processRecording = [this](QString movieFile, std::function<void(const QString &)> setStageLabel) {
        auto reply = std::make_shared<Deferred<Result<RunRecording, RunError>>>();
        processCalls.push_back({std::move(movieFile), std::move(setStageLabel), reply});
        return awaitDeferred(reply);
    };
    services.transcribe = [this](QString audioFile, CancellationToken token) {
        auto reply = std::make_shared<Deferred<Result<RunTranscript, RunError>>>();
        transcribeCalls.push_back({std::move(audioFile), std::move(token), reply});
        return awaitDeferred(reply);
    };
    services.generatePrompt = [this](RunRecording recording, RunTranscript transcript, CancellationToken token) {
        auto reply = std::make_shared<Deferred<Result<RunPrompt, RunError>>>();
        generateCalls.push_back({std::move(recording), std::move(transcript), std::move(token), reply});
        return awaitDeferred(reply);
    };
    return services;
}
