// The permission steps' rules over the fake backend and the manual clock: which screen a status
// shows, when polling runs, the automatic move from the granted screen, the requests and re-checks,
// and that nothing a step started acts once the step has left.
#include "onboarding/PermissionStepModel.h"
#include "support/OnboardingTestBed.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Permission = PermissionBackend::Permission;
using Screen = PermissionStepModel::Screen;
using Mic = PermissionBackend::MicrophoneAuthorization;

namespace {
// Maps each permission to the onboarding step that shows it; the return after the switch is
// reached only for a value outside the three enumerators, and gives the welcome step.
OnboardingStep stepOf(Permission permission)
{
    switch (permission) {
    case Permission::screenRecording: return OnboardingStep::screenRecording;
    case Permission::microphone: return OnboardingStep::microphone;
    case Permission::accessibility: return OnboardingStep::accessibility;
    }
    return OnboardingStep::welcome;
}

// A step shown in the setup window at its own step.
struct ShownStep
{
    // Declared before `model` on purpose: members are built in declaration order, and the model's
    // constructor takes references into the bed's onboarding state, permissions, timers and
    // shortcuts.
    OnboardingTestBed bed;
    PermissionStepModel model;

    // The order is fixed: the bed is built over the backend that `setUp` shapes, the step is made
    // current, `before` stores markers or pins, and only then is the model entered, so `enter`
    // sees all of them.
    ShownStep(Permission permission, const std::function<void(FakePermissionBackend &)> &setUp,
              const std::function<void(OnboardingTestBed &)> &before = {})
        : bed(setUp), model(permission, *bed.onboarding, *bed.permissions, bed.timers, bed.shortcuts.get())
    {
        // The current step must be the model's own step, because the automatic move and `step()`
        // are checked against it.
        bed.onboarding->setCurrentStep(stepOf(permission));
        if (before)
            before(bed);
        model.enter();
    }
    // The setup's current step, read back so a test can tell whether the model moved the setup on.
    OnboardingStep step() const { return bed.onboarding->currentStep(); }
};

// One row of the screen table: the desktop and the prior state to build, and what the entered step
// must then show, whether the permissions manager polls, and whether the granted screen moves on
// by itself.
struct ScreenCase
{
    const char *name;
    Permission permission;
    std::function<void(FakePermissionBackend &)> backend;
    std::function<void(OnboardingTestBed &)> before; // markers and pins
    Screen screen;
    bool polling;
    bool autoAdvance;
};

// Writing the marker alone is not enough: `refresh` makes the permissions manager read it again
// before the step is entered. In "screen asked and refused", this turns the request screen into
// the denied screen and starts polling.
void markRequested(OnboardingTestBed &bed, const QString &key)
{
    bed.defaults->setValue(key, true);
    bed.permissions->refresh();
}
} // namespace

TEST(PermissionStepModelTest, EachStatusShowsItsScreenAndPollsOnlyWhileDeniedOrMissing)
{
    // Screen capture counts as working only through `preflight`; the next lambda leaves it unset,
    // so capture fails unless the requested marker changes the screen.
    const auto x11 = [](FakePermissionBackend &b) { b.preflight = true; };
    const auto wayland = [](FakePermissionBackend &) {};
    const auto micUp = [](FakePermissionBackend &b) { b.microphone = Mic::authorized; };
    const auto micDown = [](FakePermissionBackend &b) { b.microphone = Mic::denied; };
    const auto micNone = [](FakePermissionBackend &b) { b.microphone = Mic::unavailable; };
    const auto grabbed = [](FakePermissionBackend &b) { b.trusted = true; };
    const auto notGrabbed = [](FakePermissionBackend &) {};
    const auto none = [](OnboardingTestBed &) {};
    // A pin outranks the backend. "Pinned granted waits for Continue" shows granted over a
    // refusing sound server, with no polling and no automatic move. "Pinned denied accessibility"
    // shows denied and polls even though the hot key is grabbed.
    const std::vector<ScreenCase> cases{
        {"screen capture works", Permission::screenRecording, x11, none, Screen::granted, false, true},
        {"screen never asked", Permission::screenRecording, wayland, none, Screen::request, false, true},
        {"screen asked and refused", Permission::screenRecording, wayland,
         [](OnboardingTestBed &bed) { markRequested(bed, PermissionsManager::hasRequestedScreenRecordingKey); }, Screen::denied,
         true, true},
        {"sound server answers", Permission::microphone, micUp, none, Screen::granted, false, true},
        {"sound server refuses", Permission::microphone, micDown, none, Screen::denied, true, true},
        {"no microphone", Permission::microphone, micNone, none, Screen::unavailable, true, true},
        {"no microphone, asked before", Permission::microphone, micNone,
         [](OnboardingTestBed &bed) { markRequested(bed, PermissionsManager::hasRequestedMicrophoneKey); }, Screen::unavailable,
         true, true},
        {"hot key grabbed", Permission::accessibility, grabbed, none, Screen::granted, false, true},
        {"hot key not grabbed", Permission::accessibility, notGrabbed, none, Screen::request, false, true},
        {"pinned granted waits for Continue", Permission::microphone, micDown,
         [](OnboardingTestBed &bed) { bed.onboarding->setPinnedMicSubState(PermissionStatus::granted); }, Screen::granted, false,
         false},
        {"pinned denied accessibility", Permission::accessibility, grabbed,
         [](OnboardingTestBed &bed) { bed.onboarding->setPinnedAccessSubState(PermissionStatus::denied); }, Screen::denied, true,
         false},
        {"pinned not determined screen", Permission::screenRecording, x11,
         [](OnboardingTestBed &bed) { bed.onboarding->setPinnedScreenSubState(PermissionStatus::notDetermined); },
         Screen::request, false, false},
    };
    // Each row builds a fresh bed and model, so no timer, marker or pin carries over to the next
    // row; the trace names the row that fails.
    for (const ScreenCase &c : cases) {
        SCOPED_TRACE(c.name);
        ShownStep shown(c.permission, c.backend, c.before);
        EXPECT_EQ(shown.model.screen(), c.screen);
        EXPECT_EQ(shown.bed.permissions->isPolling(), c.polling);
        EXPECT_EQ(shown.model.autoAdvance(), c.autoAdvance);
    }
}

