/*
 * Turns a selection into what a capture stream needs. resolveDisplay finds the display of the
 * screen the selection names, or falls back to the first display paired with the main screen.
 * streamSetup takes that result and builds a filter and configuration for the whole display, the
 * selected window or the selected area.
 */
#include "pipeline/CaptureTarget.h"

#include "common/Log.h"

#include <cmath>

namespace CaptureTarget {

namespace {
std::optional<ResolvedDisplay> fallback(const ShareableContent &content, const std::optional<CaptureScreen> &mainScreen)
{
    // No main screen or no capturable display means nothing to record; otherwise the first display
    // is paired with the main screen.
    if (!mainScreen || content.displays.empty())
        return std::nullopt;
    return ResolvedDisplay{content.displays.front(), *mainScreen};
}

StreamConfiguration baseConfiguration()
{
    StreamConfiguration configuration;
    configuration.minimumFrameIntervalNumerator = 1;
    // A minimum frame interval of 1/30 s, so at most 30 frames per second.
    configuration.minimumFrameIntervalDenominator = 30;
    configuration.pixelFormat = 0x42475241; // 'BGRA'
    configuration.showsCursor = true;
    configuration.queueDepth = 6;
    return configuration;
}

// Example: 1279.5 gives 1280 and -2.5 gives -3.
int rounded(double value) { return int(std::lround(value)); } // halves away from zero
} // namespace

std::optional<ResolvedDisplay> resolveDisplay(const ShareableContent &content, const std::vector<CaptureScreen> &screens,
                                              const std::optional<CaptureScreen> &mainScreen,
                                              const std::optional<SelectionRect> &selection)
{
    // With no selection, or a selection that names no screen, the main screen is used.
    if (!selection || !selection->screenLocalizedName)
        return fallback(content, mainScreen);

    const QString &name = *selection->screenLocalizedName;
    const CaptureScreen *screen = nullptr;
    // The first screen whose name matches wins.
    for (const CaptureScreen &candidate : screens) {
        if (candidate.name == name) {
            screen = &candidate;
            break;
        }
    }
    // A screen without a display id, or one whose id no capturable display has, is logged and
    // falls back to the main screen.
    if (screen && screen->displayId) {
        for (const CaptureDisplay &display : content.displays) {
            if (display.displayId == *screen->displayId)
                return ResolvedDisplay{display, *screen};
        }
        Log::capture().notice(
            "selection screen '%1' found among the screens but not among the capturable displays — falling back to main",
            Log::priv(name));
    } else {
        Log::capture().notice("selection screen '%1' no longer present — falling back to main", Log::priv(name));
    }
    return fallback(content, mainScreen);
}

StreamSetup streamSetup(const std::optional<SelectionRect> &selection, const ResolvedDisplay &resolved,
                        const ShareableContent &content)
{
    StreamSetup setup{ContentFilter::display(resolved.display.displayId), baseConfiguration()};
    StreamConfiguration &configuration = setup.configuration;

    // No selection: the whole display at its own size.
    if (!selection) {
        configuration.width = resolved.display.width;
        configuration.height = resolved.display.height;
        return setup;
    }
    // The window is looked up by id among the capturable windows; a match records that window
    // alone at its rounded frame size, e.g. 800.4 × 600.5 gives 800 × 601.
    if (selection->target.kind == SelectionRect::Target::Kind::window) {
        for (const CaptureWindow &window : content.windows) {
            if (window.windowId == selection->target.id) {
                setup.filter = ContentFilter::window(window.windowId);
                configuration.width = rounded(window.frame.width());
                configuration.height = rounded(window.frame.height());
                return setup;
            }
        }
        // The window has closed or left the screen: record where it was, as an area.
    }
    // An area, or a vanished window, is taken from the selection in screen-local coordinates. The
    // output is drawn at the selection's own size from the origin, while the stream's size is the
    // source's rounded size.
    const QRectF source = selection->localRect(resolved.screen.geometry);
    configuration.sourceRect = source;
    configuration.destinationRect = QRectF(0, 0, selection->rect.width(), selection->rect.height());
    configuration.width = rounded(source.width());
    configuration.height = rounded(source.height());
    return setup;
}

} // namespace CaptureTarget
