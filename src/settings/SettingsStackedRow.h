#pragma once

#include <QWidget>

// A settings row with a title line (label, control at the right end) and content under it.
class SettingsStackedRow : public QWidget
{
    Q_OBJECT
public:
    SettingsStackedRow(const QString &label, QWidget *trailing, QWidget *below, QWidget *parent = nullptr);
};
