#pragma once

#include "app/AppState.h"
#include "support/FakeRecordingSession.h"
#include "support/FakeRunServices.h"
#include "support/Listed.h"

#include <QTemporaryDir>

#include <memory>

// A real application state over a fake session and fake run services, with steps that walk it
// to each state, for the windows that follow it.
class AppStateDriver
{
public:
    AppStateDriver()
        : sessions(dir.path()),
          app(std::make_unique<AppState>(sessions.factory(), services.services(), [] { return std::optional<qint64>(qint64(50'000'000'000)); }))
    {
        app->setCrashReportSink({[](BreadcrumbCategory, BreadcrumbLevel, const char *) {},
                                 [](const RunError &, const QString &, const char *, const QMap<QString, QString> &) {}});
    }

    static SelectionRect area(const QRectF &rect = QRectF(100, 80, 300, 200), std::optional<QString> screen = std::nullopt)
    {
        return {rect, std::move(screen), SelectionRect::Target::area()};
    }

    // State recording.
    std::shared_ptr<FakeRecordingSession> record(const std::optional<SelectionRect> &selection = area())
    {
        app->startRecording(selection, QString());
        auto session = sessions.last();
        session->startSucceeds();
        return session;
    }

    // State processing (the processor was called).
    void process()
    {
        auto session = record();
        app->stop();
        session->completeFinalization();
    }

    // State done with `prompt`.
    void finish(const QString &prompt = QStringLiteral("# Task\nMake the button blue."))
    {
        process();
        ProcessedRecording recording;
        recording.workingDirectory = dir.filePath(QStringLiteral("lumko-work-%1").arg(++m_runs));
        recording.audioURL = recording.workingDirectory + QStringLiteral("/audio.m4a");
        recording.duration = MediaTime{30, 1};
        Listed::last(services.processCalls).reply->resolve(recording);
        Listed::last(services.transcribeCalls).reply->resolve(Transcript{{{0, 2, QStringLiteral("Make it blue.")}}, QStringLiteral("Make it blue.")});
        Listed::last(services.generateCalls).reply->resolve(PromptGenerationResult{prompt, {10, 10, QStringLiteral("model")}});
    }

    // State failed (the processor failed: a reason without retry).
    void failProcessing()
    {
        process();
        Listed::last(services.processCalls).reply->resolve(fail(RunError(ProcessingError{ProcessingError::Kind::noVideoTrack, {}, 0})));
    }

    QTemporaryDir dir;
    FakeSessionFactory sessions;
    FakeRunServices services;
    std::unique_ptr<AppState> app;

private:
    int m_runs = 0;
};
