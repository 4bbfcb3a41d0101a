#pragma once

#include "pipeline/SelectionRect.h"
#include "status/ScreenInfo.h"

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

// The part of an overlay of `size` that exists at all: everything except the cut-out, widened to
// whole pixels so that no dimmed pixel ever lies over the recorded rectangle. Used as the window's
// shape, so that a capture without a compositor never records the overlay there. Without a
// compositor a window cannot be translucent, so the overlay is then every other row only (drawn
// opaque black): the screen still shows through, dimmed by half.
QRegion shape(const QSize &size, const QRectF &cutout, bool composited = true);

} // namespace RecordingFocusGeometry
