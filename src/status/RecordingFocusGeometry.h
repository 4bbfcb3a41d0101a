#pragma once

#include "pipeline/SelectionRect.h"
#include "widgets/ScreenInfo.h"

#include <QList>
#include <QRectF>
#include <QRegion>
#include <QSize>

#include <optional>

// The rules of the recording focus overlay: which screen it covers and where its clear cut-out
// goes. Coordinates are global logical pixels, y downwards.
namespace RecordingFocusGeometry {

// The screen of a selection: the first screen whose name equals the selection's screen name;
// otherwise the first whose geometry intersects the selected rectangle (touching or an empty
// rectangle does not count); otherwise the main screen (none when there is none).
std::optional<qsizetype> screenIndexFor(const SelectionRect &selection, const QList<ScreenInfo> &screens,
                                        std::optional<qsizetype> mainIndex);

// The selected rectangle in the coordinates of the overlay covering `screenGeometry`.
QRectF cutout(const QRectF &selection, const QRect &screenGeometry);

// How wide the frame around the recorded rectangle is where the overlay cannot dim.
constexpr int kFrameWidth = 2;

// The frame shown around the recorded rectangle where the overlay cannot dim (no compositor: a
// window cannot be translucent, and opaque stripes would look like a broken display): bands of
// kFrameWidth pixels just outside every pixel the cut-out touches, cut to the overlay of `size`
// (its screen). Never a pixel of the cut-out; none at all for an empty cut-out or one that covers
// the whole overlay.
QList<QRect> frame(const QSize &size, const QRectF &cutout);

// The part of an overlay of `size` that exists at all, used as the window's shape, so that a
// capture never records the overlay over the recorded rectangle. With a compositor: everything
// except the cut-out, widened to whole pixels so that no dimmed pixel lies over the recorded
// rectangle. Without one: the frame only.
QRegion shape(const QSize &size, const QRectF &cutout, bool composited = true);

} // namespace RecordingFocusGeometry
