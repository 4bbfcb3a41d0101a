#include "app/LumkoApp.h"

#include "app/AppState.h"
#include "app/AppStateLinks.h"
#include "app/DiagnosticReport.h"
#include "app/LaunchAtLoginController.h"
#include "app/PermissionsManager.h"
#include "app/OnboardingOpening.h"
#include "app/PreferencesStore.h"
#include "app/RecentPromptStore.h"
#include "app/UpdaterViewModel.h"
#include "common/Log.h"
#include "common/UserDefaults.h"
#include "onboarding/OnboardingState.h"
#include "pipeline/OpenAIClient.h"
#include "platform/linux/PulseMicrophoneService.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "settings/HotkeyDisplay.h"
#include "settings/SettingsView.h"
#include "status/MenuBarExtra.h"
#include "status/PillWindowController.h"
#include "status/RecordingFocusWindowController.h"
#include "status/UpdateCheckDialog.h"

#include "BuildInfo.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

namespace {
// Set by every build of the application, read when launching finishes.
bool presentOnboardingAtLaunch = false;

} // namespace

LumkoApp::LumkoApp(Services services, QObject *parent)
    : QObject(parent), m_defaults(services.defaults ? *services.defaults : UserDefaults::standard()),
      m_loginItems(services.loginItems ? std::move(services.loginItems) : std::make_unique<XdgAutostartLoginItem>()),
      m_validateKey(std::move(services.validateKey)),
      m_microphones(services.microphones ? std::move(services.microphones) : std::make_shared<PulseMicrophoneService>()),
      m_keychain(std::move(services.keychain))
{
    if (!m_validateKey) {
        m_validateKey = [](QString key) -> QCoro::Task<KeyValidationResult> {
            const OpenAIClient client({}); // the key to check is passed in; no stored key is read
            co_return co_await client.validateKey(std::move(key));
        };
    }
    // The order is fixed: later objects use earlier ones.
    m_appState = std::make_unique<AppState>(std::move(services.makeSession), std::move(services.run));
    m_preferences = std::make_unique<PreferencesStore>(m_defaults);
    m_permissions = services.makePermissions ? services.makePermissions(m_defaults)
                                             : std::make_unique<PermissionsManager>(m_defaults);
    m_onboarding = std::make_unique<OnboardingState>(m_defaults);
    m_recentPrompts = std::make_unique<RecentPromptStore>(services.recentPromptsFile);
    // The flag starts from the system's record of the login item.
    m_launchAtLogin = std::make_unique<LaunchAtLoginController>(*m_loginItems);
    m_pillController = std::make_unique<PillWindowController>(*m_appState);

    AppStateLinks::linkPermissions(*m_appState, m_permissions.get());
    AppStateLinks::linkHistory(*m_appState, m_recentPrompts.get());

    m_recordingFocusController = std::make_unique<RecordingFocusWindowController>(*m_appState);
    m_recordingFocusController->startObservingAppState();

    presentOnboardingAtLaunch = !m_onboarding->hasCompletedOnboarding();

    m_globalShortcuts = std::make_unique<GlobalShortcuts>(
        m_defaults, services.makeGlobalShortcut ? std::move(services.makeGlobalShortcut) : &GlobalShortcut::createSystem,
        m_permissions.get());
    LaunchTasks tasks = services.launchTasks ? *services.launchTasks : LaunchTasks::application();
    tasks.registerHotKey = [this, given = std::move(tasks.registerHotKey)] {
        if (given)
            given();
        registerRecordingHotKey();
    };
    LaunchTasks::runOncePerProcess(tasks);

    if (services.showTrayIcon) {
        MenuBarPanelView::Actions actions{[this] { openSettings(); }, [] { QCoreApplication::quit(); }};
        m_menuBarExtra = std::make_unique<MenuBarExtra>(*m_appState, *m_recentPrompts, updater(), std::move(actions));
        connect(m_globalShortcuts.get(), &GlobalShortcuts::shortcutChanged, this, &LumkoApp::showRecordingHotKeyHint);
        showRecordingHotKeyHint();
    }
}

LumkoApp::~LumkoApp()
{
    // The windows go before the model they show.
    delete m_settingsWindow.data();
    m_menuBarExtra.reset();
    m_globalShortcuts.reset();
    m_recordingFocusController.reset();
    m_pillController.reset();
}

bool LumkoApp::shouldPresentOnboardingAtLaunch()
{
    return presentOnboardingAtLaunch;
}

void LumkoApp::applicationDidFinishLaunching()
{
    if (presentOnboardingAtLaunch)
        openOnboarding();
}

UpdaterViewModel &LumkoApp::updater()
{
    if (!m_updater) {
        m_updater = std::make_unique<UpdaterViewModel>();
        connect(m_updater.get(), &UpdaterViewModel::checkFinished, this, [](const UpdateCheckResult &result) {
            UpdateCheckDialog::show(result, QString::fromLatin1(BuildInfo::shortVersion));
        });
    }
    return *m_updater;
}

void LumkoApp::openSettings()
{
    if (!m_settingsWindow) {
        SettingsServices services;
        services.preferences = m_preferences.get();
        services.permissions = m_permissions.get();
        services.onboarding = m_onboarding.get();
        services.recentPrompts = m_recentPrompts.get();
        services.launchAtLogin = m_launchAtLogin.get();
        services.updater = &updater();
        services.microphones = m_microphones.get();
        services.validateKey = m_validateKey;
        services.keychain = m_keychain;
        services.openOnboarding = [this] { openOnboarding(); };
        services.hotKeyText = [this] { return DiagnosticReport::hotKeyText(*m_globalShortcuts); };
        services.makeHotkeyControl = [this](QWidget *parent) -> QWidget * {
            return new HotkeyDisplay(*m_globalShortcuts, ShortcutName::toggleRecording(), parent);
        };
        auto *window = new SettingsView(std::move(services));
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(QStringLiteral("Lumko Settings"));
        window->setObjectName(QStringLiteral("settings"));
        // 720 high, or what the screen offers when that is less.
        const QScreen *screen = QGuiApplication::primaryScreen();
        const int available = screen ? screen->availableGeometry().height() : 720;
        window->resize(SettingsView::kWidth, std::max(SettingsView::kMinimumHeight, std::min(720, available)));
        m_settingsWindow = window;
        Log::ui().info("settings window opened");
    }
    m_settingsWindow->show();
    m_settingsWindow->raise();
    m_settingsWindow->activateWindow();
}

void LumkoApp::openOnboarding()
{
    OnboardingOpening::openOnboarding();
}

void LumkoApp::registerRecordingHotKey()
{
    // Held weakly: the registration outlives nothing it does not own.
    m_globalShortcuts->onKeyDown(ShortcutName::toggleRecording(), [app = QPointer<LumkoApp>(this)] {
        if (app)
            app->handleRecordingHotKey();
    });
}

void LumkoApp::handleRecordingHotKey()
{
    Log::hotkey().notice("fired — the area selector is not part of this build yet");
}

void LumkoApp::showRecordingHotKeyHint()
{
    if (m_menuBarExtra)
        m_menuBarExtra->panel()->setRecordingHotKeyHint(m_globalShortcuts->displayText(ShortcutName::toggleRecording()));
}
