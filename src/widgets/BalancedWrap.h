#pragma once

#include <functional>

// Balanced wrapping of a centred text: the text is laid out in the narrowest width that still takes
// as few lines as the whole width does, so its lines share the words about evenly and the last one
// never holds a short word alone.
namespace BalancedWrap {
// That width, between `minimum` (the widest word: no narrower width helps) and `available`, given
// the text's height when wrapped at a width (never higher for a wider one).
int width(int available, int minimum, const std::function<int(int width)> &heightAt);
} // namespace BalancedWrap
