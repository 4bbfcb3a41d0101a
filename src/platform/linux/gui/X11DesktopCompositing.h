#pragma once

#include "platform/DesktopCompositing.h"

#include <memory>

class QAbstractNativeEventFilter;

// Compositing on the application's X display: a compositing manager owns the selection
// _NET_WM_CM_S0, whose owner changes arrive as XFixes selection events on Qt's own connection.
// Needs the QGuiApplication; off X11 it answers true and never changes.
class X11DesktopCompositing final : public DesktopCompositing
{
    Q_OBJECT
public:
    explicit X11DesktopCompositing(QObject *parent = nullptr);
    ~X11DesktopCompositing() override;

    bool isActive() const override;

private:
    std::unique_ptr<QAbstractNativeEventFilter> m_filter;
};
