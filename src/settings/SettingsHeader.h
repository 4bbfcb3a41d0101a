#pragma once

#include <QWidget>

// The header above both settings pages: the logo tile and "Lumko Settings", centred.
class SettingsHeader : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsHeader(QWidget *parent = nullptr);
};
