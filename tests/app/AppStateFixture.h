/*
 * Builds an AppState over a fake session factory, fake run services, permissions, a crash-report
 * sink and a prompt-history list, and gives tests drivers that push one run forward stage by
 * stage. Each driver builds on the one before it: record starts a session, recordAndFinish stops
 * and finalizes it, reachTranscription resolves processing with a directory from makeRecording,
 * reachGeneration resolves transcription, and reachDone or reachGenerationFailure resolves
 * generation. Drivers always resolve the last call in each service list, so after a dismiss they
 * act on the newest run.
 */
#pragma once

#include "app/AppState.h"
#include "support/CrashReportRecorder.h"
#include "support/FakeRecordingPermissions.h"
#include "support/FakeRecordingSession.h"
#include "support/FakeRunServices.h"
#include "support/Listed.h"
#include "support/LogLineRecorder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <ostream>

// Lets gtest print a QString in failure messages as quoted text.
inline void PrintTo(const QString &text, std::ostream *out) { *out << '"' << text.toStdString() << '"'; }

// An application state over fakes, with drivers that walk a run to any point.
class AppStateFixture : public ::testing::Test
{
protected:
    using R = RecordingFailureReason;
    using S = RecordingState;

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The free-space callback reads freeBytes on every call, so a test that sets it to zero
        // before starting sees a full disk.
        app = std::make_unique<AppState>(sessions.factory(), services.services(), [this] { return freeBytes; });
        app->setPermissions(permissions.permissions());
        app->setCrashReportSink(reports.sink());
        // Every prompt the state stores as recent is appended to history, which tests compare with
        // the expected prompts.
        app->setRecentPromptStore([this](const QString &prompt) { history << prompt; });
    }

    // Lets go of what queued calls still hold (sessions released inside their own callback).
    static void drainPostedEvents() { QCoreApplication::sendPostedEvents(); }

    // An empty path counts as absent, so checks on a movie or directory that a case never made
    // still pass.
    static bool exists(const QString &path) { return !path.isEmpty() && QFileInfo::exists(path); }

    static SelectionRect areaSelection()
    {
        // A 400 by 300 area at (100, 200) on screen DP-1; tests compare the active selection with
        // this value.
        return {QRectF(100, 200, 400, 300), QStringLiteral("DP-1"), SelectionRect::Target::area()};
    }

    // Starts a session and lets its start succeed: state recording.
    std::shared_ptr<FakeRecordingSession> record(const std::optional<SelectionRect> &selection = areaSelection())
    {
        app->startRecording(selection, QStringLiteral("mic-1"));
        auto session = sessions.last();
        session->startSucceeds();
        return session;
    }

    // A recording stopped and finished: state processing, processor called.
    std::shared_ptr<FakeRecordingSession> recordAndFinish()
    {
        auto session = record();
        app->stop();
        session->completeFinalization();
        return session;
    }

    // A working directory as the processor leaves it.
    ProcessedRecording makeRecording(double durationSeconds = 90)
    {
        // workCount gives each call a fresh numbered directory, so several runs in one test never
        // share files.
        const QString work = QDir(dir.path()).filePath(QStringLiteral("lumko-work-%1").arg(++workCount));
        QDir().mkpath(work);
        ProcessedRecording recording;
        recording.workingDirectory = work;
        recording.audioURL = QDir(work).filePath(QStringLiteral("audio.m4a"));
        recording.duration = MediaTime::fromSeconds(durationSeconds, 600);
        QFile audio(recording.audioURL);
        (void)audio.open(QIODevice::WriteOnly);
        // Two empty frame files named with a three-digit zero-padded index, frame-000.jpg and
        // frame-001.jpg, at i*1200 over a timescale of 600, that is 0 and 2 seconds.
        for (int i = 0; i < 2; ++i) {
            const QString frame = QDir(work).filePath(QStringLiteral("frame-%1.jpg").arg(i, 3, 10, QLatin1Char('0')));
            QFile f(frame);
            (void)f.open(QIODevice::WriteOnly);
            recording.frames.append({frame, MediaTime{i * 1200, 600}, i});
        }
        return recording;
    }

    // Processing succeeded: state processing, transcription requested.
    ProcessedRecording reachTranscription()
    {
        recordAndFinish();
        ProcessedRecording recording = makeRecording();
        Listed::last(services.processCalls).reply->resolve(recording);
        return recording;
    }

    static Transcript transcript(const QString &fullText = QStringLiteral("Make this button blue, please."))
    {
        // One segment from 0 to 2.5 seconds that carries the whole text, followed by the same text
        // as the transcript's full text.
        return {{{0.0, 2.5, fullText}}, fullText};
    }

    static PromptGenerationResult prompt(const QString &text = QStringLiteral("# Task\nMake the button blue."))
    {
        // The prompt text, with usage of 1000 input and 500 output tokens and a model name; the
        // processing test checks its cost and log lines against these numbers.
        return {text, {1000, 500, QStringLiteral("gpt-4o")}};
    }

    // Transcription succeeded: state processing, generation requested.
    ProcessedRecording reachGeneration(const QString &fullText = transcript().text)
    {
        ProcessedRecording recording = reachTranscription();
        Listed::last(services.transcribeCalls).reply->resolve(transcript(fullText));
        return recording;
    }

    ProcessedRecording reachDone(const QString &fullText = transcript().text)
    {
        ProcessedRecording recording = reachGeneration(fullText);
        Listed::last(services.generateCalls).reply->resolve(prompt());
        return recording;
    }

    // The generation failed with an error of the given kind.
    ProcessedRecording reachGenerationFailure(PromptGenerationError::Kind kind)
    {
        ProcessedRecording recording = reachGeneration();
        // An error that has only its kind: no underlying error, status 0 and no body.
        Listed::last(services.generateCalls).reply->resolve(fail(PromptGenerationError{kind, {}, 0, {}}));
        return recording;
    }

    // dir is declared before sessions, which is built from its path; app is declared last, so it
    // is destroyed before the fakes it uses.
    QTemporaryDir dir;
    FakeSessionFactory sessions{dir.path()};
    FakeRunServices services;
    FakeRecordingPermissions permissions;
    CrashReportRecorder reports;
    LogLineRecorder logs;
    std::optional<qint64> freeBytes = qint64(50'000'000'000);
    QStringList history;
    std::unique_ptr<AppState> app;
    int workCount = 0;
};
