#pragma once

#include "selector/AreaSelectorState.h"

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

// Where the action bar, its two controls and the microphone menu stand, in overlay view
// coordinates. The view draws and the controller hit-tests with these same functions, so what is
// drawn and what is hit never part ways.
namespace ActionBarGeometry {
constexpr double barWidth = 292;
constexpr double barHeight = 40;
constexpr double selectionGap = 14;
constexpr double edgeMargin = 8;
constexpr double recordButtonWidth = 116;
constexpr double micChipWidth = 168;
constexpr double menuGap = 6;
constexpr double menuRowHeight = 30;
constexpr double menuPadding = 6;

// The whole bar (292 x 40): below the selection, else above it, else on the bottom margin;
// centred on the selection and kept 8 from the sides (the right side wins in a narrow view).
QRectF actionBarOrigin(const QRectF &selection, double viewWidth, double viewHeight);
QRectF micChipRect(const QRectF &bar);
QRectF recordButtonRect(const QRectF &bar);
// The system default ("System Default", empty id) first, then the microphones in their order.
QList<AreaSelectorState::AudioInputDevice> micMenuItems(const QList<AreaSelectorState::AudioInputDevice> &microphones);
QString systemDefaultName();
// Below the bar, else above it, never above the top margin.
QRectF micMenuRect(int itemCount, const QRectF &selection, double viewWidth, double viewHeight);
// The row under the point; none outside the menu and in its top and bottom padding.
std::optional<int> micMenuRowIndex(const QPointF &point, const QRectF &menu, int itemCount);
} // namespace ActionBarGeometry
