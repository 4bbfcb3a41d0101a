/*
 * Gives the pill's frame per state: a fixed width and height unless the state lets its content
 * decide, and a corner radius capped at half the height.
 */
#include "status/PillFrame.h"

#include <algorithm>

namespace PillFrame {
using Kind = PillState::Kind;

std::optional<int> fixedWidth(Kind kind)
{
    return kind == Kind::resultExpanded ? std::nullopt : std::optional<int>(kWidth);
}

std::optional<int> fixedHeight(Kind kind)
{
    // Error keeps the fixed width but takes its content's height; the expanded result fixes
    // neither dimension.
    return kind == Kind::error || kind == Kind::resultExpanded ? std::nullopt : std::optional<int>(kHeight);
}

QSize size(Kind kind, QSize contentSize)
{
    return {fixedWidth(kind).value_or(contentSize.width()), fixedHeight(kind).value_or(contentSize.height())};
}

qreal cornerRadius(Kind kind, qreal height)
{
    const qreal radius = kind == Kind::resultExpanded ? 18.0 : 28.0;
    // Example: at height 50, min(28, 25) gives 25, a fully round end.
    return std::min(radius, height / 2.0);
}
} // namespace PillFrame
