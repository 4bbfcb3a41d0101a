/*
 * Tests PermissionsManager over a fake permission backend, a fake window service and manually
 * advanced timers, so no system prompt or wall clock is involved. A status comes from the
 * backend's current answers combined with "has requested" markers in UserDefaults. The tests cover
 * screen recording requests, which the next app activation or a two-second watchdog finalises, and
 * polling once a second. They also cover raising the app's windows when a permission turns
 * granted, the kind of microphone check each caller makes, and revocation monitoring during a
 * recording. create() hands the fakes to the manager, while the fixture keeps raw pointers to keep
 * steering them; a log sink gathers the manager's log lines.
 */
#include "app/PermissionsManager.h"
#include "common/LogStore.h"
#include "common/UserDefaults.h"
#include "support/FakeAppWindows.h"
#include "support/FakePermissionBackend.h"
#include "support/Listed.h"
#include "support/ManualTimerSource.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Mic = PermissionBackend::MicrophoneAuthorization;
using Level = AppWindows::Level;

namespace {
class PermissionsManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("settings.json")));
        resetFakes();
        // Only the "permissions" category is kept, as level and text pairs. TearDown removes the
        // sink so the LogStore singleton stops calling into a destroyed fixture.
        LogStore::instance().setSinkForTesting([this](LogLevel level, const QString &category, const QString &text) {
            if (category == QLatin1String("permissions"))
                logLines.append({level, text});
        });
    }
    void TearDown() override { LogStore::instance().setSinkForTesting(nullptr); }

    // New fakes for the next manager.
    void resetFakes()
    {
        // The old manager goes first. It owns the previous fakes, so destroying it also stops any
        // timers it started before the pointers are replaced.
        manager.reset();
        auto ownedBackend = std::make_unique<FakePermissionBackend>();
        auto ownedWindows = std::make_unique<FakeAppWindows>();
        // The raw pointers are taken before ownership moves, so tests can still change the fakes'
        // answers after create(). They stay valid as long as the manager or the private holders
        // own the fakes.
        backend = ownedBackend.get();
        windows = ownedWindows.get();
        m_backend = std::move(ownedBackend);
        m_windows = std::move(ownedWindows);
    }

    // Builds the manager over the backend as the test set it up (its first refresh runs now).
    PermissionsManager &create()
    {
        // Consumes the fakes made by resetFakes. A second manager needs another resetFakes call
        // first, as the microphone request test does on each case.
        manager = std::make_unique<PermissionsManager>(*defaults, std::move(m_backend), std::move(m_windows), timers);
        return *manager;
    }

    // Runs the queued observer handlers.
    static void runTasks() { QCoreApplication::processEvents(); }

    // A missing marker reads as false.
    bool marker(const QString &key) const { return defaults->boolValue(key).value_or(false); }

    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    ManualTimerSource timers;
    FakePermissionBackend *backend = nullptr;
    FakeAppWindows *windows = nullptr;
    std::unique_ptr<PermissionsManager> manager;
    QList<std::pair<LogLevel, QString>> logLines;

private:
    std::unique_ptr<FakePermissionBackend> m_backend;
    std::unique_ptr<FakeAppWindows> m_windows;
};

// The exact notice the watchdog logs when it finalises a request nobody answered.
const QString watchdogLine = QStringLiteral("CGRequest appears to have been a no-op — force-finalizing");
} // namespace

// With nothing allowed and no markers, all three statuses are notDetermined. The initial refresh
// has already run in the constructor, and no window is activated.
TEST_F(PermissionsManagerTest, FirstLaunchEverythingNotDeterminedAndNothingBroughtForward)
{
    PermissionsManager &m = create();
    EXPECT_EQ(m.screenRecordingStatus(), PermissionStatus::notDetermined);
    EXPECT_EQ(m.microphoneStatus(), PermissionStatus::notDetermined);
    EXPECT_EQ(m.accessibilityStatus(), PermissionStatus::notDetermined);
    EXPECT_TRUE(m.hasPerformedInitialRefresh());
    EXPECT_EQ(windows->activations, 0);
}

