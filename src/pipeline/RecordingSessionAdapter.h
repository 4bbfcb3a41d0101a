#pragma once

#include "pipeline/RecordingSessionHandle.h"
#include "pipeline/RecordingSession.h"

#include <memory>

// A RecordingSession as the application state's session handle.
class RecordingSessionAdapter : public RecordingSessionHandle
{
public:
    explicit RecordingSessionAdapter(std::shared_ptr<RecordingSession> session) : m_session(std::move(session)) {}

    // Sessions over the capture services `platform` gives for each, movies in TemporaryFiles.
    static RecordingSessionFactory factory(std::function<CapturePlatform()> platform);

    QCoro::Task<Result<void, RunError>> start() override { return m_session->start(); }
    void stop() override { m_session->stop(); }
    void cancel() override { m_session->cancel(); }
    QString outputPath() const override { return m_session->outputPath(); }

    const std::shared_ptr<RecordingSession> &session() const { return m_session; }

private:
    std::shared_ptr<RecordingSession> m_session;
};
