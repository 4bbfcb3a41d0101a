/*
 * Constructs the display, holding the shortcut service by reference and keeping its own copy of
 * the shortcut name.
 */
#include "settings/HotkeyDisplay.h"

HotkeyDisplay::HotkeyDisplay(GlobalShortcuts &shortcuts, ShortcutName name, QWidget *parent)
    : QWidget(parent), m_shortcuts(shortcuts), m_name(std::move(name))
{
}
