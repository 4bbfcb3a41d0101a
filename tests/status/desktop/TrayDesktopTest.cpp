/*
 * Drives the tray icon and its panel on a live X11 desktop that has a tray host, pressing keys and
 * moving the pointer through the xdotool program and checking window geometry, screen pixels and
 * the state of AppStateDriver and the panel's action callbacks. Each test builds a MenuBarExtra
 * over an AppStateDriver and TrayPanelModels and waits for the tray host to embed the icon; all
 * but the colour test then open the panel by clicking the icon's centre. The helpers near the end
 * write or remove the tray host's _NET_SYSTEM_TRAY_COLORS property on a separate X connection and
 * compare colours by weighted luminance, for the idle-tint test. Screenshots of the checked states
 * are saved under Screenshot::directory().
 */
#include "app/RecentPromptStore.h"
#include "app/UpdaterViewModel.h"
#include "platform/linux/gui/X11DesktopCompositing.h"
#include "platform/linux/gui/X11TrayColors.h"
#include "status/DarkAppearance.h"
#include "status/MenuBarExtra.h"
#include "status/MenuBarPanelView.h"
#include "status/MenuRow.h"
#include "status/MicrophoneMenu.h"
#include "support/AppStateDriver.h"
#include "support/Compositor.h"
#include "support/DisplayWait.h"
#include "support/ScaledRun.h"
#include "support/Screenshot.h"
#include "support/TrayPanelModels.h"
#include "support/XdoTool.h"
#include "widgets/Palette.h"

#include <QClipboard>
#include <QDir>
#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QNetworkAccessManager>
#include <QProcess>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTemporaryDir>
#include <QToolTip>

#include <xcb/xcb.h>

#include <cstring>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Moves the real pointer to `at` and presses button 1 through xdotool, so the click reaches the
// tray host as a desktop event rather than as a Qt-synthesised one.
bool click(const QPoint &at)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                                              QStringLiteral("click"), QStringLiteral("1")});
    // False when xdotool does not finish within 10 seconds, cannot be started, or exits with a
    // nonzero code, so callers can ASSERT on the click itself.
    return xdotool.waitForFinished(10000) && xdotool.exitCode() == 0;
}

// Where the tray host embedded the icon (top right here); until then it reports the origin. Empty
// when it never does.
QRect embeddedIcon(const MenuBarExtra &extra)
{
    QRect icon;
    // qWaitFor polls this lambda for up to 10 seconds, running the event loop in between, and the
    // last geometry it read stays in `icon`.
    const bool embedded = QTest::qWaitFor([&] {
        icon = extra.trayIcon()->geometry();
        // The x() > 0 check rejects the origin rect that is reported before embedding.
        return icon.isValid() && !icon.isEmpty() && icon.x() > 0;
    }, 10000);
    return embedded ? icon : QRect();
}

TEST(TrayDesktop, ClickOnTheIconOpensThePanelUnderItAndASecondClickClosesIt)
{
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable()) << "the test desktop has a tray host";
    AppStateDriver driver;
    TrayPanelModels models;
    MenuBarExtra extra(*driver.app, models.recent, models.updater, {});

    // Every later click aims at this rect's centre, so an empty rect ends the test here.
    const QRect icon = embeddedIcon(extra);
    ASSERT_FALSE(icon.isEmpty());

    ASSERT_TRUE(click(icon.center()));
    MenuBarPanelView *panel = extra.panel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }, 5000));
    // Taken from the screen under the icon, which need not be the primary one.
    const QRect available = QGuiApplication::screenAt(icon.center())->availableGeometry();
    EXPECT_GT(panel->geometry().top(), icon.bottom());
    // The panel may start at most 4 pixels below the icon, plus any gap before the available area
    // begins. For example, with icon.bottom() 23 and available.top() 28, the limit is 23 + 1 + 4 +
    // 5 = 33.
    EXPECT_LE(panel->geometry().top(), icon.bottom() + 1 + 4 + std::max(0, available.top() - icon.bottom()));
    EXPECT_TRUE(available.contains(panel->geometry())) << "kept on the screen";
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    QScreen *screen = QGuiApplication::primaryScreen();
    // Grabs the whole primary screen (window 0 is the root), so the saved picture shows the icon
    // and the panel together.
    screen->grabWindow(0).save(QDir(Screenshot::directory()).filePath(QStringLiteral("desktop-tray-panel.png")));

    // A second click on the icon closes it (and does not open it again).
    ASSERT_TRUE(click(icon.center()));
    // The same click on the icon must now close the panel.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, 5000));
    QTest::qWait(300); // a replayed click would reopen it within this time
    EXPECT_FALSE(panel->isVisible());

    // Recording turns the icon red; the panel follows the state too.
    driver.record(std::nullopt);
    EXPECT_TRUE(extra.isRecordingShown());
}

