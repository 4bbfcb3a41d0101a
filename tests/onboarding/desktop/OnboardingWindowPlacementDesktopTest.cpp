// The setup window on the real display with its window manager: each opening puts it centred in
// the available area of the screen (to within a title bar), with its title bar and borders inside
// that area, also at twice the scale on a 1440 by 900 and a 1280 by 720 screen, where a page that
// does not fit scrolls under the step dots, and the notice of unread settings reads whole above it.
#include "onboarding/APIKeyStepView.h"
#include "onboarding/OnboardingPrimaryButton.h"
#include "onboarding/OnboardingWindow.h"
#include "onboarding/OnboardingWindowView.h"
#include "support/DisplayWait.h"
#include "support/OnboardingTestBed.h"
#include "support/ScaledRun.h"
#include "support/Screenshot.h"
#include "support/WrappedLines.h"
#include "widgets/Palette.h"
#include "widgets/UnreadSettingsNotice.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

TEST(OnboardingWindowPlacementDesktopTest, EveryOpeningIsCentredWithTheFrameInside)
{
    OnboardingTestBed bed;
    OnboardingWindow window(bed.services());
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE(opening);
        window.open();
        // Placed, framed and given the keyboard by the window manager (on a second opening the
        // frame of the first is still known, so the frame alone does not say the window was placed).
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        ASSERT_TRUE(DisplayWait::framed(window));
        DisplayWait::drain();
        const QRect frame = *DisplayWait::frame(window);
        const QSize extra = frame.size() - window.size();
        // The first opening does not know the frame: off by up to a title bar.
        const int slack = extra.height() + 1;
        EXPECT_LE(std::abs(frame.center().x() - area.center().x()), extra.width() + 1);
        EXPECT_LE(std::abs(frame.center().y() - area.center().y()), slack)
            << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        EXPECT_TRUE(area.contains(frame));
        window.close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window.isActiveWindow(); }, 10000));
    }
}

