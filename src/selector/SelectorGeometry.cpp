/*
 * Implements the selector's geometry helpers as plain functions over rectangles. The same
 * half-open edge rule that picks the screen under the pointer applies to windows. Window frames
 * are shifted into display-local coordinates and filtered before they become candidates.
 */
#include "selector/SelectorGeometry.h"

#include "selector/PlaneGeometry.h"

#include <algorithm>

namespace SelectorGeometry {

std::optional<qsizetype> screenIndexUnder(const QList<QRectF> &screens, const QPointF &pointer)
{
    // Screens are tried in list order and the first match wins, so where two screens meet at x =
    // 1920, a pointer at exactly 1920 belongs to the right-hand screen.
    for (qsizetype i = 0; i < screens.size(); ++i) {
        if (PlaneGeometry::contains(screens[i], pointer))
            return i;
    }
    return std::nullopt;
}

QRectF screenRect(const QRectF &viewRect, const QRectF &overlayFrame)
{
    return viewRect.translated(overlayFrame.topLeft());
}

double topInset(const QRectF &screen, const QRectF &available)
{
    // For example, a screen top of 0 with an available top of 32 gives a 32-pixel panel band. An
    // available area starting above the screen clamps to 0.
    return std::max(0.0, available.top() - screen.top());
}

QList<AreaSelectorState::WindowCandidate> windowCandidates(const std::vector<DesktopWindow> &windows,
                                                           const QRectF &displayBounds, std::optional<uint32_t> ownWindow)
{
    QList<AreaSelectorState::WindowCandidate> result;
    for (const DesktopWindow &window : windows) {
        if (ownWindow && window.id == *ownWindow)
            continue;
        // A window that reports no opacity counts as opaque.
        if (window.opacity && *window.opacity < minimumOpacity)
            continue;
        if (!window.frame.intersects(displayBounds))
            continue;
        // With a display at (1920, 0), a frame at (1900, 100, 300, 200) becomes (-20, 100, 300,
        // 200). Because the frame is not clipped, the size test below judges the whole window.
        const QRectF local = window.frame.translated(-displayBounds.topLeft());
        if (local.width() < minimumWindowSize || local.height() < minimumWindowSize)
            continue;
        std::optional<QString> title;
        if (!window.name.isEmpty())
            title = window.name;
        else if (!window.ownerName.isEmpty())
            title = window.ownerName;
        result.append({window.id, local, title});
    }
    return result;
}

} // namespace SelectorGeometry
