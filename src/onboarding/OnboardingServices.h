#pragma once

#include "app/KeychainStore.h"
#include "app/KeyCheck.h"

#include <QUrl>

#include <functional>

class GlobalShortcuts;
class OnboardingState;
class PermissionsManager;
class TimerSource;
class UserDefaults;

// What the setup window works with: the application's models, the timers, the keyring item of the
// API key, the service's key check and the few things it asks of the desktop. Everything named here
// must outlive the window.
struct OnboardingServices
{
    OnboardingState *onboarding = nullptr;
    PermissionsManager *permissions = nullptr;
    TimerSource *timers = nullptr;
    KeychainStore keychain;
    KeyCheck checkKey;
    // The provider's page where keys are made.
    QUrl keyPageUrl;
    // The application's global shortcuts (the recording hot key and its grab); none in some tests.
    GlobalShortcuts *shortcuts = nullptr;
    // "Quit" on the welcome step; opening the key page (QDesktopServices where empty).
    std::function<void()> quit;
    std::function<void(const QUrl &)> openUrl;
    // The settings: when they could not be read at start (the setup then opens as on a first
    // launch), the window says so above every step. None: nothing is said.
    const UserDefaults *defaults = nullptr;
};
