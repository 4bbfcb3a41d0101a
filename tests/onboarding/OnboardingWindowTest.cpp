// The setup window's widgets over the fakes: one window opened through the process-wide opener,
// the step views it swaps, what closing midway keeps and stops, the buttons of each screen, and a
// screenshot of every step and permission outcome (build/screenshots/onboarding-*.png).
#include "app/OnboardingOpening.h"
#include "common/LogStore.h"
#include "onboarding/APIKeyStepView.h"
#include "onboarding/OnboardingDeniedView.h"
#include "onboarding/OnboardingGrantedView.h"
#include "onboarding/OnboardingKeyCapLarge.h"
#include "onboarding/OnboardingPrimaryButton.h"
#include "onboarding/OnboardingSecondaryButton.h"
#include "onboarding/OnboardingWindow.h"
#include "onboarding/PermissionStepView.h"
#include "support/Listed.h"
#include "support/OnboardingTestBed.h"
#include "support/QtPrinters.h"
#include "support/Screenshot.h"
#include "support/WheelTurn.h"
#include "support/WrappedLines.h"
#include "widgets/HotkeyDisplay.h"
#include "widgets/Palette.h"
#include "widgets/UnreadSettingsNotice.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Mic = PermissionBackend::MicrophoneAuthorization;

namespace {
// The fixture holds one test bed and at most one window built over its services. Tests that loop
// reset the window before calling make, so the old window is gone before the bed it was built over
// is replaced.
struct OnboardingWindowTest : ::testing::Test
{
    // Owns the fakes, timers, key checks and stored defaults that the window reads; make replaces
    // it wholesale.
    std::unique_ptr<OnboardingTestBed> bed;
    // Built by make over the bed's services and destroyed in TearDown before the opener slot is
    // emptied.
    std::unique_ptr<OnboardingWindow> window;

    // The opener slot is process-wide, so each test starts with it empty rather than holding a
    // callback left by an earlier test's window.
    void SetUp() override { OnboardingOpening::requestOpenOnboarding() = {}; }
    void TearDown() override
    {
        // The window is destroyed while its bed still exists; only then is the slot emptied, so
        // the next test starts with no opener registered.
        window.reset();
        OnboardingOpening::requestOpenOnboarding() = {};
    }

    // Builds a fresh bed whose fake permission backend is first adjusted by setUp, then a window
    // over its services. Constructing the window fills the opener slot, but the window stays
    // hidden until openAt. An empty setUp leaves the backend as the bed makes it.
    OnboardingWindow &make(const std::function<void(FakePermissionBackend &)> &setUp = {})
    {
        bed = std::make_unique<OnboardingTestBed>(setUp);
        window = std::make_unique<OnboardingWindow>(bed->services());
        return *window;
    }

    // Opens the window at `step` and lets the keyring and deferred deletions answer.
    void openAt(OnboardingStep step)
    {
        // The step is stored before the opener runs, because the window shows whichever step is
        // current when it opens.
        bed->onboarding->setCurrentStep(step);
        OnboardingOpening::openOnboarding();
        OnboardingTestBed::settle();
    }

    // Returns the first child of type T, filtered by objectName when a name is given, that is
    // visible relative to the window whether or not the window is shown. Returns nullptr when none
    // matches, so hidden children never count.
    template <typename T>
    T *find(const QString &name = {}) const
    {
        for (T *child : window->findChildren<T *>(name)) {
            if (child->isVisibleTo(window.get()))
                return child;
        }
        return nullptr;
    }

    // The texts of the labels on screen.
    QStringList visibleTexts() const
    {
        QStringList texts;
        // Only labels visible relative to the window are collected, so text on hidden children
        // stays out of the list.
        for (QLabel *label : window->findChildren<QLabel *>()) {
            if (label->isVisibleTo(window.get()))
                texts << label->text();
        }
        return texts;
    }

    // Matches the title exactly and skips hidden buttons. A nullptr result is how tests show that
    // a screen offers no such button.
    QAbstractButton *button(const QString &title) const
    {
        for (QAbstractButton *b : window->findChildren<QAbstractButton *>()) {
            if (b->isVisibleTo(window.get()) && b->text() == title)
                return b;
        }
        return nullptr;
    }

    void click(const QString &title)
    {
        QAbstractButton *b = button(title);
        // A missing title fails the test and names the title in the message.
        ASSERT_NE(b, nullptr) << title.toStdString();
        QTest::mouseClick(b, Qt::LeftButton);
        // Settling after the click lets the step change and any deferred work finish before the
        // caller checks the result.
        OnboardingTestBed::settle();
    }

    // The focused control as the user knows it: a button's title, else the widget's name.
    static QString focused()
    {
        // QApplication reports no focus widget while no window of the app is active, which yields
        // "(nothing)".
        const QWidget *widget = QApplication::focusWidget();
        if (!widget)
            return QStringLiteral("(nothing)");
        const auto *b = qobject_cast<const QAbstractButton *>(widget);
        // A button with empty text, such as the reveal icon, falls back to its objectName, as do
        // non-buttons like keyField.
        return b && !b->text().isEmpty() ? b->text() : widget->objectName();
    }

