/*
 * Drives handleRecordingHotKey and startRecordingFromSelection over an application state built on
 * fakes, checking which branch a hotkey press takes: present the area selector, open onboarding at
 * a step, stop a recording, flash the pill, or drop the press. The fixture adds the stores,
 * permission manager, selector and pill these functions read, and counts onboarding requests
 * through the OnboardingOpening hook. Results are judged by the models' visible state and by the
 * "hotkey|" lines of the captured log, in order. Table-driven tests rerun TearDown and SetUp for
 * each case, and makePermissions must run before a press because the permission manager is created
 * there.
 */
#include "program/HotKeyGate.h"

#include "app/AppStateFixture.h"
#include "app/OnboardingOpening.h"
#include "app/OnboardingState.h"
#include "app/PermissionsManager.h"
#include "app/PreferencesStore.h"
#include "common/UserDefaults.h"
#include "selector/AreaSelectorWindowController.h"
#include "status/PillHostView.h"
#include "status/PillViewModel.h"
#include "status/PillWindowController.h"
#include "support/FakeAppWindows.h"
#include "support/FakeCapturePlatform.h"
#include "support/FakePermissionBackend.h"
#include "support/FakeWindowList.h"
#include "support/LogCapture.h"
#include "support/ManualTimerSource.h"

#include <functional>

namespace {
using Mic = PermissionBackend::MicrophoneAuthorization;

// The gate over an application state on fakes, with every model it reads.
class HotKeyGateTest : public AppStateFixture
{
public:
    using AppStateFixture::reachDone;
    using AppStateFixture::reachGenerationFailure;

    // Onboarding starts out completed, so only cases that reset it reach the onboarding gate. The
    // settings file lives in the fixture's directory.
    void SetUp() override
    {
        AppStateFixture::SetUp();
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("settings.json")));
        preferences = std::make_unique<PreferencesStore>(*defaults);
        onboarding = std::make_unique<OnboardingState>(*defaults);
        onboarding->setHasCompletedOnboarding(true);
        selector = std::make_unique<AreaSelectorWindowController>(std::make_shared<FakeWindowList>(),
                                                                  std::make_shared<FakeMicrophoneService>());
        pill = std::make_unique<PillWindowController>(*app);
        opened = 0;
        // Replaces the global opener with a counter, so a press that would open the setup window
        // only increments `opened`.
        OnboardingOpening::requestOpenOnboarding() = [this] { ++opened; };
    }

    void TearDown() override
    {
        // Clears the global hook so that no later call reaches a lambda capturing this fixture.
        OnboardingOpening::requestOpenOnboarding() = nullptr;
        selector.reset();
        pill.reset();
    }

    // The permissions as the backend answers them (the first refresh runs at creation).
    void makePermissions(bool screen, Mic mic, bool hotKeyGrabbed = true)
    {
        // `backend` is a raw pointer to the fake that the manager then owns; it stays valid only
        // while permissionsManager lives.
        auto answers = std::make_unique<FakePermissionBackend>();
        answers->preflight = screen;
        answers->microphone = mic;
        // `trusted` feeds the accessibility status. A false value is logged as "notDetermined"
        // and, per the table, does not block the press.
        answers->trusted = hotKeyGrabbed;
        backend = answers.get();
        permissionsManager = std::make_unique<PermissionsManager>(*defaults, std::move(answers),
                                                                  std::make_unique<FakeAppWindows>(), timers);
    }

    // Passes every model, the pill included; tests that need a missing model call
    // handleRecordingHotKey directly.
    void press()
    {
        handleRecordingHotKey(app.get(), preferences.get(), permissionsManager.get(), onboarding.get(), selector.get(),
                              pill.get());
    }

    // Keeps only lines of the hotkey category and strips the 7-character "hotkey|" prefix, leaving
    // "level|text".
    QStringList hotkeyLines() const
    {
        QStringList out;
        for (const QString &line : log.summary()) {
            if (line.startsWith(QLatin1String("hotkey|")))
                out << line.mid(7);
        }
        return out;
    }

    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<PreferencesStore> preferences;
    std::unique_ptr<OnboardingState> onboarding;
    ManualTimerSource timers;
    FakePermissionBackend *backend = nullptr;
    std::unique_ptr<PermissionsManager> permissionsManager;
    std::unique_ptr<AreaSelectorWindowController> selector;
    std::unique_ptr<PillWindowController> pill;
    LogCapture log;
    int opened = 0;
};

