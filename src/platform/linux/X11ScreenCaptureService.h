#pragma once

#include "platform/ScreenCapture.h"

#include "platform/ScreenLayout.h"
#include "platform/linux/XcbSupport.h"

#include <QRect>

#include <map>
#include <mutex>

struct xcb_connection_t;

// Screens and capture on X11: displays are the RandR monitors (paired with the layout's screens
// by name), windows are the window manager's clients (_NET_CLIENT_LIST_STACKING) that are mapped.
// Logical sizes are converted to device pixels here. Main thread.
class X11ScreenCaptureService : public ScreenCaptureService
{
public:
    explicit X11ScreenCaptureService(std::shared_ptr<ScreenLayout> layout);
    ~X11ScreenCaptureService() override;

    std::variant<ShareableContent, Error> shareableContent() override;
    std::vector<CaptureScreen> screens() override;
    std::optional<CaptureScreen> mainScreen() override;
    std::unique_ptr<ScreenStream> createStream(const ContentFilter &filter, const StreamConfiguration &configuration,
                                               StopHandler onStoppedWithError) override;

private:
    struct Monitor
    {
        uint32_t id = 0; // the monitor's name atom
        QString name;
        QRect pixels;
    };

    bool connect();
    std::vector<Monitor> monitors();
    double devicePixelRatio() const;

    std::shared_ptr<ScreenLayout> m_layout;
    Xcb::DisplayConnection m_display;
    xcb_connection_t *m_connection = nullptr; // m_display's, while connected
    uint32_t m_root = 0;
    QRect m_rootPixels;
};
