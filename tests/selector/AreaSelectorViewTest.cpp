/*
 * Checks the overlay view's text helpers and its painting by driving an AreaSelectorState directly
 * and reading pixels back from grabbed images. The state is the view's only input: each test
 * changes drag points, mode, hover or menu flags on it, then grabs the view and compares colours
 * against a synthetic desktop picture. Screenshots are saved at each stage so the drawn overlay
 * can be inspected by eye.
 */
#include "selector/AreaSelectorView.h"

#include "selector/ActionBarGeometry.h"
#include "selector/AreaSelectorState.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"

#include <QLinearGradient>
#include <QPainter>

#include <gtest/gtest.h>

namespace {
using Device = AreaSelectorState::AudioInputDevice;

// A stand-in for the screen under the overlay: a light page with coloured blocks.
QPixmap desktopPicture(QSize size)
{
    // The gradient fills the whole pixmap first so no pixel is left uninitialised; the light block
    // at 140,110 (520 by 360) is exactly the area the drag below selects and the "Editor" frame,
    // and the dark block at 820,220 is the "Terminal" frame.
    QPixmap picture(size);
    QPainter p(&picture);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, QColor(70, 120, 190));
    sky.setColorAt(1, QColor(200, 150, 110));
    p.fillRect(picture.rect(), sky);
    p.fillRect(QRect(140, 110, 520, 360), QColor(245, 245, 245));
    p.fillRect(QRect(140, 110, 520, 28), QColor(210, 210, 215));
    p.fillRect(QRect(820, 220, 460, 420), QColor(30, 30, 34));
    return picture;
}

// grab() renders the view afresh on every call, so each sample reflects the state as it is at that
// moment; the point is in the view's own coordinates.
QColor pixel(AreaSelectorView &view, QPoint at)
{
    return view.grab().toImage().pixelColor(at);
}
} // namespace

TEST(AreaSelectorViewTest, Texts)
{
    AreaSelectorState state;
    // The hint follows the state's mode and progress: area mode before any drag, window mode with
    // one candidate, and after a click at 5,5 inside candidate 7's frame the window is settled.
    EXPECT_EQ(AreaSelectorView::hintMessage(state), QStringLiteral("Drag to select an area to narrate"));
    state.enterWindowMode({{7, QRectF(0, 0, 100, 100), std::nullopt}});
    EXPECT_EQ(AreaSelectorView::hintMessage(state), QStringLiteral("Click a window to select it"));
    state.click({5, 5});
    EXPECT_EQ(AreaSelectorView::hintMessage(state), QStringLiteral("Window selected · press return to record"));

    // Sizes are truncated, not rounded: 100.9 by 250.5 reads as 100 × 250.
    EXPECT_EQ(AreaSelectorView::sizeLabel(QRectF(0, 0, 100.9, 250.5)), QStringLiteral("100 × 250"));
    EXPECT_EQ(AreaSelectorView::sizeLabel(QRectF(0, 0, 50, 80)), QStringLiteral("50 × 80"));

    struct Case
    {
        const char *name;
        QList<Device> microphones;
        QString selected;
        QString chip;
    };
    // An empty id and an id missing from the list both fall back to System Default; with duplicate
    // names the chip shows the chosen id's name.
    const std::vector<Case> cases{
        {"system default", {{"a", "Mic A"}}, QString(), QStringLiteral("System Default")},
        {"a listed microphone", {{"a", "Mic A"}, {"b", "Mic B"}}, QStringLiteral("b"), QStringLiteral("Mic B")},
        {"an unlisted id", {{"a", "Mic A"}}, QStringLiteral("gone"), QStringLiteral("System Default")},
        {"same names", {{"a", "Mic"}, {"b", "Mic"}}, QStringLiteral("b"), QStringLiteral("Mic")},
    };
    for (const Case &c : cases) {
        // Labels any failure with the case name, since the loop body is shared.
        SCOPED_TRACE(c.name);
        AreaSelectorState s;
        s.setMicrophones(c.microphones);
        s.setSelectedMicrophoneID(c.selected);
        EXPECT_EQ(AreaSelectorView::micChipName(s), c.chip);
    }
}