    // A key as the user presses it: to the focused control, from where it travels up.
    static void press(Qt::Key key)
    {
        // The key goes to the focused widget rather than the window, so the test proves the focus
        // sits where the user would type. Keys that widget leaves unhandled travel up its parents.
        QWidget *target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr) << "no control has the focus";
        QTest::keyClick(target, key);
        OnboardingTestBed::settle();
    }

    void openActiveAt(OnboardingStep step)
    {
        openAt(step);
        // Focus checks need an active window, so this waits for activation before the caller asks
        // what has the focus.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    void shoot(const QString &name)
    {
        // Settling first makes sure pending layout and deferred updates are drawn. A non-empty
        // path returned by save counts as a written shot.
        OnboardingTestBed::settle();
        EXPECT_FALSE(Screenshot::save(window.get(), QStringLiteral("onboarding-") + name).isEmpty());
    }
};
} // namespace

TEST_F(OnboardingWindowTest, OpenerShowsOneWindowAtTheStoredStepAndRaisesItAgain)
{
    // The fake grants screen recording, yet the window opens at the stored accessibility step, not
    // at the first step still to be granted.
    make([](FakePermissionBackend &b) { b.preflight = true; });
    // Constructing the window alone fills the opener slot, before anything is shown.
    ASSERT_TRUE(bool(OnboardingOpening::requestOpenOnboarding())) << "registered before the window is shown";
    EXPECT_FALSE(window->isVisible());
    openAt(OnboardingStep::accessibility);
    ASSERT_TRUE(window->isVisible());
    ASSERT_NE(window->content(), nullptr);
    EXPECT_EQ(window->content()->shownStep(), OnboardingStep::accessibility);
    // The width is fixed at 580, while the height may grow past 460 with the step's content.
    EXPECT_EQ(window->width(), 580);
    EXPECT_GE(window->height(), 460);

    OnboardingWindowView *content = window->content();
    // No settle is needed: the check is that the same content object stays and that exactly one
    // view exists.
    OnboardingOpening::openOnboarding();
    EXPECT_EQ(window->content(), content) << "a second opening raises the same window and step";
    EXPECT_EQ(window->findChildren<OnboardingWindowView *>().size(), 1);
}

TEST_F(OnboardingWindowTest, AStepAssignedWhileOpenIsShownInPlace)
{
    make();
    openAt(OnboardingStep::welcome);
    OnboardingWindowView *content = window->content();
    // Changing the stored step while the window is open swaps the step view inside the same
    // content object instead of rebuilding it, and keeps the width.
    bed->onboarding->setCurrentStep(OnboardingStep::microphone); // as the hot-key gate does
    OnboardingTestBed::settle();
    EXPECT_EQ(window->content(), content);
    EXPECT_EQ(content->shownStep(), OnboardingStep::microphone);
    EXPECT_NE(qobject_cast<PermissionStepView *>(content->stepView()), nullptr);
    EXPECT_EQ(window->width(), 580);
}

TEST_F(OnboardingWindowTest, ClosingMidwayKeepsTheStepAndStopsTheStepsWork)
{
    // A denied microphone keeps the step polling, and closing must stop that polling along with
    // every pending fake timer.
    make([](FakePermissionBackend &b) { b.microphone = Mic::denied; });
    openAt(OnboardingStep::microphone);
    ASSERT_TRUE(bed->permissions->isPolling());
    window->close();
    OnboardingTestBed::settle();
    EXPECT_FALSE(bed->permissions->isPolling());
    EXPECT_EQ(bed->timers.pendingCount(), 0);
    EXPECT_EQ(window->content(), nullptr);
    // The stored step survives the close. The microphone step is stored as 2, just as
    // screenRecording is stored as 1 and the completed setup resets the value to 0 in the
    // walkthrough below.
    EXPECT_EQ(bed->defaults->integerValue(OnboardingState::currentStepKey), qint64(2));
    EXPECT_FALSE(bed->onboarding->hasCompletedOnboarding());

    // A granted step closed before its automatic move never moves on.
    bed->backend->microphone = Mic::authorized;
    // refresh makes the permission model read the granted answer before the window reopens.
    bed->permissions->refresh();
    openAt(OnboardingStep::microphone);
    // The window closes 400ms into the granted screen. The 5s advance afterwards covers any move
    // still pending, and the step must stay where it was.
    bed->timers.advance(400ms);
    window->close();
    OnboardingTestBed::settle();
    bed->timers.advance(5s);
    EXPECT_EQ(bed->onboarding->currentStep(), OnboardingStep::microphone);

    // The next opening resumes at the stored step.
    OnboardingOpening::openOnboarding();
    // The opener builds the content at once, so the stored step can be checked without settling.
    EXPECT_EQ(window->content()->shownStep(), OnboardingStep::microphone);
}

