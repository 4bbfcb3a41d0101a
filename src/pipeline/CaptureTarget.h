#pragma once

#include "platform/ScreenCapture.h"
#include "pipeline/SelectionRect.h"

#include <optional>
#include <vector>

// Turns what the user selected into what the capture stream records.
namespace CaptureTarget {

struct ResolvedDisplay
{
    CaptureDisplay display;
    CaptureScreen screen;
};

struct StreamSetup
{
    ContentFilter filter;
    StreamConfiguration configuration;
};

// The display to record and its screen: the selection's screen when it is still there and has a
// capture display, else the first display paired with the main screen (logged when the
// selection's screen was lost). Absent when there is no display or no main screen.
std::optional<ResolvedDisplay> resolveDisplay(const ShareableContent &content, const std::vector<CaptureScreen> &screens,
                                              const std::optional<CaptureScreen> &mainScreen,
                                              const std::optional<SelectionRect> &selection);

// Filter and output size: the whole display without a selection; a window on its own when it is
// still on screen (else its rectangle as an area); an area as the display's part under it.
StreamSetup streamSetup(const std::optional<SelectionRect> &selection, const ResolvedDisplay &resolved,
                        const ShareableContent &content);

} // namespace CaptureTarget