// Permissions granted before the first refresh bring nothing forward; the polling test shows that
// a grant seen later does.
TEST_F(PermissionsManagerTest, InitialRefreshOfGrantedPermissionsDoesNotBringAppForward)
{
    backend->preflight = true;
    backend->microphone = Mic::authorized;
    backend->trusted = true;
    PermissionsManager &m = create();
    EXPECT_EQ(m.screenRecordingStatus(), PermissionStatus::granted);
    EXPECT_EQ(m.microphoneStatus(), PermissionStatus::granted);
    EXPECT_EQ(m.accessibilityStatus(), PermissionStatus::granted);
    EXPECT_EQ(windows->activations, 0);
}

// Each case sets the backend's answers and both markers. Accessibility follows only trusted. A
// marker turns an undetermined screen answer into denied and an undetermined microphone answer
// into granted. Mic::unavailable reads unavailable whatever the marker says.
TEST_F(PermissionsManagerTest, StatusesDerivedFromBackendAndMarkers)
{
    struct Case
    {
        const char *name;
        bool preflight;
        bool screenMarker;
        Mic microphone;
        bool microphoneMarker;
        bool trusted;
        PermissionStatus screen, mic, accessibility;
    };
    using S = PermissionStatus;
    const Case cases[] = {
        {"nothing asked", false, false, Mic::notDetermined, false, false, S::notDetermined, S::notDetermined, S::notDetermined},
        {"asked, still undetermined", false, true, Mic::notDetermined, true, false, S::denied, S::granted, S::notDetermined},
        {"allowed although never asked", true, false, Mic::authorized, false, true, S::granted, S::granted, S::granted},
        {"allowed after asking", true, true, Mic::authorized, true, true, S::granted, S::granted, S::granted},
        {"microphone refused", false, false, Mic::denied, true, false, S::notDetermined, S::denied, S::notDetermined},
        // Nothing to allow or refuse: said as no microphone, never as a refusal, whether asked or not.
        {"no microphone, never asked", false, false, Mic::unavailable, false, false, S::notDetermined, S::unavailable,
         S::notDetermined},
        {"no microphone, asked before", false, false, Mic::unavailable, true, false, S::notDetermined, S::unavailable,
         S::notDetermined},
    };
    // One manager serves all cases. Each refresh recomputes from the inputs just set, so earlier
    // cases leave no trace.
    create();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        backend->preflight = c.preflight;
        backend->microphone = c.microphone;
        backend->trusted = c.trusted;
        defaults->setValue(PermissionsManager::hasRequestedScreenRecordingKey, c.screenMarker);
        defaults->setValue(PermissionsManager::hasRequestedMicrophoneKey, c.microphoneMarker);
        manager->refresh();
        EXPECT_EQ(manager->screenRecordingStatus(), c.screen);
        EXPECT_EQ(manager->microphoneStatus(), c.mic);
        EXPECT_EQ(manager->accessibilityStatus(), c.accessibility);
    }
}

// Two refreshes with nothing changed emit nothing. A microphone turned denied emits once across
// the next two refreshes, and the screen signal stays silent throughout.
TEST_F(PermissionsManagerTest, StatusesNotifyOnlyOnChange)
{
    PermissionsManager &m = create();
    QSignalSpy screen(&m, &PermissionsManager::screenRecordingStatusChanged);
    QSignalSpy mic(&m, &PermissionsManager::microphoneStatusChanged);
    m.refresh();
    m.refresh();
    EXPECT_EQ(screen.count(), 0);
    backend->microphone = Mic::denied;
    m.refresh();
    m.refresh();
    EXPECT_EQ(mic.count(), 1);
    EXPECT_EQ(screen.count(), 0);
}

// reportHotKeyGrab sets accessibility at once, without a refresh. A repeated true adds no signal,
// false goes back to notDetermined, and none of this activates a window.
TEST_F(PermissionsManagerTest, AccessibilityFollowsTheHotKeyGrabAtOnceWithoutBringingAppForward)
{
    // The application grabs the hot key after the manager's first refresh.
    PermissionsManager &m = create();
    QSignalSpy accessibility(&m, &PermissionsManager::accessibilityStatusChanged);
    m.reportHotKeyGrab(true);
    EXPECT_EQ(m.accessibilityStatus(), PermissionStatus::granted);
    EXPECT_EQ(accessibility.count(), 1);
    m.reportHotKeyGrab(true);
    EXPECT_EQ(accessibility.count(), 1) << "no news, no signal";
    m.reportHotKeyGrab(false);
    EXPECT_EQ(m.accessibilityStatus(), PermissionStatus::notDetermined) << "accessibility is never denied";
    m.reportHotKeyGrab(true);
    EXPECT_EQ(windows->activations, 0);
}

