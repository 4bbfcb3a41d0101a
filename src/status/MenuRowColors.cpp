/*
 * Picks a row's colours: disabled takes precedence over highlighted, and only the enabled,
 * highlighted look gets the accent background.
 */
#include "status/MenuRowColors.h"

#include "widgets/Palette.h"

MenuRowColors MenuRowColors::forState(bool enabled, bool highlighted)
{
    if (!enabled)
        return {Palette::textTertiary(), Palette::withOpacity(Palette::textTertiary(), 0.6), QColor(Qt::transparent)};
    if (highlighted)
        return {Palette::textPrimary(), Palette::withOpacity(Palette::textPrimary(), 0.75), Palette::accent()};
    return {Palette::textPrimary(), Palette::textTertiary(), QColor(Qt::transparent)};
}
