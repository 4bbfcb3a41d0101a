#pragma once

#include "app/PillState.h"

#include <QSize>

#include <optional>

// The pill's frame per state: the fixed dimensions (absent ones take the content's own size) and
// the corner radius.
namespace PillFrame {
constexpr int kWidth = 392;
constexpr int kHeight = 50;

std::optional<int> fixedWidth(PillState::Kind kind);
std::optional<int> fixedHeight(PillState::Kind kind);
// The frame for content whose own size (at the frame's width) is `contentSize`.
QSize size(PillState::Kind kind, QSize contentSize);
// 18 expanded, 28 otherwise, never more than half the height (so a 50-high pill has round ends).
qreal cornerRadius(PillState::Kind kind, qreal height);
} // namespace PillFrame