TEST_F(OnboardingWindowTest, ClosingDuringAKeyCheckStillStoresAnAcceptedKey)
{
    make();
    openAt(OnboardingStep::apiKey);
    QLineEdit *field = find<QLineEdit>(QStringLiteral("keyField"));
    ASSERT_NE(field, nullptr);
    // Typing into the field enables Verify, which starts exactly one check.
    QTest::keyClicks(field, QStringLiteral("sk-typed"));
    click(QStringLiteral("Verify"));
    ASSERT_EQ(bed->checks.size(), 1);
    window->close();
    OnboardingTestBed::settle();
    // Closing must not cancel the pending check's token, so a valid answer arriving afterwards
    // still stores the key.
    EXPECT_FALSE(bed->checks[0].token.isCancelled());
    bed->checks[0].answer->resolve(KeyValidationResult::valid);
    OnboardingTestBed::settle();
    EXPECT_EQ(bed->storedKey(), QStringLiteral("sk-typed"));
    EXPECT_EQ(bed->onboarding->currentStep(), OnboardingStep::apiKey) << "the user moves on, not the answer";

    // Coming back finds the stored key, good without another check.
    OnboardingOpening::openOnboarding();
    OnboardingTestBed::settle();
    // The reopened step fills the field from the stored key and offers Continue. The check count
    // stays at one, which shows that no second check ran.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("keyField"))->text(), QStringLiteral("sk-typed"));
    EXPECT_NE(button(QStringLiteral("Continue")), nullptr);
    EXPECT_EQ(bed->checks.size(), 1);
}

TEST_F(OnboardingWindowTest, EachStepOpensWithTheFocusOnItsFirstControl)
{
    struct Case
    {
        OnboardingStep step;
        std::function<void(FakePermissionBackend &)> backend;
        QString focus;
    };
    // Leaves the backend as the bed makes it.
    const auto nothing = [](FakePermissionBackend &) {};
    const std::vector<Case> cases{
        {OnboardingStep::welcome, nothing, QStringLiteral("Get Started")},
        {OnboardingStep::screenRecording, nothing, QStringLiteral("Continue")},
        // No settings page to open: the second button is the way on.
        {OnboardingStep::microphone, [](FakePermissionBackend &b) { b.microphone = Mic::denied; }, QStringLiteral("Check again")},
        {OnboardingStep::apiKey, nothing, QStringLiteral("keyField")},
        {OnboardingStep::allSet, nothing, QStringLiteral("Done")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(OnboardingSteps::rawValue(c.step));
        // The window goes before make replaces the bed, so each case runs its own backend setup
        // from the start.
        window.reset();
        make(c.backend);
        openActiveAt(c.step);
        // The apiKey case expects "keyField" because focused falls back to the objectName for
        // widgets that are not buttons.
        EXPECT_EQ(focused(), c.focus);
    }
}

TEST_F(OnboardingWindowTest, TheKeyboardAloneWalksTheSetup)
{
    // A denied microphone with no settings page makes Check again the first control on the
    // microphone step.
    make([](FakePermissionBackend &b) { b.microphone = Mic::denied; });
    openActiveAt(OnboardingStep::welcome);

    // Return clicks the default button, also when it reaches the window from no control at all.
    QTest::keyClick(window.get(), Qt::Key_Return);
    OnboardingTestBed::settle();
    // Return on the welcome screen activated Get Started, which moved the setup to
    // screenRecording.
    ASSERT_EQ(bed->onboarding->currentStep(), OnboardingStep::screenRecording);
    // The new step has the focus at once: Space works without a Tab first.
    EXPECT_EQ(focused(), QStringLiteral("Continue"));
    press(Qt::Key_Space);
    // Space on the asking screen's Continue asks the backend for screen access, exactly once.
    EXPECT_EQ(bed->backend->screenRequests, 1);

    // A screen that swaps for another inside a step hands the focus on too.
    bed->onboarding->setCurrentStep(OnboardingStep::microphone);
    OnboardingTestBed::settle();
    EXPECT_EQ(focused(), QStringLiteral("Check again"));
    // Pinning granted swaps the denied screen for the granted one within the same step, and the
    // focus follows to Continue.
    bed->onboarding->setPinnedMicSubState(PermissionStatus::granted);
    OnboardingTestBed::settle();
    EXPECT_EQ(focused(), QStringLiteral("Continue"));
    press(Qt::Key_Return);
    ASSERT_EQ(bed->onboarding->currentStep(), OnboardingStep::accessibility);

    // The key field: Return in it starts the check; with nothing typed it does nothing.
    bed->onboarding->setCurrentStep(OnboardingStep::apiKey);
    OnboardingTestBed::settle();
    press(Qt::Key_Return);
    // Return in an empty key field starts no check.
    EXPECT_TRUE(bed->checks.isEmpty());
    // At this point the key field holds the focus, so the typed text goes into it.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("sk-keys"));
    press(Qt::Key_Return);
    ASSERT_EQ(bed->checks.size(), 1);
    EXPECT_EQ(bed->checks[0].key, QStringLiteral("sk-keys"));
    EXPECT_EQ(focused(), QStringLiteral("keyField")) << "the field keeps the focus while the check runs";
    bed->checks[0].answer->resolve(KeyValidationResult::valid);
    OnboardingTestBed::settle();
    press(Qt::Key_Return); // now "Continue"
    EXPECT_EQ(bed->onboarding->currentStep(), OnboardingStep::allSet);
}

TEST_F(OnboardingWindowTest, TabThenSpaceOnWelcomeIsQuitAndSaysSo)
{
    QStringList logLines;
    // The sink captures logLines by reference, so it is removed right after Quit is pressed and
    // never outlives the list.
    LogStore::instance().setSinkForTesting([&](LogLevel, const QString &category, const QString &text) {
        logLines << category + QLatin1Char(' ') + text;
    });
    make();
    openActiveAt(OnboardingStep::welcome);
    // Tab moves the focus from Get Started to Quit.
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), QStringLiteral("Quit")) << "the focus is on Quit, and shows it";
    press(Qt::Key_Space);
    LogStore::instance().setSinkForTesting(nullptr);
    // Quit asks to quit once and logs exactly one matching line; the whole log is printed if that
    // fails.
    EXPECT_EQ(bed->quitRequests, 1);
    EXPECT_EQ(logLines.filter(QStringLiteral("Quit on the welcome step")).size(), 1) << logLines.join(u'\n').toStdString();
}