TEST(PermissionStepModelTest, GrantedScreenMovesOnOnceAfterNineTenthsOfASecond)
{
    ShownStep shown(Permission::microphone, [](FakePermissionBackend &b) { b.microphone = Mic::authorized; });
    // 899 ms leaves the step where it is; the 1 ms after reaches exactly 900 ms, which is when the
    // move happens.
    shown.bed.timers.advance(899ms);
    EXPECT_EQ(shown.step(), OnboardingStep::microphone);
    shown.bed.timers.advance(1ms);
    EXPECT_EQ(shown.step(), OnboardingStep::accessibility);
    // The step has not left yet in this test: nothing moves it a second time.
    shown.bed.timers.advance(5s);
    EXPECT_EQ(shown.step(), OnboardingStep::accessibility);
}

TEST(PermissionStepModelTest, NothingMovesOnOnceTheStepHasLeft)
{
    struct Case
    {
        const char *name;
        std::function<void(ShownStep &)> leave;
    };
    const std::vector<Case> cases{
        {"step left", [](ShownStep &s) { s.model.leave(); }},
        {"status changed before the move", [](ShownStep &s) {
             // The backend change reaches the step only through `refresh`, so the status turns
             // denied while the move is still pending.
             s.bed.backend->microphone = Mic::denied;
             s.bed.permissions->refresh();
         }},
        {"pin set meanwhile", [](ShownStep &s) { s.bed.onboarding->setPinnedMicSubState(PermissionStatus::granted); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ShownStep shown(Permission::microphone, [](FakePermissionBackend &b) { b.microphone = Mic::authorized; });
        // Halfway through the 900 ms wait, with the move still pending.
        shown.bed.timers.advance(500ms);
        c.leave(shown);
        shown.bed.timers.advance(5s);
        EXPECT_EQ(shown.step(), OnboardingStep::microphone);
    }
}

TEST(PermissionStepModelTest, DeniedOrMissingMicrophonePollsEverySecondUntilGrantedThenMovesOn)
{
    // Refused by the sound server, no microphone at all (plugged in later), or a sound server that
    // does not answer (until it does).
    for (const auto &[answer, screen] : {std::pair{Mic::denied, Screen::denied}, std::pair{Mic::unavailable, Screen::unavailable},
                                         std::pair{Mic::notAnswering, Screen::notAnswering}}) {
        // The enum is cast to int so the trace can print it.
        SCOPED_TRACE(int(answer));
        ShownStep shown(Permission::microphone, [answer](FakePermissionBackend &b) { b.microphone = answer; });
        ASSERT_EQ(shown.model.screen(), screen);
        // Three one-second polls see no change while the backend keeps its answer, so the screen
        // stays the same.
        shown.bed.timers.advance(3s);
        EXPECT_EQ(shown.model.screen(), screen);

        // The next one-second poll sees the authorization, shows the granted screen and stops
        // polling; 900 ms later the automatic move runs.
        shown.bed.backend->microphone = Mic::authorized;
        shown.bed.timers.advance(1s);
        EXPECT_EQ(shown.model.screen(), Screen::granted);
        EXPECT_FALSE(shown.bed.permissions->isPolling());
        shown.bed.timers.advance(900ms);
        EXPECT_EQ(shown.step(), OnboardingStep::accessibility);
    }
}

// Leaving has to both stop polling and cancel every timer the step started; a pending count of
// zero checks the second.
TEST(PermissionStepModelTest, LeavingADeniedStepStopsPolling)
{
    ShownStep shown(Permission::microphone, [](FakePermissionBackend &b) { b.microphone = Mic::denied; });
    ASSERT_TRUE(shown.bed.permissions->isPolling());
    shown.model.leave();
    EXPECT_FALSE(shown.bed.permissions->isPolling());
    EXPECT_EQ(shown.bed.timers.pendingCount(), 0);
}

TEST(PermissionStepModelTest, ScreenRequestAsksOnceAndEndsDeniedWhenNoCaptureWorks)
{
    ShownStep shown(Permission::screenRecording, [](FakePermissionBackend &) {});
    shown.model.request();
    // The second press comes while the first request is still open, and does not reach the backend
    // again.
    shown.model.request();
    EXPECT_EQ(shown.bed.backend->screenRequests, 1);
    EXPECT_EQ(shown.model.screen(), Screen::request);
    // Until the watchdog ends it, an open request keeps the request screen. After it ends with no
    // capture working, the screen is denied, polling runs, and the step stays.
    shown.bed.timers.advance(2s); // the watchdog finishes the request
    EXPECT_EQ(shown.model.screen(), Screen::denied);
    EXPECT_TRUE(shown.bed.permissions->isPolling());
    EXPECT_EQ(shown.step(), OnboardingStep::screenRecording);
}

TEST(PermissionStepModelTest, SecondButtonsOfTheDeniedAndMissingScreens)
{
    struct Case
    {
        const char *name;
        Permission permission;
        std::function<void(FakePermissionBackend &)> backend;
        std::function<void(OnboardingTestBed &)> before;
        std::function<void(FakePermissionBackend &)> fix; // what changed on the desktop
        Screen after;
        OnboardingStep stepAfter;
        // Most rows start on the denied screen; the rows with no microphone override this to start
        // on the unavailable screen.
        Screen shownFirst = Screen::denied;
    };
    const auto screenDenied = [](OnboardingTestBed &bed) {
        markRequested(bed, PermissionsManager::hasRequestedScreenRecordingKey);
    };
    const std::vector<Case> cases{
        {"screen: capture works now", Permission::screenRecording, [](FakePermissionBackend &) {}, screenDenied,
         [](FakePermissionBackend &b) { b.preflight = true; }, Screen::granted, OnboardingStep::screenRecording},
        {"screen: other windows visible", Permission::screenRecording, [](FakePermissionBackend &) {}, screenDenied,
         [](FakePermissionBackend &b) { b.otherWindowsVisible = true; }, Screen::granted, OnboardingStep::screenRecording},
        {"screen: nothing changed", Permission::screenRecording, [](FakePermissionBackend &) {}, screenDenied,
         [](FakePermissionBackend &) {}, Screen::denied, OnboardingStep::screenRecording},
        {"microphone: server back", Permission::microphone, [](FakePermissionBackend &b) { b.microphone = Mic::denied; }, {},
         [](FakePermissionBackend &b) { b.microphone = Mic::authorized; }, Screen::granted, OnboardingStep::microphone},
        {"microphone: plugged in", Permission::microphone, [](FakePermissionBackend &b) { b.microphone = Mic::unavailable; }, {},
         [](FakePermissionBackend &b) { b.microphone = Mic::authorized; }, Screen::granted, OnboardingStep::microphone,
         Screen::unavailable},
        {"microphone: still none", Permission::microphone, [](FakePermissionBackend &b) { b.microphone = Mic::unavailable; }, {},
         [](FakePermissionBackend &) {}, Screen::unavailable, OnboardingStep::microphone, Screen::unavailable},
        {"accessibility: continue anyway", Permission::accessibility, [](FakePermissionBackend &) {},
         [](OnboardingTestBed &bed) { bed.onboarding->setPinnedAccessSubState(PermissionStatus::denied); },
         [](FakePermissionBackend &) {}, Screen::denied, OnboardingStep::apiKey},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ShownStep shown(c.permission, c.backend, c.before);
        ASSERT_EQ(shown.model.screen(), c.shownFirst);
        // The fix is written to the backend without a refresh, so only the secondary action's
        // re-check can see it. The next two checks show that a granted re-check changes the screen
        // but, with no time advanced, has not moved the step yet, while accessibility's "continue
        // anyway" moves to the key step at once.
        c.fix(*shown.bed.backend);
        shown.model.secondaryAction();
        EXPECT_EQ(shown.model.screen(), c.after);
        EXPECT_EQ(shown.step(), c.stepAfter);
    }
}

TEST(PermissionStepModelTest, AccessibilityContinueMovesOnWithoutAsking)
{
    ShownStep shown(Permission::accessibility, [](FakePermissionBackend &) {});
    // On the accessibility step the primary action only moves on: the status stays not determined,
    // and no screen or microphone request reaches the backend.
    shown.model.request();
    EXPECT_EQ(shown.step(), OnboardingStep::apiKey);
    EXPECT_EQ(shown.bed.permissions->accessibilityStatus(), PermissionStatus::notDetermined);
    EXPECT_EQ(shown.bed.backend->screenRequests + shown.bed.backend->microphoneRequests, 0);
}

TEST(PermissionStepModelTest, MicrophoneAnswerAfterTheStepLeftDoesNotMoveTheSetup)
{
    ShownStep shown(Permission::microphone, [](FakePermissionBackend &) {});
    ASSERT_EQ(shown.model.screen(), Screen::request);
    shown.model.request();
    ASSERT_TRUE(shown.bed.backend->hasPendingMicrophoneRequest());
    // The microphone request is still open when the step leaves; the backend's answer afterwards
    // must neither move the setup nor start polling.
    shown.model.leave();
    shown.bed.backend->answerMicrophoneRequest(Mic::authorized);
    shown.bed.timers.advance(5s);
    EXPECT_EQ(shown.step(), OnboardingStep::microphone);
    EXPECT_FALSE(shown.bed.permissions->isPolling());
}

// Only a permission listed in `settingsPages` offers a page. Opening it twice records two
// openings, so repeats are not merged. Opening a page triggers no re-check, so the denied screen
// stays.
TEST(PermissionStepModelTest, SettingsPageOnlyWhereTheDesktopHasOne)
{
    ShownStep shown(Permission::microphone, [](FakePermissionBackend &b) {
        b.microphone = Mic::denied;
        b.settingsPages = {Permission::microphone};
    });
    EXPECT_TRUE(shown.model.hasSettingsPage());
    shown.model.openSettingsPage();
    shown.model.openSettingsPage();
    EXPECT_EQ(shown.bed.backend->openedPages, (QList<Permission>{Permission::microphone, Permission::microphone}));
    EXPECT_EQ(shown.model.screen(), Screen::denied);

    ShownStep screen(Permission::screenRecording, [](FakePermissionBackend &) {});
    EXPECT_FALSE(screen.model.hasSettingsPage());
}

TEST(PermissionStepModelTest, AccessibilityFollowsTheHotKeyGrabAndAnotherChordPickedHere)
{
    // The outcome of the next grab is set before the step is entered, so the launch-time grab
    // below finds the chord taken.
    ShownStep shown(Permission::accessibility, [](FakePermissionBackend &) {},
                    [](OnboardingTestBed &bed) { bed.nextGrab = GlobalShortcut::GrabOutcome::taken; });
    EXPECT_EQ(shown.model.screen(), Screen::request);
    // Before any grab the step shows the request screen and reports no refusal.
    EXPECT_FALSE(shown.model.isHotKeyRefused()) << "nothing grabbed yet";

    // The application's grab at launch finds the chord held by another program.
    shown.bed.grabHotKey();
    EXPECT_EQ(shown.model.screen(), Screen::request);
    EXPECT_TRUE(shown.model.isHotKeyRefused());
    shown.bed.timers.advance(5s);
    EXPECT_EQ(shown.step(), OnboardingStep::accessibility) << "a refused chord waits for the user";

    // Another chord, picked in the step, is free: the step turns granted and moves on.
    shown.bed.fakeGrab->answer = GlobalShortcut::GrabOutcome::grabbed;
    // Setting a new chord grabs again through the fake, which now answers grabbed. This clears the
    // refusal and turns the screen granted, so the usual 900 ms move to the key step follows.
    shown.bed.shortcuts->setShortcut(ShortcutName::toggleRecording(), KeyChord::fromString(QStringLiteral("Super+Shift+E")));
    EXPECT_FALSE(shown.model.isHotKeyRefused());
    EXPECT_EQ(shown.model.screen(), Screen::granted);
    shown.bed.timers.advance(900ms);
    EXPECT_EQ(shown.step(), OnboardingStep::apiKey);
}

TEST(PermissionStepModelTest, AGrabAfterTheStepLeftMovesNothing)
{
    ShownStep shown(Permission::accessibility, [](FakePermissionBackend &) {});
    // The grab comes after leaving, so it must move nothing, even with time advanced well past 900
    // ms.
    shown.model.leave();
    shown.bed.grabHotKey();
    shown.bed.timers.advance(5s);
    EXPECT_EQ(shown.step(), OnboardingStep::accessibility);
}
