/*
 * Checks the adapter that RecordingPermissions::from builds over a PermissionsManager. Its queries
 * read the fake backend at the moment they are called. Its monitoring turns a revoked permission
 * into a RecordingFailureReason through the manager's timer checks. Without a manager it reports
 * nothing and treats everything as allowed. Each test starts from a backend that grants both
 * screen capture and microphone, and time moves only when a test calls advance on
 * ManualTimerSource.
 */
#include "app/PermissionsManager.h"
#include "app/RecordingPermissions.h"
#include "common/UserDefaults.h"
#include "support/FakeAppWindows.h"
#include "support/FakePermissionBackend.h"
#include "support/ManualTimerSource.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace std::chrono_literals;
using Mic = PermissionBackend::MicrophoneAuthorization;

namespace {
class RecordingPermissionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("settings.json")));
        auto ownedBackend = std::make_unique<FakePermissionBackend>();
        // Kept as a raw pointer because ownership moves into the manager; it is usable only while
        // manager lives, so a test that resets the manager must set backend fields first.
        backend = ownedBackend.get();
        backend->preflight = true;
        backend->microphone = Mic::authorized;
        manager = std::make_unique<PermissionsManager>(*defaults, std::move(ownedBackend),
                                                       std::make_unique<FakeAppWindows>(), timers);
        permissions = RecordingPermissions::from(manager.get());
    }

    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    // Declared before manager: members are destroyed in reverse order, so the manager built from
    // defaults and timers goes first.
    ManualTimerSource timers;
    FakePermissionBackend *backend = nullptr;
    std::unique_ptr<PermissionsManager> manager;
    RecordingPermissions permissions;
};
} // namespace

// The classification asks at the moment it classifies, so the answers are the system's live ones,
// not the statuses of the last refresh.
TEST_F(RecordingPermissionsTest, QueriesAskTheSystemNow)
{
    struct Case
    {
        bool preflight;
        bool otherWindowsVisible;
        Mic microphone;
        bool screenAllowed;
        bool microphoneDenied;
    };
    // Screen capture counts as allowed when either the preflight answer or the visible-windows
    // probe is true; of the microphone answers listed, only denied counts as refused.
    const Case cases[] = {
        {true, false, Mic::authorized, true, false},
        {false, true, Mic::authorized, true, false}, // the window probe is enough
        {false, false, Mic::authorized, false, false},
        {true, true, Mic::denied, true, true},
        {true, true, Mic::notDetermined, true, false},
        {true, true, Mic::unavailable, true, false}, // nothing refused: the microphone is gone
        {true, true, Mic::notAnswering, true, false}, // nothing refused: the sound server is stuck
    };
    for (const Case &c : cases) {
        backend->preflight = c.preflight;
        backend->otherWindowsVisible = c.otherWindowsVisible;
        backend->microphone = c.microphone;
        EXPECT_EQ(permissions.queries.isScreenCaptureAllowed(), c.screenAllowed);
        EXPECT_EQ(permissions.queries.isMicrophoneDeniedOrRestricted(), c.microphoneDenied);
    }
}

TEST_F(RecordingPermissionsTest, RevokedPermissionBecomesItsFailureReason)
{
    struct Case
    {
        const char *what;
        void (*revoke)(FakePermissionBackend &);
        RecordingFailureReason reason;
    };
    const Case cases[] = {
        {"screen", [](FakePermissionBackend &b) { b.preflight = false; }, RecordingFailureReason::screenRecordingRevoked},
        {"microphone", [](FakePermissionBackend &b) { b.microphone = Mic::denied; },
         RecordingFailureReason::microphoneRevoked},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        backend->preflight = true;
        backend->microphone = Mic::authorized;
        std::optional<RecordingFailureReason> reported;
        // Monitoring can start again on each pass because the previous pass ended with the manager
        // having stopped itself after its report.
        permissions.startMonitoring([&](RecordingFailureReason reason) { reported = reason; });
        EXPECT_TRUE(manager->isMonitoring());
        // A tick with everything granted must report nothing, so the report after the revoke is
        // caused by that change.
        timers.advance(1s);
        EXPECT_FALSE(reported);
        c.revoke(*backend);
        timers.advance(1s);
        EXPECT_EQ(reported, c.reason);
        EXPECT_FALSE(manager->isMonitoring());
    }

    permissions.startMonitoring([](RecordingFailureReason) {});
    permissions.stopMonitoring();
    EXPECT_FALSE(manager->isMonitoring());
}

TEST_F(RecordingPermissionsTest, WithoutTheManagerNothingIsMonitoredAndEverythingCountsAsAllowed)
{
    // Both are refused before the reset, so the allowed answers below come from the missing
    // manager and not from the backend.
    backend->preflight = false;
    backend->microphone = Mic::denied;
    manager.reset();

    permissions.startMonitoring([](RecordingFailureReason) { ADD_FAILURE() << "no manager to report"; });
    permissions.stopMonitoring();
    timers.advance(2s);
    EXPECT_TRUE(permissions.queries.isScreenCaptureAllowed());
    EXPECT_FALSE(permissions.queries.isMicrophoneDeniedOrRestricted());
}
