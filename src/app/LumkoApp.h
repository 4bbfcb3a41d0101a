#pragma once

#include "app/GlobalShortcuts.h"
#include "app/LaunchTasks.h"
#include "app/RecordingSessionHandle.h"
#include "app/RunServices.h"
#include "platform/LoginItemService.h"
#include "platform/Microphone.h"
#include "platform/WindowList.h"

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class AppState;
class AreaSelectorWindowController;
class LaunchAtLoginController;
class MenuBarExtra;
class OnboardingState;
class PermissionsManager;
class PillWindowController;
class PreferencesStore;
class RecentPromptStore;
class RecordingFocusWindowController;
class UpdaterViewModel;
class UserDefaults;

// The application's shell: creates and wires every long-lived object in a fixed order, runs the
// launch tasks once per process, and puts up the tray icon with its panel, the pill and the
// recording focus overlay. Everything it makes lives as long as it does. Main thread only.
class LumkoApp : public QObject
{
    Q_OBJECT
public:
    // What the application is built over. Empty members take the real ones.
    struct Services
    {
        RecordingSessionFactory makeSession; // required
        RunServices run;                     // required
        UserDefaults *defaults = nullptr;    // the standard user defaults
        std::function<std::unique_ptr<PermissionsManager>(UserDefaults &)> makePermissions;
        std::unique_ptr<LoginItemService> loginItems;   // XDG autostart
        std::optional<QString> recentPromptsFile;       // the history's default file
        // LaunchTasks::application(); the hot key's registration runs after the one given here.
        std::optional<LaunchTasks> launchTasks;
        GlobalShortcuts::ShortcutFactory makeGlobalShortcut; // GlobalShortcut::createSystem
        std::shared_ptr<WindowListService> windowList;  // the X11 window manager's list
        std::shared_ptr<MicrophoneService> microphones; // the sound server's sources
        bool showTrayIcon = true;
    };

    explicit LumkoApp(Services services, QObject *parent = nullptr);
    ~LumkoApp() override;

    // Whether the setup window should open at launch: onboarding not completed when the
    // application was last built.
    static bool shouldPresentOnboardingAtLaunch();

    // After the event loop started: brings up what launch presents.
    void applicationDidFinishLaunching();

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
    // Null when the tray icon is off.
    MenuBarExtra *menuBarExtra() const { return m_menuBarExtra.get(); }

    // The panel's settings row and the setup-window opener (the windows come later).
    void openSettings();
    void openOnboarding();

private:
    void registerRecordingHotKey();
    void showRecordingHotKeyHint();

    UserDefaults &m_defaults;
    std::unique_ptr<LoginItemService> m_loginItems;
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
};