// The panel from the real keyboard: the arrows reach the microphone row, Right opens its submenu
// (a second popup over the panel's), a pick is stored; the chords shown work.
TEST(TrayDesktop, PanelAndItsMicrophoneSubmenuWorkFromTheKeyboard)
{
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    // Applied before MenuBarExtra is built, so the panel and submenu are created with the dark
    // look that the accent check at 139 relies on.
    DarkAppearance::apply();
    AppStateDriver driver;
    TrayPanelModels models;
    // The only stored prompt, so the paste chord at 150 must put exactly this text on the
    // clipboard.
    models.recent.add(QStringLiteral("## Newest\nThe newest prompt."));
    QString chosen = QStringLiteral("mic-a");
    // Counted rather than quitting the process, so Ctrl+Q at 161 can be checked.
    int quits = 0;
    MenuBarPanelView::Actions actions;
    actions.quit = [&] { ++quits; };
    actions.microphones = [] {
        return QList<MicrophoneMenu::Entry>{{QString(), QStringLiteral("System Default")},
                                            {QStringLiteral("mic-a"), QStringLiteral("Built-in Audio Analog Stereo")},
                                            {QStringLiteral("mic-b"), QStringLiteral("USB Headset")}};
    };
    // Both callbacks share `chosen`: the menu opens on its value, and a pick written back is what
    // 144 waits for.
    actions.chosenMicrophone = [&] { return chosen; };
    actions.chooseMicrophone = [&](const QString &id) { chosen = id; };
    MenuBarExtra extra(*driver.app, models.recent, models.updater, std::move(actions));
    const QRect icon = embeddedIcon(extra);
    ASSERT_FALSE(icon.isEmpty());
    MenuBarPanelView *panel = extra.panel();
    // Each use opens the panel from closed and waits until it is exposed and the display is
    // synced, so the keys that follow reach a shown panel.
    const auto open = [&] {
        ASSERT_TRUE(click(icon.center()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }, 5000));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
        DisplayWait::sync();
    };

    open();
    // Open Lumko, then past the greyed update row: paste, Recent Prompts, recording, microphone.
    for (int i = 0; i < 5; ++i)
        xdotool({QStringLiteral("key"), QStringLiteral("Down")});
    // The row is looked up by the same label constant the panel uses, so the check does not depend
    // on row order.
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->highlightedRow() == panel->row(MenuBarPanelView::microphoneLabel); }, 5000));
    xdotool({QStringLiteral("key"), QStringLiteral("Right")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->microphoneMenu() && panel->microphoneMenu()->isVisible(); }, 5000));
    MicrophoneMenu *menu = panel->microphoneMenu();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    const QRect menuRect = menu->geometry();
    EXPECT_TRUE(QGuiApplication::screenAt(icon.center())->availableGeometry().contains(menuRect)) << "on the screen";
    // The submenu must sit beside the panel, since both are popups and one covering the other
    // would hide rows.
    EXPECT_FALSE(menuRect.intersects(panel->geometry())) << "beside the panel, not over it";
    DisplayWait::sync();
    // Sampled 40 pixels to the right of the chosen entry's centre; the highlight in
    // Palette::accent() proves the menu opened on mic-a, the value `chosen` holds.
    ASSERT_TRUE(DisplayWait::shows(menu->mapToGlobal(menu->actionGeometry(menu->chosenAction()).center() + QPoint(40, 0)),
                                   Palette::accent(), 8))
        << "opened on the chosen microphone, highlighted in the accent";
    QGuiApplication::primaryScreen()->grabWindow(0).save(QDir(Screenshot::directory()).filePath(QStringLiteral("desktop-tray-microphone-menu.png")));
    // From the highlighted mic-a, Down moves to mic-b and Return picks it, so chooseMicrophone
    // sets `chosen` to "mic-b" and both popups close.
    xdotool({QStringLiteral("key"), QStringLiteral("Down"), QStringLiteral("Return")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return chosen == QStringLiteral("mic-b"); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible() && !menu->isVisible(); }, 5000));

    // The paste chord fills the clipboard and closes the panel; Escape closes; Ctrl+Q quits.
    open();
    // Set to a known other value so that the wait at 151 only passes once the paste chord has
    // replaced it.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+super+v")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::clipboard()->text() == QStringLiteral("## Newest\nThe newest prompt."); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, 5000));
    open();
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, 5000));
    // The recording hot key printed on the recording row does what the row does, and closes.
    open();
    xdotool({QStringLiteral("key"), QStringLiteral("super+shift+r")});
    // One new FakeRecordingSession means the hot key started exactly one recording, as the row
    // would.
    EXPECT_TRUE(QTest::qWaitFor([&] { return driver.sessions.count() == 1 && !panel->isVisible(); }, 5000));
    open();
    xdotool({QStringLiteral("key"), QStringLiteral("ctrl+q")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return quits == 1; }, 5000));
}

