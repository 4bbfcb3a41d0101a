#include "program/LumkoApp.h"

#include "app/AppState.h"
#include "app/AppStateLinks.h"
#include "app/CrashReporting.h"
#include "app/DiagnosticReport.h"
#include "app/LaunchAtLoginController.h"
#include "app/LiveRunServices.h"
#include "app/OnboardingOpening.h"
#include "app/OnboardingState.h"
#include "app/PermissionsManager.h"
#include "app/PreferencesStore.h"
#include "app/RecentPromptStore.h"
#include "app/UpdaterViewModel.h"
#include "common/Log.h"
#include "common/TimerSource.h"
#include "common/UserDefaults.h"
#include "onboarding/OnboardingWindow.h"
#include "pipeline/MicrophoneChoice.h"
#include "pipeline/RecordingSessionAdapter.h"
#include "platform/input/UnavailableGlobalShortcut.h"
#include "program/HotKeyGate.h"
#include "selector/ActionBarGeometry.h"
#include "selector/AreaSelectorWindowController.h"
#include "settings/SettingsLinks.h"
#include "settings/SettingsView.h"
#include "status/MenuBarExtra.h"
#include "status/PillWindowController.h"
#include "status/RecordingFocusWindowController.h"
#include "status/UpdateCheckDialog.h"
#include "widgets/HotkeyDisplay.h"
#include "widgets/WindowPlacement.h"

#include "BuildInfo.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPointer>

namespace {
// Set by every build of the application, read when launching finishes.
bool presentOnboardingAtLaunch = false;

// Holds the keyring for as long as a read is under way.
QCoro::Task<Result<std::optional<QString>, Error>> readApiKey(std::shared_ptr<SecretStore> secrets)
{
    const ApiKeySource source = keychainApiKeySource(KeychainStore::forApiKey(*secrets));
    auto key = co_await source();
    co_return key;
}

} // namespace

LumkoApp::Services LumkoApp::servicesOver(PlatformServices platform, OpenAIClient::Settings settings)
{
    Services services;
    services.makeSession = RecordingSessionAdapter::factory([capture = platform.capture] { return capture; });
    // The key source keeps the keyring alive: a read may still be under way when the application goes.
    ApiKeySource keys = [secrets = platform.secrets] { return readApiKey(secrets); };
    services.checkKey = serviceKeyCheck(settings);
    services.run = makeLiveRunServices(std::move(settings), std::move(keys), platform.media);
    services.platform = std::move(platform);
    return services;
}

