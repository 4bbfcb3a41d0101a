// The expanded pill and the keyboard on the real desktop: Tab shows where it is, and the keyboard
// goes back to the program the user was typing in when the pill lets it go (with that program's
// window gone, the pill lets it go all the same).
#include "platform/linux/gui/X11ActiveWindow.h"
#include "status/CapsuleButton.h"
#include "status/DarkAppearance.h"
#include "status/HighlightedMarkdownView.h"
#include "status/HoverDiscButton.h"
#include "status/PillHostView.h"
#include "status/PillPlacement.h"
#include "status/PillView.h"
#include "status/PillWindowController.h"
#include "status/ResultPillContent.h"
#include "status/TextButton.h"
#include "support/ActivationRequests.h"
#include "support/AppStateDriver.h"
#include "support/DesktopApplication.h"
#include "support/DisplayWait.h"
#include "support/FocusRingPixels.h"
#include "support/ScaledRun.h"
#include "support/Screenshot.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

namespace {

// A window of another program: an xmessage with a title of its own, made the active window.
class OtherProgram
{
public:
    explicit OtherProgram(const QString &title) : m_title(title)
    {
        m_process.start(QStringLiteral("xmessage"), {QStringLiteral("-title"), title, QStringLiteral("-geometry"),
                                                     QStringLiteral("+80+500"), QStringLiteral("Another program")});
        (void)QTest::qWaitFor([&] { return (m_id = DesktopApplication::windowNamed(title)).has_value(); }, 10000);
    }
    ~OtherProgram() { close(); }

    bool isShown() const { return m_id.has_value(); }
    xcb_window_t window() const { return m_id ? m_id->toUInt() : XCB_NONE; }

    // Brought forward with the keyboard, as a click on it would.
    bool activate() const
    {
        return m_id && DesktopApplication::run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QStringLiteral("--sync"), *m_id});
    }
    // The window manager has made it the active window and the display gives it the keyboard.
    bool hasTheKeyboard(int timeoutMs = 10000) const
    {
        const auto is = [this](const char *query) {
            const auto answer = DesktopApplication::run(QStringLiteral("xdotool"), {QString::fromLatin1(query)});
            return answer && answer->trimmed() == *m_id;
        };
        return m_id && QTest::qWaitFor([&] { return is("getactivewindow") && is("getwindowfocus"); }, timeoutMs);
    }
    // Closes as the program would when it quits; returns once its window is gone.
    bool close()
    {
        if (m_process.state() == QProcess::NotRunning)
            return true;
        m_process.terminate();
        m_process.waitForFinished(10000);
        return QTest::qWaitFor([&] { return !DesktopApplication::windowNamed(m_title); }, 10000);
    }

private:
    QString m_title;
    QProcess m_process;
    std::optional<QString> m_id;
};

// Another client holds the display (as a window manager does for a moment) until let go, or for
// ten seconds at the most, so that a test that waits on the display ends either way.
class DisplayHold
{
public:
    DisplayHold()
        : m_holder([this] {
              xcb_connection_t *c = xcb_connect(nullptr, nullptr);
              xcb_grab_server(c);
              std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); // held once answered
              {
                  std::unique_lock lock(m_mutex);
                  m_held = true;
                  m_changed.notify_all();
                  m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_letGo; });
              }
              xcb_disconnect(c); // lets the display go
          })
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_held; });
    }
    ~DisplayHold()
    {
        {
            std::lock_guard lock(m_mutex);
            m_letGo = true;
        }
        m_changed.notify_all();
        m_holder.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_letGo = false;
    std::thread m_holder;
};

class PillKeyboardDesktopTest : public ::testing::Test
{
protected:
    PillHostView *pill() const { return controller.window(); }
    ResultPillContent *result() const { return qobject_cast<ResultPillContent *>(pill()->pillView()->content()); }

    // A new result, opened with a real click on View; the pill has the keyboard.
    void expandResult(const QString &prompt = QStringLiteral("# Goal\nKeep the last tab.\n1. Store it."))
    {
        if (driver.app->state() != RecordingState::idle())
            driver.app->dismiss();
        driver.finish(prompt);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(pill()));
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return !pill()->isContentAnimating() && pill()->geometry() == PillPlacement::frame(area, pill()->size());
        }, 5000));
        DisplayWait::drain();
        ASSERT_TRUE(DesktopApplication::clickOn(*result()->toggleButton()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return driver.app->isResultExpanded() && pill()->isActiveWindow(); }, 5000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !pill()->isContentAnimating(); }, 5000));
    }

    AppStateDriver driver;
    X11ActiveWindow desktop;
    PillWindowController controller{*driver.app, nullptr, &desktop};
};