// A request asks the backend once and starts polling, but leaves the status and the marker alone
// until it is finalised. A second request while one is pending never reaches the backend. The next
// activation sets the marker, and with preflight still false the status reads denied.
TEST_F(PermissionsManagerTest, ScreenRequestFinalisedWhenAppBecomesActive)
{
    PermissionsManager &m = create();
    m.requestScreenRecording();
    EXPECT_EQ(backend->screenRequests, 1);
    EXPECT_EQ(m.screenRecordingStatus(), PermissionStatus::notDetermined);
    EXPECT_TRUE(m.isPolling());
    EXPECT_FALSE(marker(PermissionsManager::hasRequestedScreenRecordingKey));

    m.requestScreenRecording(); // ignored while one is pending
    EXPECT_EQ(backend->screenRequests, 1);

    windows->userActivatesApp();
    runTasks();
    EXPECT_TRUE(marker(PermissionsManager::hasRequestedScreenRecordingKey));
    EXPECT_EQ(m.screenRecordingStatus(), PermissionStatus::denied);

    // The watchdog finds nothing pending; later activations no longer finalise anything.
    timers.advance(2s);
    EXPECT_TRUE(logLines.isEmpty());
    windows->userActivatesApp();
    runTasks();
    EXPECT_EQ(m.screenRecordingStatus(), PermissionStatus::denied);
}

// Polling is stopped first so only the watchdog timer is left. At 1999 ms nothing has changed. One
// millisecond more finalises the request, sets the marker, logs one notice and frees the way for a
// new request.
TEST_F(PermissionsManagerTest, ScreenRequestFinalisedByWatchdogAfterTwoSeconds)
{
    PermissionsManager &m = create();
    m.stopPolling();
    m.requestScreenRecording();
    timers.advance(1999ms);
    EXPECT_EQ(m.screenRecordingStatus(), PermissionStatus::notDetermined);
    EXPECT_FALSE(marker(PermissionsManager::hasRequestedScreenRecordingKey));

    timers.advance(1ms);
    EXPECT_EQ(m.screenRecordingStatus(), PermissionStatus::denied);
    EXPECT_TRUE(marker(PermissionsManager::hasRequestedScreenRecordingKey));
    ASSERT_EQ(logLines.size(), 1);
    EXPECT_EQ(logLines[0].first, LogLevel::notice);
    EXPECT_EQ(logLines[0].second, watchdogLine);

    // The response observer is gone with the finalisation: a new request can be made.
    m.requestScreenRecording();
    EXPECT_EQ(backend->screenRequests, 2);
}

// When preflight already allows capture, the request reads granted and sets the marker straight
// away. The watchdog two seconds later changes nothing.
TEST_F(PermissionsManagerTest, ScreenRequestWithCaptureAlreadyAllowedReadsGranted)
{
    PermissionsManager &m = create();
    backend->preflight = true;
    m.requestScreenRecording();
    EXPECT_EQ(m.screenRecordingStatus(), PermissionStatus::granted);
    timers.advance(2s);
    EXPECT_EQ(m.screenRecordingStatus(), PermissionStatus::granted);
    EXPECT_TRUE(marker(PermissionsManager::hasRequestedScreenRecordingKey));
}