// The microphone submenu and a tooltip over it as the desktop shows them, without a compositor and
// with one: the submenu's corners are round (the bright window beneath shows there), its ground
// reaches its top edge, and the tooltip is outlined in the dark frame tone. The pictures are kept.
TEST(TrayDesktop, SubmenuAndTooltipLookDarkAndRoundWithAndWithoutACompositor)
{
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    // The test compares the desktop without and then with a compositor it starts itself, which is
    // impossible while another one runs.
    if (compositorRunning())
        GTEST_SKIP() << "a compositor of the desktop's own runs; it cannot be stopped here";
    DarkAppearance::apply();
    // Handed to MenuBarExtra at 185; once the test's Compositor starts, 239 waits until this
    // object reports compositing before the second look.
    X11DesktopCompositing compositing;
    AppStateDriver driver;
    TrayPanelModels models;
    MenuBarPanelView::Actions actions;
    actions.microphones = [] {
        return QList<MicrophoneMenu::Entry>{
            {QString(), QStringLiteral("System Default")},
            {QStringLiteral("mic-a"), QStringLiteral("USB Headset")},
            {QStringLiteral("mic-long"), QStringLiteral("Integrated Array Microphone of the Laptop, Analog Stereo, Rear Panel Jack")}};
    };
    actions.chosenMicrophone = [] { return QStringLiteral("mic-a"); };
    MenuBarExtra extra(*driver.app, models.recent, models.updater, std::move(actions), &compositing);
    const QRect icon = embeddedIcon(extra);
    ASSERT_FALSE(icon.isEmpty());
    MenuBarPanelView *panel = extra.panel();

    // A bright window where the panel and its submenu open.
    const QRect available = QGuiApplication::screenAt(icon.center())->availableGeometry();
    QWidget backdrop(nullptr, Qt::FramelessWindowHint);
    QPalette white = backdrop.palette();
    white.setColor(QPalette::Window, Qt::white);
    backdrop.setPalette(white);
    backdrop.setAutoFillBackground(true);
    // Covers the right two thirds of the available area: with a width of 1920 it starts 640 pixels
    // in, and reaches to the right edge where the tray panel opens.
    backdrop.setGeometry(available.adjusted(available.width() / 3, 0, 0, 0));
    backdrop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));

    // The Light role of the dark palette; 226 expects it on the tooltip's left edge.
    const QColor frame = DarkAppearance::palette().color(QPalette::Light);
    // Runs the same open, inspect and close steps once per desktop mode; SCOPED_TRACE tags each
    // failure with that mode.
    const auto look = [&](const QString &mode) {
        SCOPED_TRACE(mode.toStdString());
        ASSERT_TRUE(click(icon.center()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }, 5000));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
        // Opened directly rather than by keyboard; only the look is tested here.
        panel->openMicrophoneMenu();
        MicrophoneMenu *menu = panel->microphoneMenu();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
        DisplayWait::sync();
        const QRect shape = menu->geometry();
        // The menu's top-left pixel is compared with the white backdrop behind it.
        EXPECT_TRUE(DisplayWait::shows(shape.topLeft(), Qt::white, 8)) << "a square corner";
        EXPECT_TRUE(DisplayWait::shows(QPoint(shape.center().x(), shape.top() + 2), Palette::windowBackground(), 3))
            << "the ground is not the panel's at the top";

        // The pointer rests on the cut name: its tooltip shows it whole.
        const QPoint entry = menu->mapToGlobal(menu->actionGeometry(menu->entryAction(QStringLiteral("mic-long"))).center());
        xdotool({QStringLiteral("mousemove"), QString::number(entry.x()), QString::number(entry.y())});
        ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 10000)) << "no tooltip";
        QWidget *tip = nullptr;
        // QTipLabel is the class Qt uses for tooltip windows. The loop keeps the last visible one
        // among the top-level widgets.
        for (QWidget *window : QApplication::topLevelWidgets())
            tip = window->inherits("QTipLabel") && window->isVisible() ? window : tip;
        ASSERT_NE(tip, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tip));
        DisplayWait::sync();
        EXPECT_TRUE(DisplayWait::shows(QPoint(tip->geometry().left(), tip->geometry().center().y()), frame, 3)) << "a bright outline";
        // The saved picture covers the panel, submenu and tooltip together, with 16 pixels of
        // margin on each side.
        const QRect area = panel->geometry().united(shape).united(tip->geometry()).adjusted(-16, -16, 16, 16);
        QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(
            QDir(Screenshot::directory()).filePath(QStringLiteral("desktop-tray-submenu-tooltip-%1.png").arg(mode)));
        // Everything is closed so the second call starts from a closed panel, the same as the
        // first.
        QToolTip::hideText();
        menu->hide();
        panel->closeMenuBarPanel();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible() && !panel->isVisible(); }, 5000));
    };

    // No compositor first, then the test's own compositor, using one MenuBarExtra and one backdrop
    // for both.
    look(QStringLiteral("no-compositor"));
    Compositor compositor;
    ASSERT_TRUE(compositor.ready());
    ASSERT_TRUE(QTest::qWaitFor([&] { return compositing.isActive(); }, 10000));
    look(QStringLiteral("compositor"));
}