// Tab goes round the expanded pill from the control the click left the keyboard on, and the screen
// shows the focus ring on each one; Space then presses the control the ring is on. At twice the
// scale too, on each screen size.
TEST_F(PillKeyboardDesktopTest, EveryStopOfTheExpandedPillShowsTheFocusRing)
{
    const bool child = ScaledRun::isChild();
    DarkAppearance::apply();
    // Long enough to come in parts: Show more is among the stops.
    expandResult(QStringLiteral("# Goal\n") + QString(HighlightedMarkdownView::kPartLength + 100, u'a'));
    ResultPillContent *content = result();
    const QList<QWidget *> stops{content->copyButton(), content->toggleButton(), content->dismissButton(),
                                 content->showMoreButton(), content->markdownView()};

    for (QWidget *expected : stops) {
        SCOPED_TRACE(expected->objectName().toStdString());
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == expected; }, 5000))
            << "the keyboard is on " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
        const QRect control(expected->mapTo(pill(), QPoint(0, 0)), expected->size());
        QImage shot;
        const bool ringShown = DisplayWait::looks(pill()->winId(), [&](const QImage &picture) {
            const qreal ratio = qreal(picture.width()) / pill()->width();
            const QRect around = QRectF(QRectF(control.adjusted(-6, -6, 6, 6)).topLeft() * ratio,
                                        QRectF(control.adjusted(-6, -6, 6, 6)).size() * ratio).toAlignedRect();
            // A ring all round at least one display pixel wide.
            return FocusRingPixels::count(picture, around) >= (control.width() + control.height()) * ratio;
        }, &shot, 5000);
        EXPECT_TRUE(ringShown);
        Screenshot::saveScreen(QStringLiteral("desktop-%1pill-focus-%2")
                                   .arg(child ? QStringLiteral("scale-2-%1-").arg(ScaledRun::screenName()) : QString(),
                                        expected->objectName()));
        ASSERT_TRUE(DesktopApplication::key(QStringLiteral("Tab")));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == content->copyButton(); }, 5000)) << "round again";

    // Twice more: the ring is on the dismiss button, which Space presses.
    ASSERT_TRUE(DesktopApplication::key(QStringLiteral("Tab")));
    ASSERT_TRUE(DesktopApplication::key(QStringLiteral("Tab")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == content->dismissButton(); }, 5000));
    ASSERT_TRUE(DesktopApplication::key(QStringLiteral("space")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return driver.app->state() == RecordingState::idle(); }, 5000));

    if (!child)
        ScaledRun::onEachScreen(QStringLiteral("PillKeyboardDesktopTest.EveryStopOfTheExpandedPillShowsTheFocusRing"));
}

// The user types in another program and opens the result with a click: the pill takes the
// keyboard, and whichever way it lets it go, the program has it again.
TEST_F(PillKeyboardDesktopTest, TheKeyboardGoesBackToTheProgramItCameFrom)
{
    OtherProgram editor(QStringLiteral("Lumko test editor"));
    ASSERT_TRUE(editor.isShown());
    struct Way
    {
        const char *name;
        std::function<bool()> letGo;
    };
    const Way ways[] = {
        {"Escape", [] { return DesktopApplication::key(QStringLiteral("Escape")); }},
        {"Hide", [&] { return DesktopApplication::clickOn(*result()->toggleButton()); }},
        {"dismiss", [&] { return DesktopApplication::clickOn(*result()->dismissButton()); }},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        ASSERT_TRUE(editor.activate());
        ASSERT_TRUE(editor.hasTheKeyboard());
        expandResult();
        ASSERT_FALSE(editor.hasTheKeyboard(0)) << "the pill has it";
        ASSERT_TRUE(way.letGo());
        EXPECT_TRUE(editor.hasTheKeyboard());
    }
}

// The window the pill took the keyboard from closes while the pill has it: nobody asks for it then.
TEST_F(PillKeyboardDesktopTest, AWindowThatClosedMeanwhileIsNotAskedFor)
{
    OtherProgram stays(QStringLiteral("Lumko test editor"));
    OtherProgram closes(QStringLiteral("Lumko test dialog"));
    ASSERT_TRUE(stays.isShown() && closes.isShown());
    ActivationRequests requests;
    ASSERT_TRUE(requests.listens());
    ASSERT_TRUE(closes.activate());
    ASSERT_TRUE(closes.hasTheKeyboard());
    const xcb_window_t closed = closes.window();
    ASSERT_FALSE(requests.upTo(closed).isEmpty()) << "the test hears activation requests";
    expandResult();
    ASSERT_TRUE(closes.close());

    ASSERT_TRUE(DesktopApplication::key(QStringLiteral("Escape")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !driver.app->isResultExpanded(); }, 5000));
    // A request of the same connection after it: the pill's, if it made one, has come before.
    ASSERT_TRUE(desktop.activate(stays.window()));
    const QList<xcb_window_t> asked = requests.upTo(stays.window());
    ASSERT_FALSE(asked.isEmpty());
    EXPECT_FALSE(asked.contains(closed));
    EXPECT_TRUE(stays.hasTheKeyboard());
}

