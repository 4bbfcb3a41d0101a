#include "widgets/BalancedWrap.h"

#include <algorithm>

namespace BalancedWrap {
int width(int available, int minimum, const std::function<int(int width)> &heightAt)
{
    int low = std::clamp(minimum, 1, std::max(1, available));
    int high = std::max(low, available);
    const int height = heightAt(high);
    // The narrowest width as high as the whole one: heights only grow as the width shrinks.
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (heightAt(middle) <= height)
            high = middle;
        else
            low = middle + 1;
    }
    return high;
}
} // namespace BalancedWrap
