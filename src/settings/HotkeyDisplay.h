#pragma once

#include "app/ShortcutName.h"

#include <QWidget>

class GlobalShortcuts;

// The chord of one global shortcut as a row of key caps ("Super", "Shift", "R"), or "None"; a
// click turns it into a recorder that takes the keyboard at once and reads the next chord.
class HotkeyDisplay : public QWidget
{
    Q_OBJECT
public:
    HotkeyDisplay(GlobalShortcuts &shortcuts, ShortcutName name, QWidget *parent = nullptr);

    bool isRecording() const { return m_isRecording; }

private:
    GlobalShortcuts &m_shortcuts;
    ShortcutName m_name;
    bool m_isRecording = false;
};