// At twice the scale on a 1440 by 900 and a 1280 by 720 screen, the panel is inside the screen's
// available area, however high its rows are: they scroll, and the arrows bring the last row into
// view. Its microphone submenu opens inside the area too.
TEST(TrayDesktop, AtTwiceTheScaleThePanelAndItsSubmenuFitTheScreen)
{
    // Outside a ScaledRun child, this only hands the test's own full name to
    // ScaledRun::onEachScreen and returns. The checks below run in the child, where isChild() is
    // true.
    if (!ScaledRun::isChild())
        return ScaledRun::onEachScreen(QStringLiteral("TrayDesktop.AtTwiceTheScaleThePanelAndItsSubmenuFitTheScreen"));
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    DarkAppearance::apply();
    AppStateDriver driver;
    TrayPanelModels models;
    MenuBarPanelView::Actions actions;
    actions.microphones = [] {
        return QList<MicrophoneMenu::Entry>{{QString(), QStringLiteral("System Default")},
                                            {QStringLiteral("mic-a"), QStringLiteral("Built-in Audio Analog Stereo")}};
    };
    actions.chosenMicrophone = [] { return QString(); };
    MenuBarExtra extra(*driver.app, models.recent, models.updater, std::move(actions));
    const QRect icon = embeddedIcon(extra);
    ASSERT_FALSE(icon.isEmpty());
    QScreen *screen = QGuiApplication::screenAt(icon.center());
    // The screen-fit checks are only meaningful at twice the scale, so any other ratio fails here.
    ASSERT_EQ(screen->devicePixelRatio(), 2.0);
    const QRect area = screen->availableGeometry();
    const auto describe = [](const QRect &r) {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
    };

    // Qt geometry is in logical pixels while xdotool moves in device pixels, so the centre is
    // scaled by the ratio. For example, (700, 12) is clicked at (1400, 24).
    ASSERT_TRUE(click((QPointF(icon.center()) * screen->devicePixelRatio()).toPoint()));
    MenuBarPanelView *panel = extra.panel();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->isVisible(); }, 5000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(panel));
    // frameGeometry includes any window frame, so the whole panel window must lie within the
    // available area.
    EXPECT_TRUE(area.contains(panel->frameGeometry())) << describe(panel->frameGeometry()) << " in " << describe(area);
    DisplayWait::drain();
    Screenshot::saveScreen(QStringLiteral("desktop-scale-2-%1-tray-panel").arg(ScaledRun::screenName()));

    // Up goes round to the last row, Quit: it comes into view whole.
    xdotool({QStringLiteral("key"), QStringLiteral("Up")});
    MenuRow *quit = panel->row(MenuBarPanelView::quitLabel);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->highlightedRow() == quit; }, 5000));
    // The row's rect in panel coordinates, which takes scrolling into account, so it is inside
    // panel->rect() only if the row is scrolled fully into view.
    const QRect quitShown(quit->mapTo(panel, QPoint(0, 0)), quit->size());
    EXPECT_TRUE(panel->rect().contains(quitShown)) << describe(quitShown) << " in " << describe(panel->rect());
    DisplayWait::drain();
    Screenshot::saveScreen(QStringLiteral("desktop-scale-2-%1-tray-panel-last-row").arg(ScaledRun::screenName()));

    panel->openMicrophoneMenu();
    MicrophoneMenu *menu = panel->microphoneMenu();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    EXPECT_TRUE(area.contains(menu->geometry())) << describe(menu->geometry()) << " in " << describe(area);
    DisplayWait::drain();
    Screenshot::saveScreen(QStringLiteral("desktop-scale-2-%1-tray-microphone-menu").arg(ScaledRun::screenName()));
    // One Escape for the submenu and one for the panel; the panel must be hidden after both.
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !panel->isVisible(); }, 5000));
}

