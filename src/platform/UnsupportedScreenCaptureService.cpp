/*
 * Makes every capture call of an unrecordable session fail with one unsupportedSession error that
 * carries the given reason. Streams are still handed out, so callers meet that error on their
 * usual addOutput and startCapture path.
 */
#include "platform/UnsupportedScreenCaptureService.h"

namespace {
class RefusingStream final : public ScreenStream
{
public:
    explicit RefusingStream(Error error) : m_error(std::move(error)) {}
    std::optional<Error> addOutput(SampleHandler, const QString &) override { return m_error; }
    std::optional<Error> startCapture() override { return m_error; }
    // Nothing was started, so there is nothing to stop or wait for.
    void stopCapture() override {}

private:
    Error m_error;
};
} // namespace

UnsupportedScreenCaptureService::UnsupportedScreenCaptureService(QString reason) : m_reason(std::move(reason)) {}

Error UnsupportedScreenCaptureService::error() const
{
    return Error(ErrorDomain::capture, int(CaptureErrorCode::unsupportedSession), m_reason);
}

std::variant<ShareableContent, Error> UnsupportedScreenCaptureService::shareableContent() { return error(); }

std::unique_ptr<ScreenStream> UnsupportedScreenCaptureService::createStream(const ContentFilter &, const StreamConfiguration &,
                                                                            StopHandler)
{
    return std::make_unique<RefusingStream>(error());
}
