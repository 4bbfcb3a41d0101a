#pragma once

#include "platform/ScreenCapture.h"

// The screen capture of a session Lumko cannot record (a Wayland session, no display at all):
// there is nothing to capture, and every attempt fails with the capture error
// CaptureErrorCode::unsupportedSession, so the user learns why instead of getting black frames.
class UnsupportedScreenCaptureService final : public ScreenCaptureService
{
public:
    // reason: why this session cannot be recorded, for the error's detail (logs only).
    explicit UnsupportedScreenCaptureService(QString reason);

    std::variant<ShareableContent, Error> shareableContent() override;
    std::vector<CaptureScreen> screens() override { return {}; }
    std::optional<CaptureScreen> mainScreen() override { return std::nullopt; }
    std::unique_ptr<ScreenStream> createStream(const ContentFilter &filter, const StreamConfiguration &configuration,
                                               StopHandler onStoppedWithError) override;

    Error error() const;

private:
    QString m_reason;
};