LumkoApp::LumkoApp(Services services, QObject *parent)
    : QObject(parent), m_defaults(services.defaults ? *services.defaults : UserDefaults::standard()),
      m_secrets(std::move(services.platform.secrets)), m_loginItems(std::move(services.platform.loginItems)),
      m_compositing(std::move(services.platform.compositing)),
      m_activeWindow(std::move(services.platform.activeWindow)),
      m_trayForeground(std::move(services.platform.trayForeground)),
      m_checkKey(services.checkKey),
      m_openUrl(services.openUrl ? std::move(services.openUrl) : [](const QUrl &url) { QDesktopServices::openUrl(url); }),
      m_microphones(services.platform.capture.microphones)
{
    // The order is fixed: later objects use earlier ones.
    m_appState = std::make_unique<AppState>(std::move(services.makeSession), std::move(services.run));
    m_preferences = std::make_unique<PreferencesStore>(m_defaults);
    TimerSource &timers = services.timers ? *services.timers : TimerSource::system();
    m_permissions = std::make_unique<PermissionsManager>(m_defaults, std::move(services.platform.permissions),
                                                         std::move(services.platform.windows), timers);
    m_onboarding = std::make_unique<OnboardingState>(m_defaults);
    // A clear the history file could not take yet is kept beside the settings across a quit.
    m_recentPrompts = std::make_unique<RecentPromptStore>(services.recentPromptsFile, m_defaults);
    // The flag starts from the system's record of the login item.
    m_launchAtLogin = std::make_unique<LaunchAtLoginController>(*m_loginItems);
    m_areaSelectorController = std::make_unique<AreaSelectorWindowController>(
        std::move(services.platform.windowList), services.platform.capture.microphones, m_compositing.get());
    m_pillController = std::make_unique<PillWindowController>(*m_appState, m_compositing.get(), m_activeWindow.get());

    AppStateLinks::linkPermissions(*m_appState, m_permissions.get());
    AppStateLinks::linkHistory(*m_appState, m_recentPrompts.get());

    m_recordingFocusController = std::make_unique<RecordingFocusWindowController>(*m_appState, m_compositing.get());
    m_recordingFocusController->startObservingAppState();

    presentOnboardingAtLaunch = !m_onboarding->hasCompletedOnboarding();

    GlobalShortcuts::ShortcutFactory makeShortcut = std::move(services.platform.makeGlobalShortcut);
    if (!makeShortcut)
        makeShortcut = [] { return std::unique_ptr<GlobalShortcut>(std::make_unique<UnavailableGlobalShortcut>()); };
    m_globalShortcuts = std::make_unique<GlobalShortcuts>(m_defaults, std::move(makeShortcut), m_permissions.get());

    // The setup window: made now so that its opener is registered before anything asks for it.
    OnboardingServices onboardingServices{
        m_onboarding.get(),
        m_permissions.get(),
        &timers,
        KeychainStore::forApiKey(*m_secrets),
        std::move(services.checkKey),
        QUrl(QString::fromUtf8(BuildInfo::apiKeyPageUrl)),
        m_globalShortcuts.get(),
        [] { QCoreApplication::quit(); },
        {},
        &m_defaults,
    };
    m_onboardingWindow = std::make_unique<OnboardingWindow>(std::move(onboardingServices));

    LaunchTasks launchTasks = services.launchTasks ? *services.launchTasks : LaunchTasks::application();
    m_sweepTemporaryFiles = launchTasks.sweepTemporaryFiles;
    launchTasks.registerHotKey = [this, given = std::move(launchTasks.registerHotKey)] {
        if (given)
            given();
        registerRecordingHotKey();
    };
    LaunchTasks::runOncePerProcess(launchTasks);

    if (services.showTrayIcon) {
        m_menuBarExtra = std::make_unique<MenuBarExtra>(*m_appState, *m_recentPrompts, updater(), trayPanelActions(),
                                                        m_compositing.get(), m_trayForeground);
        connect(m_globalShortcuts.get(), &GlobalShortcuts::shortcutChanged, this, &LumkoApp::showRecordingHotKeyHint);
        connect(m_globalShortcuts.get(), &GlobalShortcuts::grabOutcomeChanged, this, &LumkoApp::showRecordingHotKeyHint);
        showRecordingHotKeyHint();
    }
}

