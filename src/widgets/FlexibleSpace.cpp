/*
 * Appends an expanding spacer along the layout's direction, whose minimum length is the requested
 * length plus one spacing gap.
 */
#include "widgets/FlexibleSpace.h"

#include <QBoxLayout>

namespace FlexibleSpace {
void add(QBoxLayout *layout, int minLength)
{
    // A negative spacing counts as no gap.
    const int length = minLength + std::max(0, layout->spacing());
    const bool horizontal = layout->direction() == QBoxLayout::LeftToRight || layout->direction() == QBoxLayout::RightToLeft;
    if (horizontal)
        layout->addSpacerItem(new QSpacerItem(length, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    else
        layout->addSpacerItem(new QSpacerItem(0, length, QSizePolicy::Minimum, QSizePolicy::Expanding));
}
} // namespace FlexibleSpace
