#pragma once

#include "platform/AppWindows.h"

// AppWindows over QApplication: a floating level is Qt::WindowStaysOnTopHint on the native
// window, the key window is the active window.
class QtAppWindows final : public AppWindows
{
    Q_OBJECT

public:
    explicit QtAppWindows(QObject *parent = nullptr);

    void activate() override;
    QList<QWidget *> visibleTitledWindows() const override;
    Level level(QWidget *window) const override;
    void setLevel(QWidget *window, Level level) override;
    void orderFrontRegardless(QWidget *window) override;
    void makeKeyAndOrderFront(QWidget *window) override;
    bool isKey(QWidget *window) const override;
};
