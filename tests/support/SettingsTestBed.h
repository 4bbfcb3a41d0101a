/*
 * Builds the settings window's real models over fakes and temporary files, and hands them to the
 * view as a SettingsServices bundle. Members are built in declaration order, and later ones use
 * earlier ones: defaults, timers and permissionBackend come before permissions, permissions before
 * shortcuts, loginItems before launchAtLogin, and network before updater. The service callbacks
 * read and record into the bed's fields, so a test sets the answers first and checks the records
 * afterwards. The bed must outlive any view built from it.
 */
#pragma once

#include "app/CrashReporting.h"
#include "app/DiagnosticReport.h"
#include "app/GlobalShortcuts.h"
#include "app/LaunchAtLoginController.h"
#include "app/OnboardingState.h"
#include "app/PermissionsManager.h"
#include "app/PreferencesStore.h"
#include "app/RecentPromptStore.h"
#include "app/UpdaterViewModel.h"
#include "common/UserDefaults.h"
#include "settings/SettingsServices.h"
#include "settings/SettingsView.h"
#include "status/DarkAppearance.h"
#include "support/EventLoop.h"
#include "support/FakeAppWindows.h"
#include "support/FakeCapturePlatform.h"
#include "support/FakeGlobalShortcut.h"
#include "support/FakeLoginItemService.h"
#include "support/FakePermissionBackend.h"
#include "support/FakeSecretStore.h"
#include "support/ManualTimerSource.h"
#include "widgets/HotkeyDisplay.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// Every model the settings window works on, over fakes: user defaults and history in a temporary
// folder, an in-memory keyring, fake microphones, login items and permissions, manual timers.
// The key check answers `keyVerdict` at once unless the test gives its own. Confirmations answer
// `confirmAnswer` and are recorded; opened addresses, copied texts and setup openings too. The
// application's dark look is applied, as the program does at start-up.
struct SettingsTestBed
{
    QTemporaryDir dir;
    // The path lies inside dir, which is declared first so it exists by now.
    std::unique_ptr<UserDefaults> defaults = std::make_unique<UserDefaults>(dir.filePath(QStringLiteral("settings.json")));
    ManualTimerSource timers;
    // A non-owning pointer into the backend that PermissionsManager owns. It must be declared
    // before permissions, or its nullptr initializer would run after makePermissions and wipe the
    // pointer.
    FakePermissionBackend *permissionBackend = nullptr;
    std::unique_ptr<PreferencesStore> preferences = std::make_unique<PreferencesStore>(*defaults);
    // Runs during member initialisation, using defaults, timers and permissionBackend, all already
    // built.
    std::unique_ptr<PermissionsManager> permissions = makePermissions();
    std::unique_ptr<OnboardingState> onboarding = std::make_unique<OnboardingState>(*defaults);
    std::unique_ptr<RecentPromptStore> recentPrompts =
        std::make_unique<RecentPromptStore>(dir.filePath(QStringLiteral("Lumko/recent_prompts.json")));
    FakeLoginItemService loginItems;
    std::unique_ptr<LaunchAtLoginController> launchAtLogin = std::make_unique<LaunchAtLoginController>(loginItems);
    QNetworkAccessManager network;
    // An empty feed URL and version 0.1.0.
    std::unique_ptr<UpdaterViewModel> updater = std::make_unique<UpdaterViewModel>(QUrl(), QStringLiteral("0.1.0"), &network);
    FakeMicrophoneService microphones;
    // Every shortcut registration gets a fresh FakeGlobalShortcut.
    GlobalShortcuts shortcuts{*defaults, [] { return std::make_unique<FakeGlobalShortcut>(); }, permissions.get()};
    FakeSecretStore secrets;
    // Read at each key check, so changing it mid-test affects the next check.
    KeyValidationResult keyVerdict = KeyValidationResult::valid;
    bool confirmAnswer = false;
    // Copied into the services when services() runs, so set it before opening a view.
    bool sendsCrashReports = true; // a build that names a crash-report endpoint
    QList<ConfirmationRequest> confirmations;
    QList<QUrl> openedUrls;
    QStringList copiedTexts;
    int onboardingOpenings = 0;
    int keyChecks = 0;

