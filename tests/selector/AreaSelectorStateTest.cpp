/*
 * Exercises the selection overlay's state: drags that become a confirmable rectangle, drags held
 * inside the overlay's bounds, window mode's highlighted and settled windows, and when the
 * `changed` signal fires. The state is driven only through its setters and a helper that plays a
 * drag, and each check reads it back.
 */
#include "selector/AreaSelectorState.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {
using Candidate = AreaSelectorState::WindowCandidate;
using Mode = AreaSelectorState::Mode;

// Two overlapping windows, the editor in front.
const QList<Candidate> windows{
    {11, QRectF(100, 100, 400, 300), QStringLiteral("Editor")},
    {22, QRectF(300, 200, 400, 300), QStringLiteral("Terminal")},
};

// Plays a drag as the overlay would: origin and current both at the start, dragging on, one move
// to `to`, and the release only when `released`, since a drag still held is never confirmable.
void drag(AreaSelectorState &state, QPointF from, QPointF to, bool released = true)
{
    state.setDragOrigin(from);
    state.setDragCurrent(from);
    state.setIsDragging(true);
    state.updateDrag(to);
    if (released)
        state.setIsDragging(false);
}
} // namespace

TEST(AreaSelectorStateTest, AFinishedDragOfAtLeast100By100IsConfirmable)
{
    struct Case
    {
        const char *name;
        QPointF from, to;
        bool released;
        std::optional<QRectF> confirmable;
    };
    // Each side must be at least 100, so 99.5 fails on either axis; the rectangle is normalised,
    // so dragging from 400,300 to 100,50 gives 100,50 sized 300 by 250.
    const std::vector<Case> cases{
        {"exactly 100 x 100", {10, 10}, {110, 110}, true, QRectF(10, 10, 100, 100)},
        {"99.5 wide", {10, 10}, {109.5, 310}, true, std::nullopt},
        {"99.5 high", {10, 10}, {310, 109.5}, true, std::nullopt},
        {"large but still dragging", {10, 10}, {500, 500}, false, std::nullopt},
        {"towards the top-left", {400, 300}, {100, 50}, true, QRectF(100, 50, 300, 250)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AreaSelectorState state;
        drag(state, c.from, c.to, c.released);
        EXPECT_EQ(state.confirmableSelection(), c.confirmable);
    }

    AreaSelectorState a, b;
    drag(a, {400, 300}, {100, 50});
    drag(b, {100, 50}, {400, 300});
    EXPECT_EQ(a.dragRect(), b.dragRect()) << "dragging either way gives the same rectangle";
    EXPECT_FALSE(AreaSelectorState().dragRect());
}

// While the button is down the pointer's events reach the overlay even past its screen's edge:
// the drag stops at the edge, so what is drawn, measured and recorded is what the user saw.
TEST(AreaSelectorStateTest, TheDragStopsAtTheEdgeOfTheOverlay)
{
    const QRectF overlay(0, 0, 1920, 1080);
    struct Case
    {
        const char *name;
        QPointF from, to;
        std::optional<QRectF> confirmable;
    };
    // The moving point is clamped into the overlay: 1920 − 1700 = 220 wide past the right edge,
    // 1920 − 1800 = 120 by 1080 − 950 = 130 past the corner; from 1850 only 70 remains, so a
    // rectangle still exists but is not confirmable.
    const std::vector<Case> cases{
        {"past the right edge", {1700, 300}, {2200, 600}, QRectF(1700, 300, 220, 300)},
        {"past the left edge", {200, 300}, {-300, 600}, QRectF(0, 300, 200, 300)},
        {"past the bottom edge", {300, 900}, {600, 1500}, QRectF(300, 900, 300, 180)},
        {"past the top edge", {300, 200}, {600, -50}, QRectF(300, 0, 300, 200)},
        {"past a corner", {1800, 950}, {2500, 1400}, QRectF(1800, 950, 120, 130)},
        {"onto the far edges", {0, 0}, {1920, 1080}, QRectF(0, 0, 1920, 1080)},
        {"cut to under 100 wide", {1850, 300}, {2200, 600}, std::nullopt},
        {"within the overlay", {100, 100}, {400, 300}, QRectF(100, 100, 300, 200)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AreaSelectorState state;
        state.setDragBounds(overlay);
        drag(state, c.from, c.to);
        EXPECT_EQ(state.confirmableSelection(), c.confirmable);
        ASSERT_TRUE(state.dragRect());
        EXPECT_TRUE(overlay.contains(*state.dragRect())) << "the rectangle drawn, and its size label, stay on the overlay";
    }

    // Bounds that come after the drag (or shrink under it) take the points in with them.
    AreaSelectorState late;
    drag(late, {100, 100}, {3000, 500});
    EXPECT_EQ(late.dragRect(), QRectF(100, 100, 2900, 400)) << "no bounds, nothing held";
    // Setting bounds clamps the held point at once: 3000 becomes 1920, so the width falls from
    // 2900 to 1820.
    late.setDragBounds(overlay);
    EXPECT_EQ(late.dragRect(), QRectF(100, 100, 1820, 400));
}

TEST(AreaSelectorStateTest, WindowModeHighlightsAndSettlesTheFrontMostWindowUnderThePointer)
{
    AreaSelectorState state;
    drag(state, {0, 0}, {300, 300});
    // Entering window mode drops the earlier drag; where candidates overlap, the one earlier in
    // the list wins.
    state.enterWindowMode(windows);
    EXPECT_EQ(state.mode(), Mode::window);
    EXPECT_FALSE(state.dragRect()) << "window mode forgets the drag";

    state.hover({350, 250}); // where both overlap
    EXPECT_EQ(state.highlightedWindowID(), 11u) << "the earlier (front-most) candidate wins";
    EXPECT_EQ(state.currentWindowCandidate(), windows[0]);
    EXPECT_FALSE(state.confirmableSelection()) << "a highlighted window is not confirmable";

    // Frames are half-open: the editor spans x 100 to 500 and the terminal y 200 to 500, so x 500
    // and y 500 fall outside them while the corner 100,100 is inside.
    state.hover({500, 250}); // the right edge of the editor: outside it
    EXPECT_EQ(state.highlightedWindowID(), 22u);
    state.hover({650, 500}); // the bottom edge of the terminal
    EXPECT_FALSE(state.highlightedWindowID());
    state.hover({100, 100}); // the top-left corner is inside
    EXPECT_EQ(state.highlightedWindowID(), 11u);

    // A click on a window returns it, settles it, highlights it and makes its frame the
    // confirmable selection.
    EXPECT_EQ(state.click({600, 450}), windows[1]);
    EXPECT_EQ(state.settledWindowID(), 22u);
    EXPECT_EQ(state.highlightedWindowID(), 22u);
    EXPECT_EQ(state.confirmableSelection(), windows[1].frame);

    state.hover({150, 150});
    EXPECT_EQ(state.highlightedWindowID(), 22u) << "a settled window stops the highlight following the pointer";
    // A click outside every window returns nothing and keeps the settled one, while a click on
    // another window moves the settlement to it.
    EXPECT_FALSE(state.click({900, 900})) << "a click on no window keeps the choice";
    EXPECT_EQ(state.settledWindowID(), 22u);
    state.click({150, 150});
    EXPECT_EQ(state.settledWindowID(), 11u);
    EXPECT_EQ(state.highlightedWindowID(), 11u);

    state.setSettledWindowID(99);
    EXPECT_FALSE(state.currentWindowCandidate()) << "an id no candidate has finds nothing";
    EXPECT_FALSE(state.confirmableSelection());

    // Area mode clears the candidates, the settled and highlighted ids, and the drag.
    state.enterAreaMode();
    EXPECT_EQ(state.mode(), Mode::area);
    EXPECT_TRUE(state.windows().isEmpty());
    EXPECT_FALSE(state.settledWindowID());
    EXPECT_FALSE(state.highlightedWindowID());
    EXPECT_FALSE(state.dragRect());
}

TEST(AreaSelectorStateTest, OnlyRealChangesNotify)
{
    AreaSelectorState state;
    QSignalSpy changes(&state, &AreaSelectorState::changed);

    // A fresh state takes each of these values without emitting.
    state.setIsMicChipHovered(false);
    state.setDragOrigin(std::nullopt);
    state.setWindows({});
    state.setSelectedMicrophoneID(QString());
    EXPECT_EQ(changes.count(), 0);

    state.setDragOrigin(QPointF(1, 2));
    state.setDragOrigin(QPointF(1, 2));
    // A list copy equal to the current one counts as no change, so only the first point and the
    // first list notify.
    state.setWindows(windows);
    state.setWindows(QList<Candidate>(windows));
    EXPECT_EQ(changes.count(), 2);
    state.setDragOrigin(QPointF(1, 2.000000001)); // QPointF's == would call this equal
    EXPECT_EQ(changes.count(), 3);

    changes.clear();
    state.setOnCancel([] {});
    state.setOnCancel([] {});
    EXPECT_EQ(changes.count(), 2) << "callbacks cannot be compared: every assignment notifies";

    changes.clear();
    state.setIsMicMenuOpen(true);
    state.setHighlightedMicIndex(1);
    changes.clear();
    // Closing by toggle also clears the highlighted index yet emits only once, as reopening does:
    // two toggles, two signals.
    state.toggleMicMenu();
    EXPECT_FALSE(state.isMicMenuOpen());
    EXPECT_FALSE(state.highlightedMicIndex());
    state.toggleMicMenu();
    EXPECT_TRUE(state.isMicMenuOpen());
    EXPECT_EQ(changes.count(), 2);

    state.setHighlightedMicIndex(0);
    // closeMicMenu clears the highlight just as closing by toggle does.
    state.closeMicMenu();
    EXPECT_FALSE(state.isMicMenuOpen());
    EXPECT_FALSE(state.highlightedMicIndex());
}
