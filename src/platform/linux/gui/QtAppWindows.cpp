/*
 * Puts AppWindows on top of QApplication. The constructor turns Qt's application-state and
 * focus-window signals into becameActive and windowBecameKey. For the second, it maps the focused
 * QWindow back to its top-level widget. The other methods work on top-level widgets by raising
 * them, activating them or changing their native window flags.
 */
#include "platform/linux/gui/QtAppWindows.h"

#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

namespace {
bool hasTitleBar(const QWidget *widget)
{
    // Only plain windows and dialogs qualify. Tool windows, popups and splash screens return false
    // even when framed.
    const Qt::WindowType type = widget->windowType();
    if (type != Qt::Window && type != Qt::Dialog)
        return false;
    return !widget->windowFlags().testFlag(Qt::FramelessWindowHint);
}

QWidget *widgetOf(QWindow *window)
{
    // A null focus window, or a QWindow that no top-level widget owns, gives null, and then no
    // signal is emitted.
    if (!window)
        return nullptr;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == window)
            return widget;
    }
    return nullptr;
}
} // namespace

QtAppWindows::QtAppWindows(QObject *parent) : AppWindows(parent)
{
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        // Only the change into the active state emits; becoming inactive or hidden is ignored.
        if (state == Qt::ApplicationActive)
            emit becameActive();
    });
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *window) {
        if (QWidget *widget = widgetOf(window))
            emit windowBecameKey(widget);
    });
}

void QtAppWindows::activate()
{
    // An X11 application is activated through one of its windows: the one that was active
    // last, else the first visible one.
    QWidget *target = QApplication::activeWindow();
    if (!target) {
        const QList<QWidget *> windows = visibleTitledWindows();
        // The first one in QApplication::topLevelWidgets order.
        target = windows.isEmpty() ? nullptr : windows.first();
    }
    // With no active window and no visible titled one, nothing is done.
    if (target) {
        target->raise();
        target->activateWindow();
    }
}

QList<QWidget *> QtAppWindows::visibleTitledWindows() const
{
    QList<QWidget *> result;
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && hasTitleBar(widget))
            result.append(widget);
    }
    return result;
}

AppWindows::Level QtAppWindows::level(QWidget *window) const
{
    const QWindow *handle = window->windowHandle();
    // Before the native window exists, the widget's own flags are read instead.
    const Qt::WindowFlags flags = handle ? handle->flags() : window->windowFlags();
    return flags.testFlag(Qt::WindowStaysOnTopHint) ? Level::floating : Level::normal;
}

// A widget that has no native window yet keeps its level, because there is no fallback here.
void QtAppWindows::setLevel(QWidget *window, Level level)
{
    // Set on the native window: QWidget::setWindowFlags would unmap and remap a shown window.
    if (QWindow *handle = window->windowHandle())
        handle->setFlag(Qt::WindowStaysOnTopHint, level == Level::floating);
}

void QtAppWindows::orderFrontRegardless(QWidget *window)
{
    // Raises without activating, so keyboard focus stays where it was.
    window->raise();
}

void QtAppWindows::makeKeyAndOrderFront(QWidget *window)
{
    window->raise();
    window->activateWindow();
}

bool QtAppWindows::isKey(QWidget *window) const
{
    // Only the active top-level window matches, so a child widget is never key.
    return QApplication::activeWindow() == window;
}
