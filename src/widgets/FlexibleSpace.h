#pragma once

class QBoxLayout;

namespace FlexibleSpace {
// Adds stretchable space of at least `minLength` with the layout's spacing on both sides. Qt's box
// layouts put no spacing next to a spacer, so the spacer itself carries the missing gap.
void add(QBoxLayout *layout, int minLength);
} // namespace FlexibleSpace