namespace {
using Mic = PermissionBackend::MicrophoneAuthorization;

// A screen of the setup window: its step, over a desktop `backend` describes, after `before`, and
// after `then` once the window is open (when given).
struct Page
{
    const char *name;
    OnboardingStep step;
    std::function<void(FakePermissionBackend &)> backend;
    std::function<void(OnboardingTestBed &)> before;
    std::function<void(OnboardingWindow &, OnboardingTestBed &)> then = {};
};

// The key step after the service accepted a key that the keyring failed to store with `code`.
std::function<void(OnboardingWindow &, OnboardingTestBed &)> keyringFailedToStore(KeyringErrorCode code)
{
    return [code](OnboardingWindow &window, OnboardingTestBed &bed) {
        auto *step = qobject_cast<APIKeyStepView *>(window.content()->stepView());
        ASSERT_NE(step, nullptr);
        bed.secrets.failure = Error(ErrorDomain::keyring, int(code), QStringLiteral("detail"));
        QTest::keyClicks(step->keyField(), QStringLiteral("sk-accepted"));
        QTest::mouseClick(step->primaryButton(), Qt::LeftButton);
        ASSERT_EQ(bed.checks.size(), 1);
        bed.checks.first().answer->resolve(KeyValidationResult::valid);
        OnboardingTestBed::settle();
        ASSERT_FALSE(step->messageText().isEmpty());
    };
}

std::vector<Page> everyPage()
{
    const auto nothing = [](FakePermissionBackend &) {};
    const auto none = [](OnboardingTestBed &) {};
    return {
        {"1-welcome", OnboardingStep::welcome, nothing, none},
        {"2-screen-recording", OnboardingStep::screenRecording, nothing, none},
        {"2-screen-recording-continuing", OnboardingStep::screenRecording, [](FakePermissionBackend &b) { b.preflight = true; }, none},
        {"3-microphone-continuing", OnboardingStep::microphone, [](FakePermissionBackend &b) { b.microphone = Mic::authorized; }, none},
        {"3-microphone-denied", OnboardingStep::microphone,
         [](FakePermissionBackend &b) {
             b.settingsPages = {PermissionBackend::Permission::microphone};
             b.microphone = Mic::denied;
         },
         none},
        {"4-hot-key", OnboardingStep::accessibility, nothing, none},
        {"4-hot-key-taken", OnboardingStep::accessibility, nothing,
         [](OnboardingTestBed &bed) {
             bed.nextGrab = GlobalShortcut::GrabOutcome::taken;
             bed.grabHotKey();
         }},
        {"5-api-key", OnboardingStep::apiKey, nothing, none},
        {"5-api-key-rejected", OnboardingStep::apiKey, nothing,
         [](OnboardingTestBed &bed) { bed.onboarding->setPinnedAPIKeySubState(APIKeyValidationState::invalid); }},
        {"5-api-key-no-keyring", OnboardingStep::apiKey, nothing, none, keyringFailedToStore(KeyringErrorCode::unavailable)},
        {"5-api-key-keyring-silent", OnboardingStep::apiKey, nothing, none, keyringFailedToStore(KeyringErrorCode::timedOut)},
        {"6-all-set", OnboardingStep::allSet, nothing, none},
    };
}

std::string describe(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// Where `widget` shows inside `root`.
QRect rectIn(const QWidget &widget, const QWidget &root)
{
    return {widget.mapTo(&root, QPoint(0, 0)), widget.size()};
}

// The top of the page's highest shown control, in the page's coordinates.
int topOfContent(const QWidget &page)
{
    int top = page.height();
    for (const QWidget *child : page.findChildren<QWidget *>()) {
        if (child->isVisibleTo(&page) && child->findChildren<QWidget *>().isEmpty())
            top = std::min(top, rectIn(*child, page).top());
    }
    return top;
}
} // namespace

// At QT_SCALE_FACTOR=2 the screens are 720 by 450 and 640 by 360 logical pixels. On both, every
// page of the setup window opens inside the available area at the same width, its dots in view
// however far the page is scrolled, the focused control whole in view and no lone word in its
// texts. A page scrolls only where it does not fit once its free room is gone (none is left above
// its first control), and its scroll bar runs over the page's own colour.
TEST(OnboardingWindowPlacementDesktopTest, AtTwiceTheScaleEveryPageFitsTheScreenAndScrollsOnlyWhatDoesNotFit)
{
    if (!ScaledRun::isChild())
        return ScaledRun::onEachScreen(QStringLiteral("OnboardingWindowPlacementDesktopTest.AtTwiceTheScaleEveryPageFitsTheScreenAndScrollsOnlyWhatDoesNotFit"));
    ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const bool smallScreen = area.height() < 400;
    bool scrolled = false;
    for (const Page &page : everyPage()) {
        SCOPED_TRACE(page.name);
        OnboardingTestBed bed(page.backend);
        page.before(bed);
        bed.onboarding->setCurrentStep(page.step);
        OnboardingWindow window(bed.services());
        window.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(DisplayWait::framed(window));
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        OnboardingTestBed::settle();
        if (page.then)
            page.then(window, bed);
        DisplayWait::drain();
        const QRect frame = *DisplayWait::frame(window);
        EXPECT_TRUE(area.contains(frame)) << describe(frame) << " in " << describe(area);
        EXPECT_EQ(window.width(), OnboardingWindowView::contentWidth) << "the same width on every page";

        auto *scroll = window.findChild<QScrollArea *>(QStringLiteral("onboardingScroll"));
        ASSERT_NE(scroll, nullptr);
        QScrollBar *bar = scroll->verticalScrollBar();
        QWidget *content = scroll->widget();
        const bool scrolls = bar->maximum() > 0;
        scrolled = scrolled || scrolls;
        EXPECT_EQ(bar->isVisible(), scrolls) << "a page that fits shows no scroll bar";
        if (scrolls) {
            EXPECT_LE(topOfContent(*content), 1) << "free room above the first control while the page scrolls";
        }
        // The control with the focus is in view, whole (a page that moves on by itself has none).
        if (const QWidget *focus = QApplication::focusWidget()) {
            EXPECT_TRUE(scroll->viewport()->rect().contains(rectIn(*focus, *scroll->viewport()))) << focus->objectName().toStdString();
        }
        EXPECT_EQ(WrappedLines::loneWords(window), QStringList());
        // What the key step says of the check and the keyring shows whole.
        if (const auto *message = window.findChild<QLabel *>(QStringLiteral("keyMessage")); message && message->isVisibleTo(&window)) {
            EXPECT_GE(message->height(), message->heightForWidth(message->width())) << "lines cut off";
            EXPECT_LE(message->minimumSizeHint().width(), message->width()) << "a word runs past the edge";
        }
        Screenshot::save(&window, QStringLiteral("onboarding-scale-2-%1-%2").arg(ScaledRun::screenName(), QString::fromLatin1(page.name)));

        if (scrolls) {
            // The track is the page's colour, away from the thumb (at the top while unscrolled).
            bar->setValue(0);
            const QImage picture = window.grab().toImage();
            const QRect track = rectIn(*bar, window);
            const QColor beside = picture.pixelColor(picture.devicePixelRatio() * QPoint(track.center().x(), track.bottom() - 3));
            EXPECT_EQ(beside.name(), Palette::raisedBackground().name()) << "the scroll bar's track";
        }
        // Scrolled to its end, the page leaves the dots whole in view above it.
        bar->setValue(bar->maximum());
        DisplayWait::drain();
        const QRect dots = rectIn(*window.findChild<QWidget *>(QStringLiteral("stepDots")), window);
        EXPECT_TRUE(window.rect().contains(dots)) << describe(dots);
        EXPECT_FALSE(dots.intersects(rectIn(*scroll->viewport(), window))) << describe(dots);
        window.close();
        OnboardingTestBed::settle();
    }
    if (smallScreen) {
        EXPECT_TRUE(scrolled) << "no page was higher than the small screen: the test shows nothing";
    }
}

// Going from step to step in one open window, the window keeps its width and its top where it
// opened, whatever height each step takes, and stays inside the available area. At twice the scale
// every step is higher than the screen, so each takes the same height: what the area leaves beside
// the window manager's real frame, from the first step on.
TEST(OnboardingWindowPlacementDesktopTest, AtTwiceTheScaleTheWindowKeepsItsTopFromStepToStep)
{
    if (!ScaledRun::isChild())
        return ScaledRun::onEachScreen(QStringLiteral("OnboardingWindowPlacementDesktopTest.AtTwiceTheScaleTheWindowKeepsItsTopFromStepToStep"));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    OnboardingTestBed bed;
    OnboardingWindow window(bed.services());
    window.open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(DisplayWait::framed(window));
    // Where the window manager put the window once it had handled its size and place.
    const auto placed = [&] {
        QRect frame;
        const bool inside = QTest::qWaitFor([&] {
            DisplayWait::drain();
            frame = *DisplayWait::frame(window);
            return area.contains(frame);
        }, 5000);
        EXPECT_TRUE(inside) << describe(frame) << " in " << describe(area);
        return window.geometry();
    };
    OnboardingTestBed::settle();
    const QRect opened = placed();
    for (OnboardingStep step : OnboardingSteps::all()) {
        SCOPED_TRACE(OnboardingSteps::rawValue(step));
        bed.onboarding->setCurrentStep(step);
        OnboardingTestBed::settle();
        const QRect now = placed();
        EXPECT_EQ(now.top(), opened.top()) << describe(now) << ", opened at " << describe(opened);
        EXPECT_EQ(now.height(), opened.height()) << describe(now) << ", opened at " << describe(opened);
        EXPECT_EQ(window.width(), OnboardingWindowView::contentWidth);
    }
}

// Settings that could not be read, kept aside under a long folder: at twice the scale, on both
// screens, every step says so in full above the page and in view, and the page under it still
// shows the focused control whole.
TEST(OnboardingWindowPlacementDesktopTest, AtTwiceTheScaleUnreadSettingsAreSaidWholeAboveEveryStep)
{
    if (!ScaledRun::isChild())
        return ScaledRun::onEachScreen(QStringLiteral("OnboardingWindowPlacementDesktopTest.AtTwiceTheScaleUnreadSettingsAreSaidWholeAboveEveryStep"));
    ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 2.0);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    OnboardingTestBed bed;
    const QString path = bed.dir.filePath(
        QStringLiteral("home/a-user-with-a-rather-long-name/.config/an_application_folder_name_with_no_spaces_in_it/Lumko/settings.json"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("{\"qm.onboarding.hasCompletedOnboarding\": tru");
    }
    const UserDefaults unread(path);
    ASSERT_TRUE(unread.readProblem() && unread.readProblem()->keptAs);
    OnboardingServices services = bed.services();
    services.defaults = &unread;
    OnboardingWindow window(services);
    for (const OnboardingStep step : OnboardingSteps::all()) {
        SCOPED_TRACE(int(step));
        bed.onboarding->setCurrentStep(step);
        window.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        ASSERT_TRUE(DisplayWait::framed(window));
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        OnboardingTestBed::settle();
        DisplayWait::drain();
        const QRect frame = *DisplayWait::frame(window);
        EXPECT_TRUE(area.contains(frame)) << describe(frame) << " in " << describe(area);

        const UnreadSettingsNotice *notice = window.content()->unreadSettingsNotice();
        ASSERT_TRUE(notice->isVisible());
        EXPECT_TRUE(notice->text().contains(QStringLiteral("an_application_folder_name_with_no_spaces_in_it")));
        EXPECT_TRUE(window.rect().contains(rectIn(*notice, window))) << describe(rectIn(*notice, window));
        const auto *label = notice->findChild<QLabel *>(QStringLiteral("unreadSettingsReason"));
        ASSERT_TRUE(label);
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "lines cut off";
        EXPECT_LE(label->minimumSizeHint().width(), label->width()) << "a word runs past the notice";
        auto *scroll = window.findChild<QScrollArea *>(QStringLiteral("onboardingScroll"));
        ASSERT_NE(scroll, nullptr);
        const QRect viewport = rectIn(*scroll->viewport(), window);
        EXPECT_LE(rectIn(*notice, window).bottom(), viewport.top()) << "not above the page";
        EXPECT_GE(viewport.height(), notice->height()) << "the notice leaves no page";
        if (const QWidget *focus = QApplication::focusWidget()) {
            EXPECT_TRUE(scroll->viewport()->rect().contains(rectIn(*focus, *scroll->viewport())))
                << focus->objectName().toStdString() << " " << describe(rectIn(*focus, *scroll->viewport())) << " in "
                << describe(scroll->viewport()->rect()) << " bar " << scroll->verticalScrollBar()->value() << "/"
                << scroll->verticalScrollBar()->maximum();
        }
        Screenshot::save(&window, QStringLiteral("onboarding-unread-settings-scale-2-%1-%2").arg(ScaledRun::screenName()).arg(int(step)));
        window.close();
        OnboardingTestBed::settle();
    }
}