// The marker makes the first status denied, and updatePolling with denied starts the one-second
// poll. The second tick sees preflight true, so the app is activated and each window in list order
// gets a level event and is fronted.
TEST_F(PermissionsManagerTest, PollingPicksUpGrantAndBringsWindowsForward)
{
    QWidget a, b;
    a.setObjectName(QStringLiteral("a"));
    b.setObjectName(QStringLiteral("b"));
    windows->windows = {&a, &b};
    windows->levels.insert(&b, Level::floating); // b floats already and must keep floating

    defaults->setValue(PermissionsManager::hasRequestedScreenRecordingKey, true);
    PermissionsManager &m = create();
    ASSERT_EQ(m.screenRecordingStatus(), PermissionStatus::denied);
    m.updatePolling(PermissionStatus::denied);
    EXPECT_TRUE(m.isPolling());

    timers.advance(1s);
    EXPECT_EQ(windows->activations, 0) << "nothing changed yet";

    backend->preflight = true;
    timers.advance(1s);
    EXPECT_EQ(m.screenRecordingStatus(), PermissionStatus::granted);
    EXPECT_EQ(windows->events, (QStringList{"activate", "level a 3", "front a", "level b 3", "front b"}));
    EXPECT_EQ(windows->level(&a), Level::floating);

    windows->events.clear();
    // The fake makes windows key at once, so 50 ms later each one is made key. Each level then
    // goes back to what it was before, which keeps b floating, and the last key window is fronted
    // again.
    timers.advance(50ms);
    // Made key at once: the levels are put back straight away (b was floating before), and the key
    // window is raised once more.
    EXPECT_EQ(windows->events, (QStringList{"activate", "makeKey a", "makeKey b", "level a 0", "level b 3", "front b"}));
    EXPECT_EQ(windows->level(&a), Level::normal);
    EXPECT_EQ(windows->level(&b), Level::floating);

    // Granted leaves nothing to wait for, so polling stops.
    m.updatePolling(PermissionStatus::granted);
    EXPECT_FALSE(m.isPolling());
}

// A sound server that does not answer is something to wait for: polling runs, and the next tick
// after it answers reads granted.
TEST_F(PermissionsManagerTest, PollingWaitsForASoundServerThatDoesNotAnswer)
{
    backend->microphone = Mic::notAnswering;
    PermissionsManager &m = create();
    ASSERT_EQ(m.microphoneStatus(), PermissionStatus::notAnswering);
    m.updatePolling(m.microphoneStatus());
    ASSERT_TRUE(m.isPolling());
    backend->microphone = Mic::authorized; // it answers again
    timers.advance(1s);
    EXPECT_EQ(m.microphoneStatus(), PermissionStatus::granted);
}

// The timers' checks are polls, which never wait on a sound server known to be stuck, and a
// recording's monitor says so; a refresh someone asked for (the hot key, "Check again", the start
// of a recording) is a check on demand.
TEST_F(PermissionsManagerTest, TimersPollTheMicrophoneAndEverythingElseAsksOnDemand)
{
    using Check = PermissionBackend::MicrophoneCheck;
    backend->microphone = Mic::notAnswering;
    backend->preflight = true;
    PermissionsManager &m = create();
    // Creating the manager and this refresh each make one on-demand microphone check.
    m.refresh();
    EXPECT_EQ(backend->microphoneChecks, (QList<Check>{Check::onDemand, Check::onDemand})) << "the first refresh, then refresh()";

    backend->microphoneChecks.clear();
    // Three seconds of polling give three poll checks, one per tick.
    m.updatePolling(m.microphoneStatus());
    timers.advance(3s);
    EXPECT_EQ(backend->microphoneChecks, (QList<Check>{Check::poll, Check::poll, Check::poll}));
    m.stopPolling();

    backend->microphone = Mic::authorized;
    backend->microphoneChecks.clear();
    // Starting to monitor makes one on-demand check, then each one-second tick checks with the
    // during-recording kind.
    m.startMonitoring([](RevokedPermission) {});
    timers.advance(2s);
    EXPECT_EQ(backend->microphoneChecks, (QList<Check>{Check::onDemand, Check::duringRecording, Check::duringRecording}))
        << "a recording's start asks, its monitor checks during the recording";
    m.stopMonitoring();

    backend->microphoneChecks.clear();
    (void)m.microphoneAuthorization();
    EXPECT_EQ(backend->microphoneChecks, QList<Check>{Check::onDemand});
}

