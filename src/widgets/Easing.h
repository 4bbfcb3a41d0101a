#pragma once

#include <QEasingCurve>

// The standard timing curves of the status windows' animations, as cubic Béziers.
namespace Easing {
QEasingCurve easeIn();    // (0.42, 0) (1, 1)
QEasingCurve easeOut();   // (0, 0) (0.58, 1)
QEasingCurve easeInOut(); // (0.42, 0) (0.58, 1)
} // namespace Easing
