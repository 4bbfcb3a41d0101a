#pragma once

#include "common/CancellationToken.h"
#include "common/Result.h"
#include "pipeline/RunError.h"

#include <QList>
#include <QString>

#include <QCoroTask>

#include <functional>

// The processed recording a run keeps: the narration, the sampled frames, the movie's duration
// and the working directory that holds them (owned by the application state once processed).
struct RunFrame
{
    QString file;            // JPEG in the working directory
    double timestampSeconds = 0;
    int index = 0;

    bool operator==(const RunFrame &) const = default;
};

struct RunRecording
{
    QString audioFile;       // "audio.m4a" in the working directory
    QList<RunFrame> frames;
    double durationSeconds = 0;
    QString workingDirectory;

    bool operator==(const RunRecording &) const = default;
};

// One timed segment of the transcript, and the whole transcript.
struct RunSegment
{
    double start = 0;
    double end = 0;
    QString text;
};

struct RunTranscript
{
    QList<RunSegment> segments;
    QString fullText; // as received, not trimmed
};

// A generated prompt with its token usage.
struct RunPrompt
{
    QString prompt;
    qint64 inputTokens = 0;
    qint64 outputTokens = 0;
    QString model;
};

// The three stages of a processing run, as the application state calls them (main thread).
// Arguments are taken by value: each call is a coroutine that outlives its caller's frame.
struct RunServices
{
    // Movie to audio, frames and manifest in a new working directory. setStageLabel shows the
    // processor's progress in the pill. On failure the processor has removed its working
    // directory. No cancellation: the caller drops a result it no longer wants.
    std::function<QCoro::Task<Result<RunRecording, RunError>>(QString movieFile,
                                                              std::function<void(const QString &)> setStageLabel)>
        processRecording;
    // Transcribes the audio file. Fails with a TranscriptionError (also when cancelled).
    std::function<QCoro::Task<Result<RunTranscript, RunError>>(QString audioFile, CancellationToken token)> transcribe;
    // Builds the timeline from the recording's frames and the transcript's segments and asks for
    // the prompt with the fixed system prompt. Fails with a PromptGenerationError.
    std::function<QCoro::Task<Result<RunPrompt, RunError>>(RunRecording recording, RunTranscript transcript,
                                                           CancellationToken token)>
        generatePrompt;
};