TEST_F(OnboardingWindowTest, TheFocusedControlShowsARing)
{
    // How much of the accent colour a control shows, drawn as it is now.
    const auto ring = [](QWidget *widget) {
        // Converting to RGB32 drops alpha, so each pixel is compared on its three colour channels
        // only.
        const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                const QColor a = Palette::accent();
                // A pixel counts when its summed channel distance to the accent is under 30. For
                // example, distances 10, 5 and 12 sum to 27 and count; the comparison adds 0 or 1.
                count += std::abs(c.red() - a.red()) + std::abs(c.green() - a.green()) + std::abs(c.blue() - a.blue()) < 30;
            }
        }
        return count;
    };
    make();
    openActiveAt(OnboardingStep::welcome);
    QWidget *getStarted = QApplication::focusWidget();
    // The focused Get Started shows over 200 accent pixels. After Tab it shows none, so the accent
    // it showed came with the focus.
    EXPECT_GT(ring(getStarted), 200);
    press(Qt::Key_Tab);
    EXPECT_EQ(ring(getStarted), 0);
    EXPECT_GT(ring(QApplication::focusWidget()), 50) << "Quit";

    bed->onboarding->setCurrentStep(OnboardingStep::apiKey);
    OnboardingTestBed::settle();
    // After the step change the key field has the focus. Its parent box is grabbed, so anything
    // drawn around the field is counted too.
    QWidget *box = QApplication::focusWidget()->parentWidget();
    EXPECT_GT(ring(box), 200) << "the key field";
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), QStringLiteral("revealButton"));
    // With the focus on the reveal button inside the same box, the box still shows some accent.
    EXPECT_GT(ring(box), 30) << "the reveal button";
}

TEST_F(OnboardingWindowTest, WalkThroughWithButtonsEndsCompletedAndClosed)
{
    // All three permissions are granted, so each permission screen shows its granted view and
    // moves on without a click.
    make([](FakePermissionBackend &b) {
        b.preflight = true;
        b.microphone = Mic::authorized;
        b.trusted = true;
    });
    openAt(OnboardingStep::welcome);
    click(QStringLiteral("Get Started"));
    // Get Started stored the screenRecording step as 1.
    EXPECT_EQ(bed->defaults->integerValue(OnboardingState::currentStepKey), qint64(1));
    for (OnboardingStep next : {OnboardingStep::microphone, OnboardingStep::accessibility, OnboardingStep::apiKey}) {
        bed->timers.advance(900ms); // each granted screen moves on by itself
        OnboardingTestBed::settle();
        EXPECT_EQ(window->content()->shownStep(), next);
    }
    QLineEdit *field = find<QLineEdit>(QStringLiteral("keyField"));
    ASSERT_NE(field, nullptr);
    // The spaces around the typed key are trimmed away before storing, as the stored value checked
    // below shows.
    QTest::keyClicks(field, QStringLiteral(" sk-walk "));
    click(QStringLiteral("Verify"));
    // While the check is pending, the primary button reads Verifying….
    EXPECT_EQ(find<OnboardingPrimaryButton>(QStringLiteral("primaryButton"))->text(), QStringLiteral("Verifying…"));
    // The most recent check is answered as valid, which stores the key and offers Continue.
    Listed::last(bed->checks).answer->resolve(KeyValidationResult::valid);
    OnboardingTestBed::settle();
    EXPECT_EQ(bed->storedKey(), QStringLiteral("sk-walk"));
    click(QStringLiteral("Continue"));
    EXPECT_EQ(window->content()->shownStep(), OnboardingStep::allSet);
    click(QStringLiteral("Done"));
    // Done hides the window, marks the setup completed and resets the stored step to 0.
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(bed->defaults->boolValue(OnboardingState::hasCompletedOnboardingKey), true);
    EXPECT_EQ(bed->defaults->integerValue(OnboardingState::currentStepKey), qint64(0));
}

TEST_F(OnboardingWindowTest, ButtonsOfThePermissionScreens)
{
    make([](FakePermissionBackend &b) {
        b.microphone = Mic::denied;
        // Only the microphone has a settings page, which is why the screen-recording screen below
        // offers none.
        b.settingsPages = {PermissionBackend::Permission::microphone};
    });
    openAt(OnboardingStep::microphone);
    click(QStringLiteral("Open Settings"));
    // Exactly one settings page was opened.
    EXPECT_EQ(bed->backend->openedPages.size(), 1);
    bed->backend->microphone = Mic::authorized;
    // The backend now reports authorized; Check again rereads it and swaps in the granted view.
    click(QStringLiteral("Check again"));
    EXPECT_NE(find<OnboardingGrantedView>(), nullptr);

    // Screen recording has no settings page on this desktop: no button that cannot help.
    bed->onboarding->setPinnedScreenSubState(PermissionStatus::denied);
    bed->onboarding->setCurrentStep(OnboardingStep::screenRecording);
    OnboardingTestBed::settle();
    EXPECT_EQ(button(QStringLiteral("Open Settings")), nullptr);
    EXPECT_NE(button(QStringLiteral("Check again")), nullptr);

    // A pinned granted screen waits for its button.
    bed->onboarding->setPinnedAccessSubState(PermissionStatus::granted);
    bed->onboarding->setCurrentStep(OnboardingStep::accessibility);
    OnboardingTestBed::settle();
    // 5s is well past the 900ms the walkthrough allows for each automatic move, yet the pinned
    // state keeps the step until Continue is clicked.
    bed->timers.advance(5s);
    EXPECT_EQ(bed->onboarding->currentStep(), OnboardingStep::accessibility);
    click(QStringLiteral("Continue"));
    EXPECT_EQ(bed->onboarding->currentStep(), OnboardingStep::apiKey);
}

