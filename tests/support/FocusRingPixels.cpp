/*
 * Counts the pixels of a picture whose colour lies close to the focus ring's colour, so a test can
 * tell whether the ring was drawn.
 */
#include "support/FocusRingPixels.h"

#include "widgets/FocusRing.h"

#include <QImage>

namespace FocusRingPixels {
int count(const QImage &image, QRect area)
{
    area = area.isEmpty() ? image.rect() : area & image.rect();
    const QColor ring = FocusRing::color();
    int found = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts when each channel is within 23 of the ring's: against a ring of
            // (0,120,215), (10,130,200) counts and (0,150,215) does not.
            found += qAbs(c.red() - ring.red()) < 24 && qAbs(c.green() - ring.green()) < 24 && qAbs(c.blue() - ring.blue()) < 24;
        }
    }
    return found;
}
} // namespace FocusRingPixels