    SettingsTestBed()
    {
        DarkAppearance::apply();
        // CrashReporting reads preferences from this bed's defaults. The destructor clears that
        // before the members, and defaults with them, are destroyed.
        CrashReporting::setUserDefaultsForTesting(defaults.get());
    }
    ~SettingsTestBed() { CrashReporting::setUserDefaultsForTesting(nullptr); }

    std::unique_ptr<PermissionsManager> makePermissions()
    {
        auto backend = std::make_unique<FakePermissionBackend>();
        // Microphone access starts authorized and preflight passes.
        backend->microphone = PermissionBackend::MicrophoneAuthorization::authorized;
        backend->preflight = true;
        permissionBackend = backend.get();
        return std::make_unique<PermissionsManager>(*defaults, std::move(backend), std::make_unique<FakeAppWindows>(), timers);
    }

    // Each call builds a fresh bundle. The lambdas capture this, so they point back into the bed.
    SettingsServices services()
    {
        SettingsServices s;
        s.preferences = preferences.get();
        s.permissions = permissions.get();
        s.onboarding = onboarding.get();
        s.recentPrompts = recentPrompts.get();
        s.defaults = defaults.get();
        s.launchAtLogin = launchAtLogin.get();
        s.updater = updater.get();
        s.microphones = &microphones;
        s.sendsCrashReports = sendsCrashReports;
        // Uses the same service and account pair that storeKey writes, so a stored key is what the
        // view reads.
        s.keychain = KeychainStore(secrets, QStringLiteral("com.quistavel.Lumko"), QStringLiteral("openai_api_key"));
        s.validateKey = [this](QString) -> QCoro::Task<KeyValidationResult> {
            // Counts each check and answers whatever keyVerdict holds at that moment.
            ++keyChecks;
            co_return keyVerdict;
        };
        s.hotKeyText = [this] { return DiagnosticReport::hotKeyText(shortcuts); };
        s.hotKeyState = [this] { return DiagnosticReport::hotKeyState(shortcuts); };
        s.makeHotkeyControl = [this](QWidget *parent) -> QWidget * {
            // The parent widget owns the new control.
            return new HotkeyDisplay(shortcuts, ShortcutName::toggleRecording(), parent);
        };
        // The request is recorded and confirmAnswer is returned; the parent widget is ignored.
        s.confirm = [this](const ConfirmationRequest &request, QWidget *) {
            confirmations << request;
            return confirmAnswer;
        };
        s.openUrl = [this](const QUrl &url) { openedUrls << url; };
        s.copyText = [this](const QString &text) { copiedTexts << text; };
        s.openOnboarding = [this] { ++onboardingOpenings; };
        s.timers = &timers;
        return s;
    }

    // The settings window over these services, shown at its width and given the keyboard.
    std::unique_ptr<SettingsView> openActiveView()
    {
        auto view = std::make_unique<SettingsView>(services());
        view->resize(SettingsView::kWidth, 720);
        view->show();
        view->activateWindow();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void.
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
        // Lets pending events run before the test touches the view.
        EventLoop::settle();
        return view;
    }

    void storeKey(const QString &key) { secrets.items.insert({QStringLiteral("com.quistavel.Lumko"), QStringLiteral("openai_api_key")}, key.toUtf8()); }
};

// The settings window at its size, shown and given the keyboard.
inline void showActive(SettingsView &view)
{
    view.resize(SettingsView::kWidth, 720);
    view.show();
    view.activateWindow();
    // ASSERT is usable here because the function returns void, and it waits up to 10 s.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view, 10000));
}
