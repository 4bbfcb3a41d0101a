#pragma once

#include "platform/WindowList.h"

// A window list the test sets; counts how often it was read.
class FakeWindowList final : public WindowListService
{
public:
    std::vector<DesktopWindow> onScreenWindows() override
    {
        ++reads;
        return windows;
    }

    std::vector<DesktopWindow> windows;
    int reads = 0;
};