// Sets the tray host's _NET_SYSTEM_TRAY_COLORS (or removes it) on a connection of our own.
void setTrayColors(const std::optional<std::vector<uint32_t>> &values)
{
    // A connection separate from Qt's, opened on the default display, so its requests can be
    // flushed and then closed without touching the application's connection.
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    const auto atom = [c](const char *name) {
        // only_if_exists is 0, so the atom is created when missing; a failed reply yields
        // XCB_ATOM_NONE.
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return a;
    };
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom("_NET_SYSTEM_TRAY_S0")), nullptr);
    // Without a tray owner, nothing is written or removed.
    if (owner && owner->owner != XCB_NONE) {
        if (values)
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, owner->owner, atom("_NET_SYSTEM_TRAY_COLORS"), XCB_ATOM_CARDINAL, 32,
                                uint32_t(values->size()), values->data());
        else
            xcb_delete_property(c, owner->owner, atom("_NET_SYSTEM_TRAY_COLORS"));
    }
    free(owner);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // a round trip: the change is made
    xcb_disconnect(c);
}

// A weighted sum of the components, 0 for black and 1 for white. Green weighs most: pure green
// gives 0.7152 and pure red 0.2126.
qreal luminance(const QColor &c)
{
    return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
}

TEST(TrayDesktop, IdleIconTakesTheTraysColourElseContrastsWithThePanel)
{
    ASSERT_TRUE(QSystemTrayIcon::isSystemTrayAvailable());
    // The property is removed first, so X11TrayColors::foreground() has nothing to read and the
    // icon must fall back to contrasting with the tray.
    setTrayColors(std::nullopt);
    EXPECT_EQ(X11TrayColors::foreground(), std::nullopt) << "this tray host says nothing";

    AppStateDriver driver;
    TrayPanelModels models;
    // A theme text colour that contrasts with nothing: only the panel's colour can make the icon clear.
    const QPalette theme = QGuiApplication::palette();
    QPalette grey = theme;
    // A grey of 128 has luminance about 0.502, so it is barely more than 0.5 away from even a
    // black background. The check at 347 passes only with a tint that clearly contrasts with the
    // background.
    grey.setColor(QPalette::WindowText, QColor(128, 128, 128));
    QGuiApplication::setPalette(grey);
    {
        MenuBarExtra extra(*driver.app, models.recent, models.updater, {}, nullptr, &X11TrayColors::foreground);
        const QRect icon = embeddedIcon(extra);
        ASSERT_FALSE(icon.isEmpty());
        QScreen *screen = QGuiApplication::screenAt(icon.center());
        const QImage area = screen->grabWindow(0, icon.x(), icon.y(), icon.width(), icon.height()).toImage();
        // The grabbed corner pixel of the icon's area is taken as the tray's background.
        const QColor background = area.pixelColor(0, 0);
        EXPECT_TRUE(QTest::qWaitFor([&] { return std::abs(luminance(extra.idleTint()) - luminance(background)) > 0.5; }, 10000))
            << "tint " << extra.idleTint().name().toStdString() << " on " << background.name().toStdString();
        area.save(QDir(Screenshot::directory()).filePath(QStringLiteral("desktop-tray-icon-idle.png")));
    }
    QGuiApplication::setPalette(theme);

    // The test expects foreground() to return the first three cardinals, 0xffff, 0x8000 and 0.
    setTrayColors(std::vector<uint32_t>{0xffff, 0x8000, 0x0000, 0xffff, 0, 0, 0xffff, 0xffff, 0, 0, 0xffff, 0});
    EXPECT_EQ(X11TrayColors::foreground(), (TrayColor{0xffff, 0x8000, 0}));
    MenuBarExtra extra(*driver.app, models.recent, models.updater, {}, nullptr, &X11TrayColors::foreground);
    // The tint is built from the same three 16-bit components.
    EXPECT_EQ(extra.idleTint(), QColor::fromRgba64(0xffff, 0x8000, 0));
    // Removed again, so later tests see a tray host without colours.
    setTrayColors(std::nullopt);
}

} // namespace