// With the microphone unavailable, polling keeps running and the status stays unavailable until
// the backend reports authorized. Then the app is activated as for a grant.
TEST_F(PermissionsManagerTest, PollingWaitsForAMissingMicrophoneToBePluggedIn)
{
    // The user waits in the setup window while the settings window is open too.
    QWidget settings, setup;
    settings.setObjectName(QStringLiteral("settings"));
    setup.setObjectName(QStringLiteral("setup"));
    windows->windows = {&setup, &settings};
    windows->keyWindow = &setup;
    backend->microphone = Mic::unavailable;
    PermissionsManager &m = create();
    ASSERT_EQ(m.microphoneStatus(), PermissionStatus::unavailable);
    m.updatePolling(m.microphoneStatus());
    ASSERT_TRUE(m.isPolling());
    timers.advance(2s);
    EXPECT_EQ(m.microphoneStatus(), PermissionStatus::unavailable);

    backend->microphone = Mic::authorized; // plugged in, or the sound server started
    timers.advance(1s);
    EXPECT_EQ(m.microphoneStatus(), PermissionStatus::granted);
    EXPECT_GE(windows->activations, 1) << "brought forward as for a permission just granted";
    // Every window comes forward, and the one the user was typing in keeps the keys: made key
    // last and raised once more when the levels are back, it is on top and the next Return goes
    // to it.
    timers.advance(50ms);
    EXPECT_EQ(windows->keyWindow, &setup);
    EXPECT_EQ(windows->events.filter(QStringLiteral("makeKey")), (QStringList{"makeKey settings", "makeKey setup"}));
    EXPECT_EQ(Listed::last(windows->events), QStringLiteral("front setup"));
}

// The fake does not make windows key on its own, so a raised window keeps floating. A key window
// the manager does not list leaves it floating. Making a listed window key restores its level.
TEST_F(PermissionsManagerTest, RaisedWindowsFloatUntilOneBecomesKeyOrThirtySeconds)
{
    QWidget a;
    a.setObjectName(QStringLiteral("a"));
    windows->windows = {&a};
    windows->becomesKeyAtOnce = false;
    PermissionsManager &m = create();

    m.bringAppToFront();
    timers.advance(50ms);
    EXPECT_EQ(windows->level(&a), Level::floating);
    QWidget other;
    windows->setKeyWindow(&other); // not one of ours
    EXPECT_EQ(windows->level(&a), Level::floating);
    windows->setKeyWindow(&a);
    EXPECT_EQ(windows->level(&a), Level::normal);

    windows->keyWindow = nullptr;
    m.bringAppToFront();
    timers.advance(50ms);
    // With no key window, the float lasts 30 s counted from the 50 ms step: 29999 ms later it
    // still floats, and 1 ms more restores it.
    timers.advance(29999ms);
    EXPECT_EQ(windows->level(&a), Level::floating);
    timers.advance(1ms);
    EXPECT_EQ(windows->level(&a), Level::normal);
}

// otherWindowsVisible lets the probe grant while preflight still says no, so the one-second poll
// tick alone stays denied. The first activation after polling starts is ignored. A second call to
// startPolling keeps that record, so the next activation schedules a re-check 300 ms later, which
// grants and activates the app once.
TEST_F(PermissionsManagerTest, ActivationWhilePollingRechecksFromTheSecondOnAfterAShortDelay)
{
    defaults->setValue(PermissionsManager::hasRequestedScreenRecordingKey, true);
    PermissionsManager &m = create();
    backend->otherWindowsVisible = true; // the preflight still says no
    m.startPolling();

    windows->userActivatesApp(); // the first one is ignored
    runTasks();
    timers.advance(1s);
    EXPECT_EQ(m.screenRecordingStatus(), PermissionStatus::denied);

    m.startPolling(); // already on: the first activation stays seen
    windows->userActivatesApp();
    runTasks();
    timers.advance(299ms);
    EXPECT_EQ(m.screenRecordingStatus(), PermissionStatus::denied);
    timers.advance(1ms);
    EXPECT_EQ(m.screenRecordingStatus(), PermissionStatus::granted);
    EXPECT_EQ(windows->activations, 1);

    // A new session ignores its first activation again.
    timers.advance(100ms); // let the raised windows settle
    // Stopping and starting polling resets the record, so this activation is treated as the first
    // again and schedules nothing.
    m.stopPolling();
    m.startPolling();
    backend->otherWindowsVisible = false;
    windows->userActivatesApp();
    runTasks();
    EXPECT_EQ(timers.pendingCount(), 1) << "only the poll timer, no re-check scheduled";
}

