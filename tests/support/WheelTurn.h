#pragma once

class QWidget;

// A turn of the mouse wheel as the display gives it: to the widget under the pointer, from where
// Qt passes it on to the parents as long as none takes it (a wheel event a test merely sends stays
// with its receiver).
namespace WheelTurn {
// One notch down, towards the end of a page, with the pointer at the centre of `widget`.
void down(QWidget *widget);
} // namespace WheelTurn
