#pragma once

#include <QObject>
#include <QPainterPath>

#include <functional>

class DesktopCompositing;
class QWidget;

// Keeps a translucent window's shape in line with the desktop. Composited, the window is whole
// and its transparent parts blend with what lies beneath. Without a compositor transparent pixels
// show black, so the window is cut to its outline (and should paint everything inside it opaque).
// Follows the compositor starting and stopping while the window is shown.
class WindowShape : public QObject
{
    Q_OBJECT
public:
    // `outline` is in the window's own coordinates. No compositing service: always composited.
    WindowShape(QWidget &window, std::function<QPainterPath()> outline, const DesktopCompositing *compositing);

    bool isComposited() const { return m_composited; }
    const DesktopCompositing *compositing() const { return m_compositing; }
    // Re-cuts the window after its outline changed.
    void update();

signals:
    void compositedChanged(bool composited);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setComposited(bool composited);

    QWidget &m_window;
    std::function<QPainterPath()> m_outline;
    const DesktopCompositing *m_compositing;
    bool m_composited = true;
};
