/*
 * Builds RunServices whose three functions record their arguments with a fresh reply and return a
 * task waiting on it, so the test decides when and how each call ends. Each reply holds the
 * leftUnanswered error until resolved. The lambdas capture this, so FakeRunServices must outlive
 * them.
 */
#include "FakeRunServices.h"

RunError FakeRunServices::leftUnanswered()
{
    return Error(ErrorDomain::cancelled, 0, QStringLiteral("left unanswered by the test"));
}

namespace {
template <typename T>
FakeRunServices::Reply<T> makeReply()
{
    return std::make_shared<Deferred<Result<T, RunError>>>(fail(FakeRunServices::leftUnanswered()));
}
} // namespace

RunServices FakeRunServices::services()
{
    RunServices services;
    services.processRecording = [this](QString movieFile, std::function<void(const QString &)> setStageLabel,
                                       CancellationToken token) {
        auto reply = makeReply<ProcessedRecording>();
        // The call is recorded before waiting, so the test finds it in processCalls as soon as the
        // call is made.
        processCalls.push_back({std::move(movieFile), std::move(setStageLabel), std::move(token), reply});
        return awaitDeferred(reply);
    };
    services.transcribe = [this](QString audioFile, CancellationToken token) {
        auto reply = makeReply<Transcript>();
        transcribeCalls.push_back({std::move(audioFile), std::move(token), reply});
        return awaitDeferred(reply);
    };
    services.generatePrompt = [this](ProcessedRecording recording, Transcript transcript, CancellationToken token) {
        auto reply = makeReply<PromptGenerationResult>();
        generateCalls.push_back({std::move(recording), std::move(transcript), std::move(token), reply});
        return awaitDeferred(reply);
    };
    return services;
}