// One row of the gate table: the permission answers and onboarding flag going in, and what a
// single press must do and log.
struct GateCase
{
    const char *name;
    std::function<void(HotKeyGateTest &)> arrange; // runs after the permissions are made
    bool screen;
    Mic mic;
    bool accessibility;
    bool onboardingDone;
    // What the press did.
    bool presents;
    // How many times the opener hook must run for this press, 0 or 1.
    int opensOnboarding;
    std::optional<OnboardingStep> step; // the step the setup window shows afterwards
    QStringList lines;                  // "level|text" of the hotkey logger
};

// The first line of every press made while onboarding is complete.
const QString firedY = QStringLiteral("default|fired — hasCompletedOnboarding=Y");
// Builds the expected status line; for example, statuses("granted", "denied", "granted") ends in
// "mic=denied accessibility=granted".
QString statuses(const char *screen, const char *mic, const char *access)
{
    return QStringLiteral("info|permission statuses — screen=%1 mic=%2 accessibility=%3")
        .arg(QLatin1String(screen), QLatin1String(mic), QLatin1String(access));
}
const QString presenting = QStringLiteral("default|all gates passed — presenting area selector");
} // namespace

TEST_F(HotKeyGateTest, DecidesInTheFixedOrderOfTests)
{
    const QString toScreen = QStringLiteral("default|gating: screen recording not granted — opening onboarding @ screenRecording");
    const QString toMic = QStringLiteral("default|gating: microphone not granted — opening onboarding @ microphone");
    const auto idle = [](HotKeyGateTest &) {};
    // The rows show the order of the gates. Screen recording is checked before the microphone, so
    // a row with both refused opens at screenRecording. The microphone accepts only `authorized`,
    // and an incomplete onboarding is checked before any permission is logged.
    const std::vector<GateCase> cases{
        {"all granted", idle, true, Mic::authorized, true, true, true, 0, std::nullopt,
         {firedY, statuses("granted", "granted", "granted"), presenting}},
        {"accessibility not granted is only logged", idle, true, Mic::authorized, false, true, true, 0, std::nullopt,
         {firedY, statuses("granted", "granted", "notDetermined"), presenting}},
        {"result on show still presents", [](HotKeyGateTest &t) { t.reachDone(); }, true, Mic::authorized, true, true,
         true, 0, std::nullopt, {firedY, statuses("granted", "granted", "granted"), presenting}},
        {"failure on show still presents",
         [](HotKeyGateTest &t) { t.reachGenerationFailure(PromptGenerationError::Kind::rateLimited); }, true,
         Mic::authorized, true, true, true, 0, std::nullopt, {firedY, statuses("granted", "granted", "granted"), presenting}},
        {"screen recording not determined", idle, false, Mic::authorized, true, true, false, 1,
         OnboardingStep::screenRecording, {firedY, statuses("notDetermined", "granted", "granted"), toScreen}},
        {"screen recording denied wins over a denied microphone",
         [](HotKeyGateTest &t) {
             // With the request flag stored, an ungranted screen permission reads as "denied"
             // instead of "notDetermined", as this row's status line expects.
             t.defaults->setValue(PermissionsManager::hasRequestedScreenRecordingKey, true);
         },
         false, Mic::denied, true, true, false, 1, OnboardingStep::screenRecording,
         {firedY, statuses("denied", "denied", "granted"), toScreen}},
        {"microphone denied", idle, true, Mic::denied, true, true, false, 1, OnboardingStep::microphone,
         {firedY, statuses("granted", "denied", "granted"), toMic}},
        {"no microphone is no refusal", idle, true, Mic::unavailable, true, true, false, 1, OnboardingStep::microphone,
         {firedY, statuses("granted", "unavailable", "granted"), toMic}},
        {"a sound server that does not answer is no refusal", idle, true, Mic::notAnswering, true, true, false, 1,
         OnboardingStep::microphone, {firedY, statuses("granted", "notAnswering", "granted"), toMic}},
        {"microphone not asked yet", idle, true, Mic::notDetermined, true, true, false, 1, OnboardingStep::microphone,
         {firedY, statuses("granted", "notDetermined", "granted"), toMic}},
        {"onboarding incomplete opens at its stored step even when all is granted",
         [](HotKeyGateTest &t) { t.onboarding->setCurrentStep(OnboardingStep::apiKey); }, true, Mic::authorized, true,
         false, false, 1, OnboardingStep::apiKey,
         {QStringLiteral("default|fired — hasCompletedOnboarding=N"),
          QStringLiteral("default|gating: onboarding incomplete — opening onboarding")}},
    };
    // Each row rebuilds every model, so no state, log line or counter carries over from the row
    // before.
    for (const GateCase &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        makePermissions(c.screen, c.mic, c.accessibility);
        // Overrides the completed flag set in SetUp.
        onboarding->setHasCompletedOnboarding(c.onboardingDone);
        c.arrange(*this);
        // Taken after arrange, so a result or failure put on show by the row counts as the
        // starting state.
        const RecordingState before = app->state();
        // Drops setup's log lines so that only the press's own lines are compared.
        log.clear();

        press();

        // A selector window exists only if the press presented the selector.
        EXPECT_EQ(selector->window() != nullptr, c.presents);
        EXPECT_EQ(opened, c.opensOnboarding);
        if (c.step) {
            EXPECT_EQ(onboarding->currentStep(), *c.step);
        }
        EXPECT_EQ(hotkeyLines(), c.lines);
        EXPECT_EQ(app->state(), before) << "the press changes no state by itself";
    }
}

