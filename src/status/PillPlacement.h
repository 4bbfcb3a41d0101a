#pragma once

#include <QRect>
#include <QSize>

// Where the pill window goes: centred horizontally on the available area of the main screen
// (the screen minus panels and docks), its top edge 24 px below the top of that area; and how
// large it may be there.
namespace PillPlacement {
constexpr int kTopInset = 24;

QRect frame(const QRect &availableGeometry, const QSize &size);
// The largest pill the area holds: the area less 24 px on either side, above and below.
QSize room(const QRect &availableGeometry);
} // namespace PillPlacement
