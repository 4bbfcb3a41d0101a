#pragma once

#include "app/KeychainStore.h"
#include "settings/APIKeyFieldModel.h"
#include "settings/ConfirmationRequest.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class LaunchAtLoginController;
class MicrophoneService;
class OnboardingState;
class PermissionsManager;
class PreferencesStore;
class QWidget;
class RecentPromptStore;
class TimerSource;
class UpdaterViewModel;
class UserDefaults;

// What the settings window works on: the application's single models (owned by the application,
// all outliving the window) and the few outside actions, which tests replace. Empty actions take
// the desktop's own.
struct SettingsServices
{
    PreferencesStore *preferences = nullptr;
    PermissionsManager *permissions = nullptr;
    OnboardingState *onboarding = nullptr;
    RecentPromptStore *recentPrompts = nullptr;
    UserDefaults *defaults = nullptr;        // where the settings are saved; none: saves go unsaid
    LaunchAtLoginController *launchAtLogin = nullptr;
    UpdaterViewModel *updater = nullptr;
    MicrophoneService *microphones = nullptr;
    // Whether crash reports leave this build at all (it names an endpoint and the client runs).
    bool sendsCrashReports = false;
    std::optional<KeychainStore> keychain;   // required: the API key in the keyring
    APIKeyFieldModel::KeyCheck validateKey;  // required: the service's key check
    // The recording shortcut as the user sees it ("Super+Shift+R"); none when cleared.
    std::function<std::optional<QString>()> hotKeyText;
    // Whether the desktop gave the shortcut to Lumko ("hot key held"), for the diagnostics.
    std::function<QString()> hotKeyState;
    // The control of the "Global Hotkey" row; none: the chord as text.
    std::function<QWidget *(QWidget *parent)> makeHotkeyControl;
    // Asks before a change that cannot be undone, over `parent`'s window; true only for the
    // confirming answer. The question goes, unanswered, when `parent` does.
    std::function<bool(const ConfirmationRequest &, QWidget *parent)> confirm;
    std::function<void(const QUrl &)> openUrl;           // the desktop's handler (QDesktopServices)
    std::function<void(const QString &)> copyText;       // the clipboard, as plain text
    std::function<void()> openOnboarding;                // the setup window
    TimerSource *timers = nullptr;                       // none: the system's
};

// The services with every empty action replaced by the desktop's own.
SettingsServices withDesktopDefaults(SettingsServices services);
