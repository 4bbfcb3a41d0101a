#include "selector/AreaSelectorWindow.h"

#include "selector/AreaSelectorView.h"

#include <QWindow>

AreaSelectorWindow::AreaSelectorWindow(AreaSelectorState &state, double topInset)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::BypassWindowManagerHint
                           | Qt::NoDropShadowWindowHint),
      m_view(new AreaSelectorView(state, topInset, this))
{
    setObjectName(QStringLiteral("areaSelectorWindow"));
    setWindowTitle(QStringLiteral("Lumko area selector"));
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    // The view only draws; every event reaches the window, where the controller reads it.
    m_view->setAttribute(Qt::WA_TransparentForMouseEvents);
}

AreaSelectorWindow::~AreaSelectorWindow()
{
    releaseKeyboardToDisplay();
}

bool AreaSelectorWindow::grabKeyboardFromDisplay()
{
    QWindow *handle = windowHandle();
    if (!handle || !isVisible())
        return false;
    // The display grab sends keys here whichever client had the focus; the widget grab routes
    // them to this window inside the application.
    m_holdsKeyboard = handle->setKeyboardGrabEnabled(true);
    if (m_holdsKeyboard)
        grabKeyboard();
    return m_holdsKeyboard;
}

void AreaSelectorWindow::releaseKeyboardToDisplay()
{
    if (QWidget::keyboardGrabber() == this)
        releaseKeyboard();
    if (m_holdsKeyboard) {
        if (QWindow *handle = windowHandle())
            handle->setKeyboardGrabEnabled(false);
        m_holdsKeyboard = false;
    }
}

void AreaSelectorWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_view->setGeometry(rect());
}

void AreaSelectorWindow::hideEvent(QHideEvent *event)
{
    releaseKeyboardToDisplay();
    QWidget::hideEvent(event);
}