TEST_F(HotKeyGateTest, APressDuringARecordingStopsIt)
{
    // Elapsed seconds for each session. Only cases below AppState::autoStopSeconds expect one more
    // stop call; every case checks the log and the selector.
    const std::vector<std::pair<const char *, double>> cases{{"recording", 1}, {"wrapping up", 151}, {"auto-stopped", 180}};
    for (const auto &[name, elapsed] : cases) {
        SCOPED_TRACE(name);
        TearDown();
        SetUp();
        makePermissions(true, Mic::authorized);
        // Starts a session through the fixture and keeps the handle used to report time and count
        // stop calls.
        auto session = record();
        session->reportElapsed(elapsed);
        const int stopsBefore = session->stopCalls;
        log.clear();

        press();

        if (elapsed < AppState::autoStopSeconds) {
            EXPECT_EQ(session->stopCalls, stopsBefore + 1) << "stop finishes a session that still runs";
        }
        EXPECT_EQ(selector->window(), nullptr);
        EXPECT_EQ(hotkeyLines(), (QStringList{firedY, QStringLiteral("default|active recording — stopping (toggle)")}));
    }
}

TEST_F(HotKeyGateTest, APressWhileProcessingFlashesThePill)
{
    makePermissions(true, Mic::authorized);
    // Leaves the app processing with the pill shown, which the assertions below require before the
    // press.
    recordAndFinish();
    ASSERT_EQ(app->state(), RecordingState::processing());
    ASSERT_TRUE(pill->window() && pill->window()->isVisible());
    // flashTrigger is a counter; one press must raise it by exactly one while leaving the state
    // unchanged.
    const int flashes = pill->viewModel().flashTrigger();
    log.clear();

    press();

    EXPECT_EQ(pill->viewModel().flashTrigger(), flashes + 1);
    EXPECT_EQ(app->state(), RecordingState::processing());
    EXPECT_EQ(selector->window(), nullptr);
    EXPECT_EQ(hotkeyLines(),
              (QStringList{firedY, QStringLiteral("default|processing in flight — flashing pill instead of starting")}));

    log.clear();
    // Without a pill the same two lines are logged and nothing is flashed.
    handleRecordingHotKey(app.get(), preferences.get(), permissionsManager.get(), onboarding.get(), selector.get(), nullptr);
    EXPECT_EQ(hotkeyLines().size(), 2) << "no pill: the press still does nothing else";
}

