#pragma once

#include <QColor>

// The colours of a menu row in each of its looks: disabled, highlighted (hovered or force-selected,
// and enabled), or plain.
struct MenuRowColors
{
    QColor label;
    QColor trailing;
    QColor background; // transparent: no highlight

    static MenuRowColors forState(bool enabled, bool highlighted);
    bool operator==(const MenuRowColors &) const = default;
};
