#pragma once

class QWidget;

// Tab and Backtab over the controls a user can see. Qt's own order passes over hidden controls but
// not over one that its parents cut away entirely (below the edge of a frame that is still
// growing, say): the keyboard would then work a control nobody sees.
namespace TabStops {
// Whether `control` is shown in its window and some of it lies inside every parent up to it.
bool isDrawn(const QWidget &control);
// The control after (or before) `window`'s focused one in its focus chain that takes Tab, is
// enabled and is drawn; null when there is none.
QWidget *next(const QWidget &window, bool forward);
} // namespace TabStops