LumkoApp::~LumkoApp()
{
    // The windows go before the model they show.
    delete m_settingsWindow.data();
    m_onboardingWindow.reset();
    m_menuBarExtra.reset();
    m_globalShortcuts.reset();
    m_areaSelectorController.reset();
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

void LumkoApp::applicationWillTerminate()
{
    m_appState->dismiss();
    if (m_sweepTemporaryFiles)
        m_sweepTemporaryFiles();
    // Changes a failed save kept in memory get one more try: the folder may be writable by now.
    m_defaults.sync();
    if (const auto &error = m_defaults.saveError())
        Log::defaults().error("settings changes lost at quit: %1", Log::priv(*error));
    m_recentPrompts->sync();
    if (const auto &error = m_recentPrompts->saveError())
        Log::history().error("history changes lost at quit: %1", Log::priv(*error));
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

std::optional<KeychainStore> LumkoApp::apiKeyStore() const
{
    if (!m_secrets)
        return std::nullopt;
    return KeychainStore::forApiKey(*m_secrets);
}

void LumkoApp::openSettings()
{
    // The settings show the shortcut's state: a chord another program held may be free by now.
    m_globalShortcuts->retryRefusedGrabs();
    if (!m_settingsWindow) {
        SettingsServices services;
        services.preferences = m_preferences.get();
        services.permissions = m_permissions.get();
        services.onboarding = m_onboarding.get();
        services.recentPrompts = m_recentPrompts.get();
        services.defaults = &m_defaults;
        services.launchAtLogin = m_launchAtLogin.get();
        services.updater = &updater();
        services.microphones = m_microphones.get();
        services.sendsCrashReports = CrashReporting::isActive();
        services.openUrl = m_openUrl;
        services.validateKey = [check = m_checkKey](QString key) { return check(std::move(key), CancellationToken()); };
        services.keychain = apiKeyStore();
        services.openOnboarding = [this] { openOnboarding(); };
        services.hotKeyText = [this] { return DiagnosticReport::hotKeyText(*m_globalShortcuts); };
        services.hotKeyState = [this] { return DiagnosticReport::hotKeyState(*m_globalShortcuts); };
        services.makeHotkeyControl = [this](QWidget *parent) -> QWidget * {
            return new HotkeyDisplay(*m_globalShortcuts, ShortcutName::toggleRecording(), parent);
        };
        auto *window = new SettingsView(std::move(services));
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setWindowTitle(QStringLiteral("Lumko Settings"));
        window->setObjectName(QStringLiteral("settings"));
        // 720 high, or what the screen offers (with the title bar) when that is less, even below
        // the window's own minimum: its page scrolls. Centred on the screen in use.
        WindowPlacement::fitToScreen(*window, QSize(SettingsView::kWidth, 720), false);
        // Narrower than its own width only where the screen is.
        window->setFixedWidth(window->width());
        WindowPlacement::centreOnMainScreen(*window);
        m_settingsWindow = window;
        Log::ui().info("settings window opened");
    }
    m_settingsWindow->show();
    m_settingsWindow->raise();
    m_settingsWindow->activateWindow();
}

void LumkoApp::openRecentPrompts()
{
    openSettings();
    m_settingsWindow->setRoute(SettingsView::Route::recentPrompts);
}

void LumkoApp::openHotkeySetting()
{
    openSettings();
    m_settingsWindow->showHotkeyRow();
}

MenuBarPanelView::Actions LumkoApp::trayPanelActions()
{
    MenuBarPanelView::Actions actions;
    actions.openSettings = [this] { openSettings(); };
    actions.quit = [] { QCoreApplication::quit(); };
    actions.openRecentPrompts = [this] { openRecentPrompts(); };
    actions.openHotkeySetting = [this] { openHotkeySetting(); };
    // The settings window's own links.
    actions.openHelpCenter = [this] { m_openUrl(SettingsLinks::productWebsiteURL()); };
    actions.sendFeedback = [this] { m_openUrl(SettingsLinks::feedbackMailURL()); };
    // The microphones as the area selector offers them; a pick is stored as the settings store it.
    // While the sound server does not answer, the stored microphone stays listed, as it stays chosen.
    actions.microphones = [this] {
        QList<MicrophoneMenu::Entry> entries;
        for (const auto &device : ActionBarGeometry::micMenuItems(m_areaSelectorController->availableMicrophones()))
            entries.append({device.id, device.name});
        if (m_microphones) {
            const MicrophoneChoice choice = MicrophoneChoice::resolve(*m_microphones, m_preferences->microphoneDeviceID());
            if (const std::optional<AudioDevice> &unconfirmed = choice.unconfirmed())
                entries.append({unconfirmed->uniqueId, unconfirmed->localizedName});
        }
        return entries;
    };
    // Checked: the microphone a recording would read, so a stored one that is gone shows the
    // system default standing in for it.
    actions.chosenMicrophone = [this] {
        const QString stored = m_preferences->microphoneDeviceID();
        return m_microphones ? MicrophoneChoice::resolve(*m_microphones, stored).listedID() : stored;
    };
    actions.chooseMicrophone = [this](const QString &id) { m_preferences->setMicrophoneDeviceID(id); };
    actions.watchMicrophones = [this](std::function<void()> changed) {
        return m_microphones ? m_microphones->watchDevices(std::move(changed)) : nullptr;
    };
    return actions;
}

void LumkoApp::openOnboarding()
{
    OnboardingOpening::openOnboarding();
}

void LumkoApp::registerRecordingHotKey()
{
    // Weak references only: the registration keeps none of the six objects alive.
    m_globalShortcuts->onKeyDown(
        ShortcutName::toggleRecording(),
        [appState = QPointer<AppState>(m_appState.get()), preferences = QPointer<PreferencesStore>(m_preferences.get()),
         permissions = QPointer<PermissionsManager>(m_permissions.get()),
         onboarding = QPointer<OnboardingState>(m_onboarding.get()),
         areaSelector = QPointer<AreaSelectorWindowController>(m_areaSelectorController.get()),
         pill = QPointer<PillWindowController>(m_pillController.get())] {
            handleRecordingHotKey(appState, preferences, permissions, onboarding, areaSelector, pill);
        });
}

void LumkoApp::showRecordingHotKeyHint()
{
    if (m_menuBarExtra)
        m_menuBarExtra->panel()->setRecordingHotKeyHint(m_globalShortcuts->grabbedText(ShortcutName::toggleRecording()));
}
