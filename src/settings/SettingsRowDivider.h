#pragma once

#include <QWidget>

// The hairline between two rows of a card; it stops 20 px short of both card edges.
class SettingsRowDivider : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsRowDivider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};