// The first activation is the ignored one. The second finalises the pending request and, seeing it
// pending, skips the re-check. So 300 ms later the status is still denied, even though the probe
// would grant.
TEST_F(PermissionsManagerTest, ActivationDuringPendingRequestDoesNotRecheck)
{
    PermissionsManager &m = create();
    m.startPolling();
    windows->userActivatesApp();
    runTasks();
    backend->otherWindowsVisible = true;
    m.requestScreenRecording();
    // This activation finalises the request; the polling handler sees it pending and stops.
    windows->userActivatesApp();
    runTasks();
    EXPECT_TRUE(marker(PermissionsManager::hasRequestedScreenRecordingKey));
    timers.advance(300ms);
    EXPECT_EQ(m.screenRecordingStatus(), PermissionStatus::denied);
}

// A re-check reads denied while the probe says no, then granted once it allows capture, with a
// single signal. A request made afterwards survives stopPolling: the activation still finalises
// it, so the next request reaches the backend again.
TEST_F(PermissionsManagerTest, RecheckGrantsThroughProbeAndStopsPollingLeavesRequestAlone)
{
    defaults->setValue(PermissionsManager::hasRequestedScreenRecordingKey, true);
    PermissionsManager &m = create();
    QSignalSpy screen(&m, &PermissionsManager::screenRecordingStatusChanged);
    m.recheckScreenRecording();
    EXPECT_EQ(m.screenRecordingStatus(), PermissionStatus::denied);
    backend->otherWindowsVisible = true;
    m.recheckScreenRecording();
    EXPECT_EQ(m.screenRecordingStatus(), PermissionStatus::granted);
    EXPECT_EQ(screen.count(), 1);

    // Stopping polling does not end a pending request.
    m.requestScreenRecording();
    m.stopPolling();
    windows->userActivatesApp();
    runTasks();
    EXPECT_EQ(backend->screenRequests, 1);
    m.requestScreenRecording();
    EXPECT_EQ(backend->screenRequests, 2) << "the first request was finalised by the activation";
}

TEST_F(PermissionsManagerTest, MicrophoneRequestMarksFirstThenRefreshesOnAnswer)
{
    struct Case
    {
        Mic answer;
        PermissionStatus status;
    };
    // The marker is set when the request goes out. An undetermined answer therefore reads granted,
    // as in the status table, while the other answers map straight across. The completion runs
    // exactly once per request.
    for (const Case c : {Case{Mic::notDetermined, PermissionStatus::granted}, Case{Mic::denied, PermissionStatus::denied},
                         Case{Mic::authorized, PermissionStatus::granted}, Case{Mic::unavailable, PermissionStatus::unavailable},
                         Case{Mic::notAnswering, PermissionStatus::notAnswering}}) {
        SCOPED_TRACE(int(c.answer));
        // create() consumes the fakes, so each case makes new ones and clears the marker to start
        // unasked.
        resetFakes();
        defaults->remove(PermissionsManager::hasRequestedMicrophoneKey);
        backend->microphone = Mic::notDetermined;
        create();
        int done = 0;
        manager->requestMicrophone([&] { ++done; });
        EXPECT_TRUE(marker(PermissionsManager::hasRequestedMicrophoneKey)) << "set before the answer";
        EXPECT_EQ(manager->microphoneStatus(), PermissionStatus::notDetermined);
        backend->answerMicrophoneRequest(c.answer);
        EXPECT_EQ(manager->microphoneStatus(), c.status);
        EXPECT_EQ(done, 1);
    }
}

TEST_F(PermissionsManagerTest, MicrophoneAnswerAfterManagerIsGoneIsDropped)
{
    create();
    int done = 0;
    manager->requestMicrophone([&] { ++done; });
    // The pending answer is taken out of the fake and run after the manager is destroyed. The
    // completion callback is not called.
    std::function<void()> answer = backend->takePendingMicrophoneAnswer();
    manager.reset();
    answer();
    EXPECT_EQ(done, 0);
}