TEST_F(OnboardingWindowTest, NoMicrophoneIsSaidAsSuchAndOnlyARefusalAsDenied)
{
    struct Case
    {
        const char *name;
        Mic answer;
        QString title;
        QString description;
        bool switchPicture; // "Microphone" beside a switch to turn on
    };
    // Each case pairs a microphone answer with the title and description it must produce, and says
    // whether the switch picture shows.
    const std::vector<Case> cases{
        {"refused", Mic::denied, QStringLiteral("Microphone was denied"),
         QStringLiteral("Your system won’t ask again — you need to enable it manually."), true},
        {"none there", Mic::unavailable, QStringLiteral("No microphone found"),
         QStringLiteral("Lumko can’t find a microphone to hear your narration. Plug one in, or start your sound server "
                        "(PulseAudio or PipeWire), then check again."),
         false},
        {"server not answering", Mic::notAnswering, QStringLiteral("The sound server isn’t answering"),
         QStringLiteral("Your sound server (PulseAudio or PipeWire) is running but doesn’t answer. This step goes on "
                        "by itself once it does — or restart the sound server, then check again."),
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        // c is captured by reference; the lambda runs inside make during this same iteration,
        // while c is still alive.
        make([&c](FakePermissionBackend &b) {
            b.microphone = c.answer;
            b.settingsPages = {PermissionBackend::Permission::microphone};
        });
        openAt(OnboardingStep::microphone);
        const QStringList texts = visibleTexts();
        EXPECT_TRUE(texts.contains(c.title)) << texts.join(u'|').toStdString();
        EXPECT_TRUE(texts.contains(c.description)) << texts.join(u'|').toStdString();
        // The "Microphone" label of the switch picture appears only for a refusal.
        EXPECT_EQ(texts.contains(QStringLiteral("Microphone")), c.switchPicture) << texts.join(u'|').toStdString();
        // The desktop's sound settings list the devices either way.
        EXPECT_NE(button(QStringLiteral("Open Settings")), nullptr);
        ASSERT_NE(button(QStringLiteral("Check again")), nullptr);

        bed->backend->microphone = Mic::authorized; // plugged in, or allowed
        click(QStringLiteral("Check again"));
        EXPECT_NE(find<OnboardingGrantedView>(), nullptr);
    }
}

TEST_F(OnboardingWindowTest, AHotKeyHeldByAnotherProgramIsReplacedInTheAccessibilityStep)
{
    make();
    // The next grab answers taken and the bed grabs now, before the step opens, so the step opens
    // with the chord held elsewhere.
    bed->nextGrab = GlobalShortcut::GrabOutcome::taken;
    bed->grabHotKey();
    openAt(OnboardingStep::accessibility);
    auto *recorder = find<HotkeyDisplay>(QStringLiteral("hotkeyDisplay"));
    ASSERT_NE(recorder, nullptr) << "the step offers to pick another chord";
    // The recorder shows the text for a chord that is taken.
    EXPECT_EQ(recorder->warningText(), HotkeyDisplay::takenText);
    ASSERT_NE(button(QStringLiteral("Continue")), nullptr) << "and lets the user go on without one";
    shoot(QStringLiteral("4-accessibility-hot-key-taken"));

    // The fake's answer turns to grabbed before the new chord is set. The step then shows its
    // granted view, so setting a chord leads to a grab that succeeds.
    bed->fakeGrab->answer = GlobalShortcut::GrabOutcome::grabbed;
    bed->shortcuts->setShortcut(ShortcutName::toggleRecording(), KeyChord::fromString(QStringLiteral("Ctrl+Alt+R")));
    OnboardingTestBed::settle();
    EXPECT_NE(find<OnboardingGrantedView>(), nullptr);

    // The all-set step shows the chord that is registered now.
    bed->onboarding->setCurrentStep(OnboardingStep::allSet);
    OnboardingTestBed::settle();
    QStringList caps;
    // Each visible large key cap gives one label; Ctrl+Alt+R becomes three caps, in order.
    for (OnboardingKeyCapLarge *cap : window->findChildren<OnboardingKeyCapLarge *>()) {
        if (cap->isVisibleTo(window.get()))
            caps << cap->label();
    }
    EXPECT_EQ(caps, (QStringList{QStringLiteral("Ctrl"), QStringLiteral("Alt"), QStringLiteral("R")}));
}

TEST_F(OnboardingWindowTest, TheHotKeyStepSpeaksOfTheHotKey)
{
    struct Case
    {
        const char *name;
        std::function<void(FakePermissionBackend &)> backend;
        std::function<void(OnboardingTestBed &)> before;
        QString title;
    };
    const auto nothing = [](FakePermissionBackend &) {};
    const auto none = [](OnboardingTestBed &) {};
    const std::vector<Case> cases{
        {"asking", nothing, none, QStringLiteral("Global Hot Key")},
        {"held", [](FakePermissionBackend &b) { b.trusted = true; }, none, QStringLiteral("Hot key ready — you’re good to go")},
        {"held by another program", nothing,
         [](OnboardingTestBed &target) {
             target.nextGrab = GlobalShortcut::GrabOutcome::taken;
             target.grabHotKey();
         },
         QStringLiteral("The hot key is taken")},
        {"refused", [](FakePermissionBackend &b) { b.settingsPages = {PermissionBackend::Permission::accessibility}; },
         [](OnboardingTestBed &target) { target.onboarding->setPinnedAccessSubState(PermissionStatus::denied); },
         QStringLiteral("The hot key is taken")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        window.reset();
        make(c.backend);
        c.before(*bed);
        openAt(OnboardingStep::accessibility);
        const QStringList texts = visibleTexts();
        EXPECT_TRUE(texts.contains(c.title)) << texts.join(u'|').toStdString();
        // No visible label on any screen of this step may mention Accessibility.
        EXPECT_TRUE(texts.filter(QStringLiteral("Accessibility")).isEmpty()) << texts.join(u'|').toStdString();
    }
}

TEST_F(OnboardingWindowTest, NoLineOfTheSetupTextsHoldsALoneWord)
{
    struct Case
    {
        OnboardingStep step;
        std::function<void(OnboardingTestBed &)> before;
    };
    const auto none = [](OnboardingTestBed &) {};
    // Covers every step, plus the sub-states that carry longer texts: screen denied, microphone
    // unavailable and hot key taken.
    const std::vector<Case> cases{
        {OnboardingStep::welcome, none},
        {OnboardingStep::screenRecording, none},
        {OnboardingStep::screenRecording,
         [](OnboardingTestBed &target) { target.onboarding->setPinnedScreenSubState(PermissionStatus::denied); }},
        {OnboardingStep::microphone, none},
        {OnboardingStep::microphone, [](OnboardingTestBed &target) { target.onboarding->setPinnedMicSubState(PermissionStatus::unavailable); }},
        {OnboardingStep::accessibility, none},
        {OnboardingStep::accessibility,
         [](OnboardingTestBed &target) {
             target.nextGrab = GlobalShortcut::GrabOutcome::taken;
             target.grabHotKey();
         }},
        {OnboardingStep::apiKey, none},
        {OnboardingStep::allSet, none},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(OnboardingSteps::rawValue(c.step));
        window.reset();
        make();
        c.before(*bed);
        openAt(c.step);
        // An empty list means loneWords found no wrapped label line made of a single word.
        EXPECT_EQ(WrappedLines::loneWords(*window), QStringList());
    }
}

TEST_F(OnboardingWindowTest, TheWheelOverAnyControlScrollsThePage)
{
    // Every step, and the hot-key step with its recorder (the chord is taken).
    std::vector<std::pair<OnboardingStep, bool>> cases;
    for (OnboardingStep step : OnboardingSteps::all())
        cases.emplace_back(step, false);
    // The accessibility step is run a second time with the chord taken, so the recorder's controls
    // are turned over too.
    cases.emplace_back(OnboardingStep::accessibility, true);
    for (const auto &[step, taken] : cases) {
        SCOPED_TRACE(QStringLiteral("step %1%2").arg(OnboardingSteps::rawValue(step)).arg(taken ? " (hot key taken)" : "").toStdString());
        window.reset();
        make();
        if (taken) {
            bed->nextGrab = GlobalShortcut::GrabOutcome::taken;
            bed->grabHotKey();
        }
        openAt(step);
        window->setFixedHeight(150); // lower than any step, so that each one scrolls under the dots
        OnboardingTestBed::settle();
        // A maximum above 0 confirms the page can scroll at this height; otherwise the checks
        // below would prove nothing.
        QScrollBar *bar = window->findChild<QScrollArea *>()->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        int controls = 0;
        for (QWidget *control : window->content()->findChildren<QWidget *>()) {
            // Only controls that Tab can reach and that are visible are tested.
            if (!(control->focusPolicy() & Qt::TabFocus) || !control->isVisibleTo(window.get()))
                continue;
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(control->metaObject()->className(), control->objectName()).toStdString());
            ++controls;
            // Each control starts from the top, so any rise in value comes from that control's
            // wheel turn.
            bar->setValue(0);
            WheelTurn::down(control);
            OnboardingTestBed::settle();
            EXPECT_GT(bar->value(), 0) << "the page did not scroll";
        }
        // At least one control per case, so a filter that matches nothing cannot pass silently.
        EXPECT_GT(controls, 0);
    }
}

TEST_F(OnboardingWindowTest, KeyStepLooksFollowTheCheck)
{
    make();
    openAt(OnboardingStep::apiKey);
    auto *step = qobject_cast<APIKeyStepView *>(window->content()->stepView());
    ASSERT_NE(step, nullptr);
    // With an empty field, the step starts with a disabled button, no message and a 1.0 border.
    EXPECT_FALSE(step->primaryButton()->isEnabled());
    EXPECT_EQ(step->messageText(), QString());
    EXPECT_EQ(step->borderWidth(), 1.0);

    QTest::keyClicks(step->keyField(), QStringLiteral("sk-wrong"));
    EXPECT_TRUE(step->primaryButton()->isEnabled());
    click(QStringLiteral("Verify"));
    // The check rejects the key, which brings the message and a thicker red border.
    Listed::last(bed->checks).answer->resolve(KeyValidationResult::invalid);
    OnboardingTestBed::settle();
    EXPECT_EQ(step->messageText(), QStringLiteral("OpenAI rejected this key — double-check it and try again."));
    EXPECT_EQ(step->borderWidth(), 1.5);
    // The rejected look is a 1.5 border in recording red at 0.8 opacity.
    EXPECT_EQ(step->borderColor(), Palette::withOpacity(Palette::recordingRed(), 0.8));

    // Any edit to the field clears the rejected look: the message goes and the border returns to
    // 1.0.
    QTest::keyClicks(step->keyField(), QStringLiteral("x"));
    EXPECT_EQ(step->messageText(), QString());
    EXPECT_EQ(step->borderWidth(), 1.0);

    // The fake secret store now fails with access denied, so a valid answer cannot be stored.
    bed->secrets.failure = Error(QStringLiteral("keyring"), int(KeyringErrorCode::accessDenied), QStringLiteral("locked"));
    click(QStringLiteral("Verify"));
    Listed::last(bed->checks).answer->resolve(KeyValidationResult::valid);
    OnboardingTestBed::settle();
    // The message reports the keyring failure instead of claiming the key was stored, and the
    // button reads Verify again so the user can retry.
    EXPECT_FALSE(step->messageText().contains(QStringLiteral("Stored")));
    EXPECT_TRUE(step->messageText().contains(QStringLiteral("keyring")));
    EXPECT_EQ(step->primaryButton()->text(), QStringLiteral("Verify"));
    shoot(QStringLiteral("api-key-save-failed"));

    // The field starts masked. The reveal button switches it to plain text without touching the
    // text, which still holds both typed parts.
    EXPECT_EQ(step->keyField()->echoMode(), QLineEdit::Password);
    QTest::mouseClick(window->findChild<QAbstractButton *>(QStringLiteral("revealButton")), Qt::LeftButton);
    EXPECT_EQ(step->keyField()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(step->keyField()->text(), QStringLiteral("sk-wrongx"));

    click(QStringLiteral("Where do I get a key?"));
    // The help link opens exactly one URL, recorded by the bed.
    EXPECT_EQ(bed->openedUrls, QList<QUrl>{QUrl(QStringLiteral("https://keys.example/api-keys"))});
}

// Settings that could not be read at start open the setup as on a first launch, so the window
// says why above every step: that Lumko started from its defaults and where the old file went.
// The window makes room for it rather than scroll the step.
TEST_F(OnboardingWindowTest, SettingsThatCouldNotBeReadAreSaidAboveEveryStep)
{
    make();
    // The broken file lives under the bed's directory, in a folder made for it.
    const QString path = bed->dir.filePath(QStringLiteral("unread/settings.json"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The write is 46 bytes: the opening brace, the 38-character quoted key, a colon, a space,
        // true and a comma. The object is left open.
        file.write("{\"qm.onboarding.hasCompletedOnboarding\": true,");
    }
    // Reading the broken file keeps it aside under a name matching settings.json.unreadable-*, and
    // exactly one such file must exist.
    const UserDefaults unread(path);
    const QStringList kept = QDir(QFileInfo(path).absolutePath()).entryList({QStringLiteral("settings.json.unreadable-*")}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    // The bed's services are copied with defaults pointing at the unread store. unread is a local,
    // and the window built over it is reset before the test body ends.
    OnboardingServices services = bed->services();
    services.defaults = &unread;
    window.reset();
    window = std::make_unique<OnboardingWindow>(services);
    for (const OnboardingStep step : OnboardingSteps::all()) {
        SCOPED_TRACE(int(step));
        openAt(step);
        OnboardingWindowView *content = window->content();
        UnreadSettingsNotice *notice = content->unreadSettingsNotice();
        ASSERT_TRUE(notice->isVisible());
        // Offset 46 is the end of the 46 bytes written, where the parser finds the object still
        // open.
        EXPECT_EQ(notice->text(), QStringLiteral("Your saved settings could not be read (malformed JSON at offset 46: unterminated object). "
                                                 "Lumko started from its defaults; the old file was kept as %1/%2.")
                                      .arg(QFileInfo(path).absolutePath(), kept.first()))
            << notice->text().toStdString();
        auto *label = notice->findChild<QLabel *>(QStringLiteral("unreadSettingsReason"));
        ASSERT_TRUE(label);
        // A label shorter than its heightForWidth would cut off lines of the reason.
        EXPECT_GE(label->height(), label->heightForWidth(label->width())) << "lines cut off";
        auto *scroll = window->findChild<QScrollArea *>(QStringLiteral("onboardingScroll"));
        const QRect shown(notice->mapTo(window.get(), QPoint()), notice->size());
        EXPECT_TRUE(window->rect().contains(shown));
        // The notice must lie inside the window and end above the top of the scroll area.
        EXPECT_LE(shown.bottom(), scroll->mapTo(window.get(), QPoint()).y()) << "not above the page";
        // The no-scrolling check applies only once the window has reached the height the content
        // asked for.
        if (window->height() >= content->preferredHeight()) {
            EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "the step scrolls in a window as high as it asked for";
        }
        if (step == OnboardingStep::welcome)
            shoot(QStringLiteral("unread-settings"));
        // Closing after each step makes the next openAt open the window again at the new step.
        window->close();
        OnboardingTestBed::settle();
    }

    // Read settings: nothing is said.
    window.reset();
    make();
    openAt(OnboardingStep::welcome);
    EXPECT_FALSE(window->content()->unreadSettingsNotice()->isVisible());
}

TEST_F(OnboardingWindowTest, ScreenshotsOfEveryStepAndOutcome)
{
    struct Shot
    {
        const char *name;
        OnboardingStep step;
        std::function<void(FakePermissionBackend &)> backend;
        std::function<void(OnboardingTestBed &)> before;
    };
    const auto nothing = [](FakePermissionBackend &) {};
    const auto none = [](OnboardingTestBed &) {};
    // Gives both the microphone and accessibility steps a settings page, so their denied screens
    // show an Open Settings button.
    const auto pages = [](FakePermissionBackend &b) {
        b.settingsPages = {PermissionBackend::Permission::microphone, PermissionBackend::Permission::accessibility};
    };
    // Each shot names its file, the step, the backend setup and any pinning done before opening.
    const std::vector<Shot> shots{
        {"1-welcome", OnboardingStep::welcome, nothing, none},
        {"2-screen-recording-asking", OnboardingStep::screenRecording, nothing, none},
        {"2-screen-recording-granted", OnboardingStep::screenRecording, [](FakePermissionBackend &b) { b.preflight = true; }, none},
        {"2-screen-recording-denied", OnboardingStep::screenRecording, nothing,
         [](OnboardingTestBed &target) { target.onboarding->setPinnedScreenSubState(PermissionStatus::denied); }},
        {"3-microphone-asking", OnboardingStep::microphone, nothing, none},
        {"3-microphone-granted", OnboardingStep::microphone, [](FakePermissionBackend &b) { b.microphone = Mic::authorized; }, none},
        {"3-microphone-denied", OnboardingStep::microphone,
         [pages](FakePermissionBackend &b) {
             pages(b);
             b.microphone = Mic::denied;
         },
         none},
        {"3-microphone-denied-no-settings-page", OnboardingStep::microphone, [](FakePermissionBackend &b) { b.microphone = Mic::denied; },
         none},
        {"3-microphone-missing", OnboardingStep::microphone,
         [pages](FakePermissionBackend &b) {
             pages(b);
             b.microphone = Mic::unavailable;
         },
         none},
        {"3-microphone-not-answering", OnboardingStep::microphone,
         [pages](FakePermissionBackend &b) {
             pages(b);
             b.microphone = Mic::notAnswering;
         },
         none},
        {"4-accessibility-asking", OnboardingStep::accessibility, nothing, none},
        {"4-accessibility-granted", OnboardingStep::accessibility, [](FakePermissionBackend &b) { b.trusted = true; }, none},
        {"4-accessibility-granted-pinned", OnboardingStep::accessibility, nothing,
         [](OnboardingTestBed &target) { target.onboarding->setPinnedAccessSubState(PermissionStatus::granted); }},
        {"4-accessibility-denied", OnboardingStep::accessibility, pages,
         [](OnboardingTestBed &target) { target.onboarding->setPinnedAccessSubState(PermissionStatus::denied); }},
        {"5-api-key-empty", OnboardingStep::apiKey, nothing, none},
        {"5-api-key-stored", OnboardingStep::apiKey, nothing, [](OnboardingTestBed &target) { target.storeKey(QStringLiteral("sk-stored-key")); }},
        {"5-api-key-validating", OnboardingStep::apiKey, nothing,
         [](OnboardingTestBed &target) { target.onboarding->setPinnedAPIKeySubState(APIKeyValidationState::validating); }},
        {"5-api-key-invalid", OnboardingStep::apiKey, nothing,
         [](OnboardingTestBed &target) { target.onboarding->setPinnedAPIKeySubState(APIKeyValidationState::invalid); }},
        {"6-all-set", OnboardingStep::allSet, nothing, none},
    };
    for (const Shot &shot : shots) {
        SCOPED_TRACE(shot.name);
        window.reset();
        make(shot.backend);
        // before runs on the new bed ahead of opening, so pins and stored keys are in place when
        // the step is first shown.
        shot.before(*bed);
        openAt(shot.step);
        // When a sub-state is pinned and no key is stored, a key is typed so the validating and
        // invalid shots show a filled field. The empty and stored shots are left as they are.
        if (shot.step == OnboardingStep::apiKey && bed->storedKey() == std::nullopt && bed->onboarding->pinnedAPIKeySubState())
            QTest::keyClicks(find<QLineEdit>(QStringLiteral("keyField")), QStringLiteral("sk-proj-example"));
        EXPECT_EQ(window->content()->shownStep(), shot.step);
        EXPECT_EQ(window->width(), 580);
        // Active, so that the shot shows where the focus is.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        shoot(QString::fromLatin1(shot.name));
    }
}
