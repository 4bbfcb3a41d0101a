#pragma once

#include <QRect>

class QImage;

// Whether a picture shows the focus ring: its pixels in the ring's colour.
namespace FocusRingPixels {
// How many pixels of `image` within `area` (the whole picture when empty) are in the ring's colour.
int count(const QImage &image, QRect area = {});
} // namespace FocusRingPixels