// Both permissions are allowed at the start, and three quiet seconds report nothing. When both are
// withdrawn in the same tick, only screen recording is reported. Monitoring then stops, so five
// more seconds add nothing.
TEST_F(PermissionsManagerTest, MonitoringReportsScreenFirstOnceAndStops)
{
    backend->preflight = true;
    backend->microphone = Mic::authorized;
    PermissionsManager &m = create();
    QList<RevokedPermission> reports;
    m.startMonitoring([&](RevokedPermission p) { reports.append(p); });
    EXPECT_TRUE(m.isMonitoring());
    timers.advance(3s);
    EXPECT_TRUE(reports.isEmpty());

    backend->preflight = false;
    backend->microphone = Mic::denied;
    timers.advance(1s);
    EXPECT_EQ(reports, QList<RevokedPermission>{RevokedPermission::screenRecording});
    EXPECT_FALSE(m.isMonitoring());
    timers.advance(5s);
    EXPECT_EQ(reports.size(), 1);
}

// A second startMonitoring while monitoring runs keeps the first callback. Only the first receives
// the microphone report.
TEST_F(PermissionsManagerTest, MonitoringReportsMicrophoneAndKeepsTheFirstCallback)
{
    backend->otherWindowsVisible = true; // the probe alone allows capture
    backend->microphone = Mic::authorized;
    PermissionsManager &m = create();
    QList<RevokedPermission> first, second;
    m.startMonitoring([&](RevokedPermission p) { first.append(p); });
    m.startMonitoring([&](RevokedPermission p) { second.append(p); });
    backend->microphone = Mic::denied;
    timers.advance(1s);
    EXPECT_EQ(first, QList<RevokedPermission>{RevokedPermission::microphone});
    EXPECT_TRUE(second.isEmpty());
}

// notAnswering and unavailable are not reported as revocations, and monitoring goes on through
// both. A refresh still reads unavailable, and only a later denied answer produces the microphone
// report.
TEST_F(PermissionsManagerTest, AMicrophoneThatIsGoneIsNoRevokedPermission)
{
    backend->preflight = true;
    backend->microphone = Mic::authorized;
    PermissionsManager &m = create();
    QList<RevokedPermission> reports;
    m.startMonitoring([&](RevokedPermission p) { reports.append(p); });
    // Unplugged, or the sound server stopped or stuck: the capture's own failure says so, not the monitor.
    backend->microphone = Mic::notAnswering;
    timers.advance(2s);
    backend->microphone = Mic::unavailable;
    timers.advance(3s);
    EXPECT_TRUE(reports.isEmpty());
    EXPECT_TRUE(m.isMonitoring());
    // The setup still can't go on without a microphone, and says why.
    m.refresh();
    EXPECT_EQ(m.microphoneStatus(), PermissionStatus::unavailable);

    backend->microphone = Mic::denied; // now the server turns Lumko away
    timers.advance(1s);
    EXPECT_EQ(reports, QList<RevokedPermission>{RevokedPermission::microphone});
}

// Neither permission is allowed when monitoring starts, so neither is watched and nothing is
// reported. Stopping twice is harmless, and no timer is left pending.
TEST_F(PermissionsManagerTest, MonitoringIgnoresPermissionsNotAllowedAtStartAndStops)
{
    backend->microphone = Mic::denied; // neither allowed at the start
    PermissionsManager &m = create();
    QList<RevokedPermission> reports;
    m.startMonitoring([&](RevokedPermission p) { reports.append(p); });
    timers.advance(3s);
    EXPECT_TRUE(reports.isEmpty());

    m.stopMonitoring();
    m.stopMonitoring(); // nothing running: nothing happens
    EXPECT_FALSE(m.isMonitoring());
    EXPECT_EQ(timers.pendingCount(), 0);
}

// Polling, the request watchdog and the monitor are all running when the manager is destroyed.
// Afterwards no timer remains for advance() to fire.
TEST_F(PermissionsManagerTest, TimersDieWithTheManager)
{
    create();
    manager->startPolling();
    manager->requestScreenRecording();
    manager->startMonitoring([](RevokedPermission) {});
    manager.reset();
    timers.advance(5s); // nothing may fire into the destroyed manager
    EXPECT_EQ(timers.pendingCount(), 0);
}
