#pragma once

#include <QtGlobal>

class QLayout;
class QWidget;

// The two small arrangements the setup steps repeat.
namespace OnboardingLayouts {
// `widget` 24 points from either side, stretched across (or centred with `centred`).
QLayout *sideMargins(QWidget *widget, bool centred = false);
// A full-width row with `widget` centred in it.
QWidget *centredRow(QWidget *widget);
} // namespace OnboardingLayouts
