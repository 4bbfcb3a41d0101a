#include "app/LumkoApp.h"

#include "app/AppState.h"
#include "app/AppStateLinks.h"
#include "app/HotKeyGate.h"
#include "app/LaunchAtLoginController.h"
#include "app/PermissionsManager.h"
#include "app/OnboardingOpening.h"
#include "app/PreferencesStore.h"
#include "app/RecentPromptStore.h"
#include "app/UpdaterViewModel.h"
#include "common/Log.h"
#include "common/UserDefaults.h"
#include "onboarding/OnboardingState.h"
#include "platform/linux/PulseMicrophoneService.h"
#include "platform/linux/X11WindowList.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "selector/AreaSelectorWindowController.h"
#include "status/MenuBarExtra.h"
#include "status/PillWindowController.h"
#include "status/RecordingFocusWindowController.h"
#include "status/UpdateCheckDialog.h"

#include "BuildInfo.h"

#include <QCoreApplication>
#include <QPointer>

namespace {
// Set by every build of the application, read when launching finishes.
bool presentOnboardingAtLaunch = false;

} // namespace

LumkoApp::LumkoApp(Services services, QObject *parent)
    : QObject(parent), m_defaults(services.defaults ? *services.defaults : UserDefaults::standard()),
      m_loginItems(services.loginItems ? std::move(services.loginItems) : std::make_unique<XdgAutostartLoginItem>())
{
    // The order is fixed: later objects use earlier ones.
    m_appState = std::make_unique<AppState>(std::move(services.makeSession), std::move(services.run));
    m_preferences = std::make_unique<PreferencesStore>(m_defaults);
    m_permissions = services.makePermissions ? services.makePermissions(m_defaults)
                                             : std::make_unique<PermissionsManager>(m_defaults);
    m_onboarding = std::make_unique<OnboardingState>(m_defaults);
    m_recentPrompts = std::make_unique<RecentPromptStore>(services.recentPromptsFile);
    // The flag starts from the system's record of the login item.
    m_launchAtLogin = std::make_unique<LaunchAtLoginController>(*m_loginItems);
    m_areaSelectorController = std::make_unique<AreaSelectorWindowController>(
        services.windowList ? std::move(services.windowList) : std::make_shared<X11WindowList>(),
        services.microphones ? std::move(services.microphones) : std::make_shared<PulseMicrophoneService>());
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
    Log::ui().notice("settings window requested — it is not part of this build yet");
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
        m_menuBarExtra->panel()->setRecordingHotKeyHint(m_globalShortcuts->displayText(ShortcutName::toggleRecording()));
}
