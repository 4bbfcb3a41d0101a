#include "status/PillPlacement.h"

#include <cmath>

namespace PillPlacement {
QRect frame(const QRect &availableGeometry, const QSize &size)
{
    // x = midX − w/2, rounded to whole pixels the same way for every width.
    const qreal midX = availableGeometry.x() + availableGeometry.width() / 2.0;
    const int x = static_cast<int>(std::floor(midX - size.width() / 2.0));
    return {QPoint(x, availableGeometry.y() + kTopInset), size};
}

QSize room(const QRect &availableGeometry)
{
    return availableGeometry.size().shrunkBy(QMargins(kTopInset, kTopInset, kTopInset, kTopInset)).expandedTo(QSize(1, 1));
}
} // namespace PillPlacement
