#pragma once

#include <QWidget>

// The card of a settings section: a rounded rectangle (radius 12) with a hairline border.
class SettingsCard : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsCard(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
