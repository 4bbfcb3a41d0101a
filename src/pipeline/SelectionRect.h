#pragma once

#include <QRectF>
#include <QString>

#include <cstdint>
#include <optional>

// What the user confirmed in the area selector: a free region or one window, on one screen.
// No selection at all is an absent std::optional<SelectionRect>, never an empty rectangle.
struct SelectionRect
{
    struct Target
    {
        enum class Kind { window, area };

        Kind kind = Kind::area;
        uint32_t id = 0;              // window: the X11 client window id
        std::optional<QString> title; // window: its title, when it has one

        static Target area() { return {}; }
        static Target window(uint32_t id, std::optional<QString> title) { return {Kind::window, id, std::move(title)}; }

        bool operator==(const Target &other) const
        {
            if (kind != other.kind)
                return false;
            return kind == Kind::area || (id == other.id && title == other.title);
        }
    };

    // Global logical coordinates: origin at the top-left of the virtual desktop, y downwards.
    // Width and height are never negative.
    QRectF rect;
    // QScreen::name() of the screen the selection was made on; absent when it had none.
    std::optional<QString> screenLocalizedName;
    Target target;

    // The rectangle relative to the top-left corner of a screen whose geometry is screenGeometry.
    QRectF localRect(const QRectF &screenGeometry) const { return rect.translated(-screenGeometry.topLeft()); }

    bool operator==(const SelectionRect &other) const
    {
        // Exact comparison: QRectF's own operator== is fuzzy.
        return rect.x() == other.rect.x() && rect.y() == other.rect.y() && rect.width() == other.rect.width()
            && rect.height() == other.rect.height() && screenLocalizedName == other.screenLocalizedName
            && target == other.target;
    }
};
