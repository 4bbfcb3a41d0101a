/*
 * Builds the application's object graph in its constructor: app state, preferences, permissions,
 * onboarding, history and the login-item controller, then the pill and focus-window controllers
 * over the state. It records whether onboarding is pending, runs the launch tasks once per
 * process, and makes the tray icon when asked. applicationDidFinishLaunching acts on the recorded
 * onboarding flag. The updater is made on first use and shows a dialog after each finished check.
 * The destructor removes the windows before the other members go.
 */
#include "app/LumkoApp.h"

#include "app/AppState.h"
#include "app/AppStateLinks.h"
#include "app/LaunchAtLoginController.h"
#include "app/PermissionsManager.h"
#include "app/OnboardingOpening.h"
#include "app/PreferencesStore.h"
#include "app/RecentPromptStore.h"
#include "app/UpdaterViewModel.h"
#include "common/Log.h"
#include "common/UserDefaults.h"
#include "onboarding/OnboardingState.h"
#include "platform/linux/XdgAutostartLoginItem.h"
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
    m_pillController = std::make_unique<PillWindowController>(*m_appState);

    // Linked only once permissions and history exist; the state gets plain pointers to objects
    // this class owns.
    AppStateLinks::linkPermissions(*m_appState, m_permissions.get());
    AppStateLinks::linkHistory(*m_appState, m_recentPrompts.get());

    m_recordingFocusController = std::make_unique<RecordingFocusWindowController>(*m_appState);
    // Observation starts after the links, so the overlay sees a fully wired state.
    m_recordingFocusController->startObservingAppState();

    // A file-level flag that each construction overwrites, so a second LumkoApp changes the answer
    // even though it runs no launch tasks.
    presentOnboardingAtLaunch = !m_onboarding->hasCompletedOnboarding();

    // A given launchTasks replaces the default set completely.
    LaunchTasks::runOncePerProcess(services.launchTasks ? *services.launchTasks : LaunchTasks::application());

    if (services.showTrayIcon) {
        // The panel's settings row calls openSettings; its quit row ends the event loop.
        MenuBarPanelView::Actions actions{[this] { openSettings(); }, [] { QCoreApplication::quit(); }};
        // Calling updater() here makes the updater as soon as the tray icon is shown.
        m_menuBarExtra = std::make_unique<MenuBarExtra>(*m_appState, *m_recentPrompts, updater(), std::move(actions));
    }
}

LumkoApp::~LumkoApp()
{
    // The windows go before the model they show.
    m_menuBarExtra.reset();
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
    // The connection is made once, when the updater is created, with this object as its context,
    // so it ends with the application.
    if (!m_updater) {
        m_updater = std::make_unique<UpdaterViewModel>();
        connect(m_updater.get(), &UpdaterViewModel::checkFinished, this, [](const UpdateCheckResult &result) {
            // Every finished check opens the dialog with its result and the build's short version.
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
