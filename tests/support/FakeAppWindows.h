/*
 * Each call appends a line to `events` naming the window by objectName(), so a test checks calls
 * and their order as strings. The key window moves through makeKeyAndOrderFront() while
 * becomesKeyAtOnce holds, or through setKeyWindow(), the only path that emits windowBecameKey.
 */
#pragma once

#include "platform/AppWindows.h"

#include <QHash>
#include <QPointer>
#include <QStringList>
#include <QWidget>

// AppWindows over windows the test lists; it records what was done to them. Levels and the key
// window live here, the widgets are only identities.
class FakeAppWindows final : public AppWindows
{
    Q_OBJECT

public:
    void activate() override { ++activations; events.append(QStringLiteral("activate")); }
    // Destroyed windows drop out, since a QPointer turns null when its widget is deleted.
    QList<QWidget *> visibleTitledWindows() const override
    {
        QList<QWidget *> result;
        for (const QPointer<QWidget> &w : windows) {
            if (w)
                result.append(w);
        }
        return result;
    }
    // A window never given a level reads as normal.
    Level level(QWidget *window) const override { return levels.value(window, Level::normal); }
    void setLevel(QWidget *window, Level level) override
    {
        levels.insert(window, level);
        events.append(QStringLiteral("level %1 %2").arg(window->objectName()).arg(int(level)));
    }
    void orderFrontRegardless(QWidget *window) override
    {
        events.append(QStringLiteral("front %1").arg(window->objectName()));
    }
    void makeKeyAndOrderFront(QWidget *window) override
    {
        events.append(QStringLiteral("makeKey %1").arg(window->objectName()));
        // With becomesKeyAtOnce false the window stays not key until the test calls
        // setKeyWindow(), which imitates focus that arrives later.
        if (becomesKeyAtOnce)
            keyWindow = window;
    }
    bool isKey(QWidget *window) const override { return keyWindow == window; }

    // The user switched back to the application.
    void userActivatesApp() { emit becameActive(); }
    void setKeyWindow(QWidget *window)
    {
        keyWindow = window;
        emit windowBecameKey(window);
    }

    QList<QPointer<QWidget>> windows;
    QHash<QWidget *, Level> levels;
    QPointer<QWidget> keyWindow;
    bool becomesKeyAtOnce = true;
    int activations = 0;
    QStringList events;
};
