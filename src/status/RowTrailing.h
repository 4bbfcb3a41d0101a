#pragma once

#include <QString>

// What a menu row shows at its right end: a shortcut hint, nothing, or a submenu chevron.
struct RowTrailing
{
    enum class Kind { hotkey, none, submenu };

    Kind kind = Kind::none;
    QString text; // hotkey only

    static RowTrailing hotkey(QString text) { return {Kind::hotkey, std::move(text)}; }
    static RowTrailing none() { return {Kind::none, {}}; }
    static RowTrailing submenu() { return {Kind::submenu, {}}; }

    bool operator==(const RowTrailing &) const = default;
};
