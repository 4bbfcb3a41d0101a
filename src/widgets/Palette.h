#pragma once

#include <QColor>

// The fixed colours every window draws with (a dark look). Each colour is made once, on first use;
// function-local statics make that creation thread-safe.
namespace Palette {
const QColor &white();
const QColor &ink();
const QColor &recordingRed();
const QColor &amber();
const QColor &green();
const QColor &destructiveRed();
const QColor &windowBackground();
const QColor &raisedBackground();
const QColor &surface();
const QColor &textPrimary();
const QColor &textSecondary();
const QColor &textTertiary();
const QColor &hairline();
const QColor &accent();

// `color` with its alpha multiplied by `opacity` (the "colour at opacity x" of the designs).
QColor withOpacity(const QColor &color, qreal opacity);
// The colour `t` of the way from `from` to `to` (components and alpha), for fades between colours.
QColor mix(const QColor &from, const QColor &to, qreal t);
} // namespace Palette
