#pragma once

#include "common/CancellationToken.h"
#include "common/Result.h"
#include "pipeline/ProcessedRecording.h"
#include "pipeline/PromptGenerationResult.h"
#include "pipeline/RunError.h"
#include "pipeline/Transcript.h"

#include <QString>

#include <QCoroTask>

#include <functional>

// The three stages of a processing run, as the application state calls them (main thread).
// Arguments are taken by value: each call is a coroutine that outlives its caller's frame.
// makeLiveRunServices() builds them over the real processor and the hosted service.
struct RunServices
{
    // Movie to audio, frames and manifest in a new working directory (owned by the caller once
    // returned). setStageLabel shows the processor's progress in the pill. On failure the
    // processor has removed its working directory. Cancelling the token stops the work under way
    // (it then fails); the caller drops any result it no longer wants either way.
    std::function<QCoro::Task<Result<ProcessedRecording, RunError>>(
        QString movieFile, std::function<void(const QString &)> setStageLabel, CancellationToken token)>
        processRecording;
    // Transcribes the audio file. Fails with a TranscriptionError (also when cancelled).
    std::function<QCoro::Task<Result<Transcript, RunError>>(QString audioFile, CancellationToken token)> transcribe;
    // Builds the timeline from the recording's frames and the transcript's segments and asks for
    // the prompt with the fixed system prompt. Fails with a PromptGenerationError.
    std::function<QCoro::Task<Result<PromptGenerationResult, RunError>>(
        ProcessedRecording recording, Transcript transcript, CancellationToken token)>
        generatePrompt;
};
