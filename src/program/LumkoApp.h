#pragma once

#include "app/GlobalShortcuts.h"
#include "app/KeyCheck.h"
#include "app/KeychainStore.h"
#include "app/LaunchTasks.h"
#include "app/RunServices.h"
#include "pipeline/OpenAIClient.h"
#include "pipeline/RecordingSessionHandle.h"
#include "platform/PlatformServices.h"
#include "settings/SettingsView.h"
#include "status/MenuBarPanelView.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class AppState;
class AreaSelectorWindowController;
class LaunchAtLoginController;
class MenuBarExtra;
class OnboardingState;
class OnboardingWindow;
class PermissionsManager;
class PillWindowController;
class PreferencesStore;
class RecentPromptStore;
class MicrophoneService;
class RecordingFocusWindowController;
class TimerSource;
class UpdaterViewModel;
class UserDefaults;

// The application's shell: creates and wires every long-lived object in a fixed order, runs the
// launch tasks once per process, and puts up the tray icon with its panel, the pill and the
// recording focus overlay. Everything it makes lives as long as it does. Main thread only.
class LumkoApp : public QObject
{
    Q_OBJECT
public:
    // What the application is built over. The platform's keyring, permission backend, windows and
    // login items are required; the other optional members take the application's own.
    struct Services
    {
        PlatformServices platform;           // the system, assembled by main (tests: fakes)
        RecordingSessionFactory makeSession; // required
        RunServices run;                     // required
        UserDefaults *defaults = nullptr;    // the standard user defaults
        TimerSource *timers = nullptr;       // TimerSource::system()
        std::optional<QString> recentPromptsFile; // the history's default file
        std::optional<LaunchTasks> launchTasks;   // LaunchTasks::application()
        KeyCheck checkKey;                        // required: the service's key check
        std::function<void(const QUrl &)> openUrl; // the desktop's handler where empty
        bool showTrayIcon = true;
    };

    // The application's services over `platform`: sessions over its capture, runs over its movie
    // media and the API key in its keyring, talking to the service `settings` names.
    static Services servicesOver(PlatformServices platform, OpenAIClient::Settings settings);

    explicit LumkoApp(Services services, QObject *parent = nullptr);
    ~LumkoApp() override;

    // Whether the setup window should open at launch: onboarding not completed when the
    // application was last built.
    static bool shouldPresentOnboardingAtLaunch();

    // After the event loop started: brings up what launch presents.
    void applicationDidFinishLaunching();

    // After the event loop ended (Quit, or a termination signal turned into a quit): the current
    // run is let go and nothing of this session stays on disk: no movie, no working folder (also
    // none a cancelled stage was still making). Only this process uses the temporary folder.
    // Settings and history changes that a failed save left unsaved are saved once more; what still
    // fails is logged.
    void applicationWillTerminate();

    AppState &appState() const { return *m_appState; }
    PreferencesStore &preferences() const { return *m_preferences; }
    PermissionsManager &permissions() const { return *m_permissions; }
    OnboardingState &onboarding() const { return *m_onboarding; }
    RecentPromptStore &recentPrompts() const { return *m_recentPrompts; }
    LaunchAtLoginController &launchAtLogin() const { return *m_launchAtLogin; }
    PillWindowController &pillController() const { return *m_pillController; }
    AreaSelectorWindowController &areaSelectorController() const { return *m_areaSelectorController; }
    RecordingFocusWindowController &recordingFocusController() const { return *m_recordingFocusController; }
    // The global shortcuts: the chord of `toggleRecording`, its grab and the recorder state.
    GlobalShortcuts &globalShortcuts() const { return *m_globalShortcuts; }
    // Made on first use.
    UpdaterViewModel &updater();
    // The API key's store in the platform's keyring (when the platform has one).
    std::optional<KeychainStore> apiKeyStore() const;
    // Null when the tray icon is off.
    MenuBarExtra *menuBarExtra() const { return m_menuBarExtra.get(); }
    OnboardingWindow &onboardingWindow() const { return *m_onboardingWindow; }

    // The settings window: made when none is open, else raised. Closing it discards it, so the
    // next opening starts on the root page again.
    void openSettings();
    // The settings window on its Recent Prompts page.
    void openRecentPrompts();
    // The settings window on the hot-key row, which has the keyboard.
    void openHotkeySetting();
    // Null while the settings window is closed.
    SettingsView *settingsWindow() const { return m_settingsWindow; }
    void openOnboarding();

private:
    void registerRecordingHotKey();
    void showRecordingHotKeyHint();
    MenuBarPanelView::Actions trayPanelActions();

    UserDefaults &m_defaults;
    std::shared_ptr<SecretStore> m_secrets;
    std::unique_ptr<LoginItemService> m_loginItems;
    std::shared_ptr<DesktopCompositing> m_compositing;
    std::shared_ptr<DesktopActiveWindow> m_activeWindow;
    TrayColors::ForegroundSource m_trayForeground;
    std::unique_ptr<AppState> m_appState;
    std::unique_ptr<PreferencesStore> m_preferences;
    std::unique_ptr<PermissionsManager> m_permissions;
    std::unique_ptr<GlobalShortcuts> m_globalShortcuts;
    std::unique_ptr<OnboardingState> m_onboarding;
    std::unique_ptr<RecentPromptStore> m_recentPrompts;
    std::unique_ptr<LaunchAtLoginController> m_launchAtLogin;
    std::unique_ptr<AreaSelectorWindowController> m_areaSelectorController;
    std::unique_ptr<PillWindowController> m_pillController;
    std::unique_ptr<RecordingFocusWindowController> m_recordingFocusController;
    std::unique_ptr<UpdaterViewModel> m_updater;
    std::unique_ptr<MenuBarExtra> m_menuBarExtra;
    std::function<void()> m_sweepTemporaryFiles;
    std::unique_ptr<OnboardingWindow> m_onboardingWindow;
    KeyCheck m_checkKey;
    std::function<void(const QUrl &)> m_openUrl;
    std::shared_ptr<MicrophoneService> m_microphones;
    QPointer<SettingsView> m_settingsWindow;
};
