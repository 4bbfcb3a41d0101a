/*
 * Supplies a recording-session factory and run services whose every entry fails at once with a
 * capture-domain error naming the missing part. The factory hands out a fresh session whose start
 * logs and returns that failure, while stop, cancel and outputPath do nothing. Each of the three
 * services ignores its arguments and returns a failed result of its own type.
 */
#include "app/PipelineStandIn.h"

#include "common/Error.h"
#include "common/Log.h"

namespace PipelineStandIn {
namespace {
// Code -1; the message reads, for example, "transcription is not part of this build".
Error missing(const char *what)
{
    return Error(ErrorDomain::capture, -1, QStringLiteral("%1 is not part of this build").arg(QLatin1String(what)));
}

class MissingSession final : public RecordingSessionHandle
{
public:
    // start never succeeds, so callers always take their failure path.
    QCoro::Task<Result<void, RunError>> start() override
    {
        Log::capture().error("recording not started — the recording session is not part of this build");
        co_return fail(RunError(missing("the recording session")));
    }
    // With no session ever started, there is nothing to stop or cancel.
    void stop() override {}
    void cancel() override {}
    QString outputPath() const override { return {}; }
};
} // namespace

RecordingSessionFactory sessionFactory()
{
    // The selection, path and callbacks are ignored, and each call returns a new session.
    return [](std::optional<SelectionRect>, QString, RecordingSessionHandle::Callbacks) {
        return std::make_shared<MissingSession>();
    };
}

RunServices runServices()
{
    RunServices services;
    services.processRecording = [](QString, std::function<void(const QString &)>,
                                   CancellationToken) -> QCoro::Task<Result<ProcessedRecording, RunError>> {
        co_return fail(RunError(missing("the recording processor")));
    };
    services.transcribe = [](QString, CancellationToken) -> QCoro::Task<Result<Transcript, RunError>> {
        co_return fail(RunError(missing("transcription")));
    };
    services.generatePrompt = [](ProcessedRecording, Transcript,
                                 CancellationToken) -> QCoro::Task<Result<PromptGenerationResult, RunError>> {
        co_return fail(RunError(missing("prompt generation")));
    };
    return services;
}
} // namespace PipelineStandIn
