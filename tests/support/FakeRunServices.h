#pragma once

#include "Deferred.h"
#include "app/RunServices.h"

#include <deque>
#include <memory>

// The processor and the two services of a run, driven by the test: every call is recorded with
// the reply the test resolves later. Cancellation only shows in the recorded token: like a real
// call that was already on its way, a fake answers whenever the test resolves it. A call still
// unanswered when the test ends is answered as cancelled.
class FakeRunServices
{
public:
    template <typename T>
    using Reply = std::shared_ptr<Deferred<Result<T, RunError>>>;

    struct ProcessCall
    {
        QString movieFile;
        std::function<void(const QString &)> setStageLabel;
        CancellationToken token;
        Reply<ProcessedRecording> reply;
    };
    struct TranscribeCall
    {
        QString audioFile;
        CancellationToken token;
        Reply<Transcript> reply;
    };
    struct GenerateCall
    {
        ProcessedRecording recording;
        Transcript transcript;
        CancellationToken token;
        Reply<PromptGenerationResult> reply;
    };

    RunServices services();
    // What a call still unanswered when the test ends gets: a cancelled wait.
    static RunError leftUnanswered();

    std::deque<ProcessCall> processCalls;
    std::deque<TranscribeCall> transcribeCalls;
    std::deque<GenerateCall> generateCalls;
};
