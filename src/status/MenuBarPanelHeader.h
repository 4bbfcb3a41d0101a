#pragma once

#include <QWidget>

// The tray panel's header: the logo on a white tile, the product name and a fixed status line
// with a green dot. The line says no more than "Ready": the user brings their own key, so there
// are no credits to count.
class MenuBarPanelHeader : public QWidget
{
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Lumko");
    static inline const QString statusText = QStringLiteral("Ready");

    explicit MenuBarPanelHeader(QWidget *parent = nullptr);
};