// The window the pill took the keyboard from closes while the pill has it; collapsed with Escape or
// Hide, the pill lets the keyboard go all the same: the display gives it to the pill no longer,
// and Tab and Space after it press no control of the collapsed pill (the clipboard keeps its text).
TEST_F(PillKeyboardDesktopTest, WithTheWindowItCameFromClosedTheCollapsedPillLetsTheKeyboardGo)
{
    struct Way
    {
        const char *name;
        std::function<bool()> collapse;
    };
    const Way ways[] = {
        {"Escape", [] { return DesktopApplication::key(QStringLiteral("Escape")); }},
        {"Hide", [&] { return DesktopApplication::clickOn(*result()->toggleButton()); }},
    };
    for (const Way &way : ways) {
        SCOPED_TRACE(way.name);
        OtherProgram terminal(QStringLiteral("Lumko test terminal"));
        ASSERT_TRUE(terminal.activate());
        ASSERT_TRUE(terminal.hasTheKeyboard());
        expandResult();
        ASSERT_TRUE(terminal.close());
        ASSERT_TRUE(pill()->isActiveWindow()) << "the pill has the keyboard";

        ASSERT_TRUE(way.collapse());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !driver.app->isResultExpanded(); }, 5000));
        const QString pillId = QString::number(pill()->winId());
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const auto focus = DesktopApplication::run(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus")});
            return !focus || focus->trimmed() != pillId;
        }, 5000)) << "the display still gives the keyboard to the pill";
        EXPECT_TRUE(QTest::qWaitFor([&] { return !pill()->isActiveWindow(); }, 5000));

        QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
        for (const char *key : {"Tab", "space", "Tab", "Tab", "space"})
            ASSERT_TRUE(DesktopApplication::key(QString::fromLatin1(key)));
        DisplayWait::drain();
        EXPECT_FALSE(pill()->isAncestorOf(QApplication::focusWidget())) << "a control of the collapsed pill has the keyboard";
        EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept")) << "Copy was pressed";
        EXPECT_EQ(driver.app->state(), RecordingState::done());
        driver.app->dismiss();
    }
}

// Letting go takes the keyboard only from a window of ours that has it: once the user has gone to
// another program, or for another program's window, it leaves the keyboard where it is.
TEST_F(PillKeyboardDesktopTest, LettingGoLeavesTheKeyboardWhereTheUserPutIt)
{
    OtherProgram editor(QStringLiteral("Lumko test editor"));
    ASSERT_TRUE(editor.activate());
    ASSERT_TRUE(editor.hasTheKeyboard());
    expandResult();
    ASSERT_TRUE(editor.activate()); // the user clicks in the editor
    ASSERT_TRUE(editor.hasTheKeyboard());
    EXPECT_FALSE(desktop.letGo(pill()->winId()));
    EXPECT_FALSE(desktop.letGo(editor.window())) << "not a window of ours";
    EXPECT_TRUE(editor.hasTheKeyboard());
}

// While another client holds the display, neither noting the active window nor asking for one
// waits long; once it lets go, both work again.
TEST_F(PillKeyboardDesktopTest, AHeldDisplayDoesNotHoldThePill)
{
    OtherProgram editor(QStringLiteral("Lumko test editor"));
    ASSERT_TRUE(editor.activate());
    ASSERT_TRUE(editor.hasTheKeyboard());
    X11ActiveWindow fresh; // connected, but has not asked the display anything yet
    {
        DisplayHold hold;
        QElapsedTimer waited;
        waited.start();
        EXPECT_EQ(fresh.otherProgramsWindow(), std::nullopt);
        EXPECT_FALSE(fresh.activate(editor.window()));
        EXPECT_LT(waited.elapsed(), 5000) << "waited for the display to be let go";
    }
    EXPECT_EQ(fresh.otherProgramsWindow(), std::optional<DesktopActiveWindow::Id>(editor.window()));
    EXPECT_TRUE(fresh.activate(editor.window()));
}

} // namespace