TEST_F(HotKeyGateTest, AMissingModelDropsThePress)
{
    makePermissions(true, Mic::authorized);
    const QString dropped = QStringLiteral("error|dropped — one of state/preferences/permissions/onboarding/areaSelector was nil");
    // Each lambda passes null for exactly one of the five required models, the pill always
    // present; any one missing must log the single drop line and present nothing.
    AppState *a = app.get();
    PreferencesStore *p = preferences.get();
    PermissionsManager *m = permissionsManager.get();
    OnboardingState *o = onboarding.get();
    AreaSelectorWindowController *s = selector.get();
    const std::vector<std::function<void()>> presses{
        [&] { handleRecordingHotKey(nullptr, p, m, o, s, pill.get()); },
        [&] { handleRecordingHotKey(a, nullptr, m, o, s, pill.get()); },
        [&] { handleRecordingHotKey(a, p, nullptr, o, s, pill.get()); },
        [&] { handleRecordingHotKey(a, p, m, nullptr, s, pill.get()); },
        [&] { handleRecordingHotKey(a, p, m, o, nullptr, pill.get()); },
    };
    for (size_t i = 0; i < presses.size(); ++i) {
        SCOPED_TRACE(i);
        log.clear();
        presses[i]();
        EXPECT_EQ(hotkeyLines(), QStringList{dropped});
        EXPECT_EQ(selector->window(), nullptr);
    }
    log.clear();
    // All five required models present and only the pill missing: the selector must still appear.
    handleRecordingHotKey(a, p, m, o, s, nullptr);
    EXPECT_NE(selector->window(), nullptr) << "a missing pill alone does not stop the press";
}

TEST_F(HotKeyGateTest, APressWhileTheSelectorIsUpChangesNothing)
{
    makePermissions(true, Mic::authorized);
    press();
    AreaSelectorWindow *first = selector->window();
    ASSERT_NE(first, nullptr);
    // A second press while the selector is up leaves the same window in place rather than
    // replacing it.
    press();
    EXPECT_EQ(selector->window(), first);
}

TEST_F(HotKeyGateTest, WithNoOpenerTheSetupWindowRequestIsLogged)
{
    makePermissions(false, Mic::authorized);
    // Clearing the opener after SetUp makes the onboarding request log an error under the
    // onboarding category, so the whole summary is searched instead of hotkeyLines.
    OnboardingOpening::requestOpenOnboarding() = nullptr;
    press();
    EXPECT_TRUE(log.summary().contains(QStringLiteral(
        "onboarding|error|openOnboarding() called but requestOpenOnboarding is nil — registrar didn't mount")));
    // The step is still moved to screenRecording even though no window could be opened.
    EXPECT_EQ(onboarding->currentStep(), OnboardingStep::screenRecording);
}

TEST_F(HotKeyGateTest, ConfirmingASelectionStartsTheRecording)
{
    makePermissions(true, Mic::authorized);
    preferences->setMicrophoneDeviceID(QStringLiteral("alsa_input.usb"));
    // Puts a result on show, which starting a recording must dismiss.
    reachDone();
    const SelectionRect selection{QRectF(10, 20, 300, 200), QStringLiteral("DP-1"), SelectionRect::Target::area()};

    startRecordingFromSelection(app.get(), preferences.get(), selection);

    EXPECT_FALSE(app->generatedPrompt()) << "the result on show was dismissed first";
    // The newest session must carry the confirmed selection and the microphone stored in
    // preferences.
    auto session = sessions.last();
    ASSERT_TRUE(session);
    EXPECT_EQ(session->selection, selection);
    EXPECT_EQ(session->microphoneDeviceId, QStringLiteral("alsa_input.usb"));

    // The first session is started, then cancelled, and posted events are delivered before the
    // second start is tried.
    session->startSucceeds();
    app->cancel();
    drainPostedEvents();
    // With no preferences the device id is empty, which the message calls the system default.
    startRecordingFromSelection(app.get(), nullptr, selection);
    EXPECT_EQ(sessions.last()->microphoneDeviceId, QString()) << "no preferences: the system default";

    const int count = sessions.count();
    // With no app state nothing is started, so the session count stays the same.
    startRecordingFromSelection(nullptr, preferences.get(), selection);
    EXPECT_EQ(sessions.count(), count);
}