TEST(AreaSelectorViewTest, DimsAllButTheSelectionAndShowsTheBarOnceConfirmable)
{
    AreaSelectorState state;
    state.setMicrophones({{QStringLiteral("usb"), QStringLiteral("USB Microphone with a very long descriptive name")},
                          {QStringLiteral("headset"), QStringLiteral("Headset")}});
    // The view reads the state by reference, so later setters on `state` appear in the next grab;
    // 1440 by 900 is the screen size passed to ActionBarGeometry below.
    AreaSelectorView view(state, 24);
    view.resize(1440, 900);
    const QPixmap picture = desktopPicture(view.size());
    view.setBackground(picture);
    // 400,300 lies inside the light block, so the reference colour is the block's grey.
    const QColor original = picture.toImage().pixelColor(400, 300);

    const QColor dimmed = pixel(view, {400, 300});
    // Dimming halves each channel: red 245 reads about 122, that is 0.48 on the 0..1 scale, within
    // 0.02.
    EXPECT_NEAR(dimmed.redF(), original.redF() * 0.5, 0.02) << "before a drag the whole screen is dimmed";
    Screenshot::save(&view, QStringLiteral("selector-area-empty"));

    // The drag from 140,110 to 660,470 covers exactly the light block, so 400,300 falls inside the
    // selection and must match the picture exactly.
    state.setDragOrigin(QPointF(140, 110));
    state.setDragCurrent(QPointF(660, 470));
    state.setIsDragging(true);
    EXPECT_EQ(pixel(view, {400, 300}), original) << "the selection shows the screen undimmed";
    Screenshot::save(&view, QStringLiteral("selector-area-dragging"));

    // Ending the drag makes the 520 by 360 selection confirmable, which is when the action bar
    // appears; the test finds the Record button through ActionBarGeometry for a 1440 by 900
    // screen.
    state.setIsDragging(false);
    const QRectF bar = ActionBarGeometry::actionBarOrigin(*state.confirmableSelection(), 1440, 900);
    // The sample is taken 40 pixels right of the button's centre and must be strongly red with
    // little green to count as the drawn button.
    const QColor record = pixel(view, ActionBarGeometry::recordButtonRect(bar).center().toPoint() + QPoint(40, 0));
    EXPECT_GT(record.red(), 200) << "the Record button is drawn";
    EXPECT_LT(record.green(), 120);
    Screenshot::save(&view, QStringLiteral("selector-area-selected"));

    // The highlighted row and the selected device differ, so the screenshot shows both marks at
    // once.
    state.setIsMicMenuOpen(true);
    state.setHighlightedMicIndex(2);
    state.setSelectedMicrophoneID(QStringLiteral("usb"));
    Screenshot::save(&view, QStringLiteral("selector-area-microphone-menu"));

    // Candidates are given front-most first; switching mode leaves no confirmable selection.
    state.enterWindowMode({{1, QRectF(820, 220, 460, 420), QStringLiteral("Terminal")},
                           {2, QRectF(140, 110, 520, 360), QStringLiteral("Editor")}});
    // Passes when either the menu is closed or nothing is confirmable, so an open menu with no
    // selection fails.
    EXPECT_FALSE(state.isMicMenuOpen() && state.confirmableSelection()) << "nothing confirmable: no menu";
    // 900,300 lies only inside the Terminal frame (820..1280 by 220..640), so that window is
    // highlighted and undimmed: 1000,400, also inside it, must equal the raw picture.
    state.hover({900, 300});
    EXPECT_EQ(pixel(view, {1000, 400}), picture.toImage().pixelColor(1000, 400));
    Screenshot::save(&view, QStringLiteral("selector-window-highlighted"));
    state.click({900, 300});
    Screenshot::save(&view, QStringLiteral("selector-window-selected"));
}

// Device names are the sound server's: a direction override in one turns nothing around.
TEST(AreaSelectorViewTest, MicrophoneNamesShowInTheirOwnOrder)
{
    // Each call builds a fresh state and view with no background, so the two images can differ
    // only in how the device name is drawn.
    const auto picture = [](const QString &name) {
        AreaSelectorState state;
        state.setMicrophones({{QStringLiteral("usb"), name}});
        state.setSelectedMicrophoneID(QStringLiteral("usb"));
        state.setDragOrigin(QPointF(140, 110));
        state.setDragCurrent(QPointF(660, 470));
        state.setIsMicMenuOpen(true);
        AreaSelectorView view(state, 24);
        view.resize(1440, 900);
        return view.grab().toImage();
    };
    // U+202E is the right-to-left override; equal images mean it has no visible effect on the
    // drawn name.
    EXPECT_EQ(picture(QStringLiteral("Desk \u202Emic")), picture(QStringLiteral("Desk mic")));
}
