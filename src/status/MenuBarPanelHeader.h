#pragma once

#include <QWidget>

// The tray panel's header: the logo on a white tile, the product name and a fixed status line
// with a green dot.
class MenuBarPanelHeader : public QWidget
{
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Lumko");
    static inline const QString statusText = QStringLiteral("Ready · 24 credits left");

    explicit MenuBarPanelHeader(QWidget *parent = nullptr);
};
