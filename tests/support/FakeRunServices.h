#pragma once

#include "Deferred.h"
#include "app/RunServices.h"

#include <deque>
#include <memory>

// The processor and the two services of a run, driven by the test: every call is recorded with
// the reply the test resolves later. Cancellation only shows in the recorded token: like a real
// call that was already on its way, a fake answers whenever the test resolves it.
class FakeRunServices
{
public:
    template <typename T>
    using Reply = std::shared_ptr<Deferred<Result<T, RunError>>>;

    struct ProcessCall
    {
        QString movieFile;
        std::function<void(const QString &)> setStageLabel;
        Reply<RunRecording> reply;
    };
    struct TranscribeCall
    {
        QString audioFile;
        CancellationToken token;
        Reply<RunTranscript> reply;
    };
    struct GenerateCall
    {
        RunRecording recording;
        RunTranscript transcript;
        CancellationToken token;
        Reply<RunPrompt> reply;
    };

    RunServices services();

    std::deque<ProcessCall> processCalls;
    std::deque<TranscribeCall> transcribeCalls;
    std::deque<GenerateCall> generateCalls;
};
