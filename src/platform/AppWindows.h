#pragma once

#include <QList>
#include <QObject>

#include <memory>

class QWidget;

// Activation of the application and ordering of its top-level windows, for bringing the
// application back to the front after the user granted a permission elsewhere.
class AppWindows : public QObject
{
    Q_OBJECT

public:
    // Window levels: the normal level and the floating level (above normal windows).
    enum class Level { normal = 0, floating = 3 };

    using QObject::QObject;

    // Activates the application even when another application is active.
    virtual void activate() = 0;
    // The application's visible windows that have a title bar.
    virtual QList<QWidget *> visibleTitledWindows() const = 0;
    virtual Level level(QWidget *window) const = 0;
    virtual void setLevel(QWidget *window, Level level) = 0;
    // Raises the window above others even when the application is not active.
    virtual void orderFrontRegardless(QWidget *window) = 0;
    virtual void makeKeyAndOrderFront(QWidget *window) = 0;
    virtual bool isKey(QWidget *window) const = 0;

signals:
    // The application became the active one (one of its windows gained the focus from outside).
    void becameActive();
    // `window` became the key (focused) window.
    void windowBecameKey(QWidget *window);
};
