#pragma once

#include "platform/WindowList.h"
#include "selector/AreaSelectorState.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>
#include <vector>

// The selector's screen geometry and window discovery as plain functions of what the platform
// reports. Everything is in Qt's global logical coordinates (origin at the top-left of the
// virtual desktop, y downwards) or in overlay view coordinates (top-left of the overlay's screen).
namespace SelectorGeometry {
constexpr double minimumWindowSize = 40;
constexpr double minimumOpacity = 0.05;

// The first screen, in the given order, whose geometry holds the pointer (half-open edges).
std::optional<qsizetype> screenIndexUnder(const QList<QRectF> &screens, const QPointF &pointer);
// A rectangle of the overlay view in global coordinates: the overlay covers `overlayFrame`.
QRectF screenRect(const QRectF &viewRect, const QRectF &overlayFrame);
// The band at the top of a screen outside its available area (a top panel); never negative.
double topInset(const QRectF &screen, const QRectF &available);
// The windows that can be picked on the display `displayBounds`, front-most first: not the
// overlay itself, at least 5% opaque, reaching onto the display and at least 40 x 40. Frames are
// relative to the display's top-left corner and not clipped to it. The title is the window's
// name, else its application's name, else absent.
QList<AreaSelectorState::WindowCandidate> windowCandidates(const std::vector<DesktopWindow> &windows,
                                                           const QRectF &displayBounds, std::optional<uint32_t> ownWindow);
} // namespace SelectorGeometry
