/*
 * Scales a size down so that its longer side fits a limit.
 */
#include "platform/MovieMedia.h"

#include <algorithm>
#include <cmath>

QSize MovieMedia::fittedSize(int width, int height, int limit)
{
    const int longer = std::max(width, height);
    if (limit >= longer)
        return QSize(width, height);
    const double scale = double(limit) / double(longer);
    // For example, 1920×1080 with a limit of 640 gives a scale of 1/3 and a size of 640×360.
    const auto side = [scale](int n) { return int(std::max(1L, std::lround(double(n) * scale))); };
    return QSize(side(width), side(height));
}
